#pragma once

// Accounts with their passwords, bearer tokens and one-time sign-in codes.

#include "web_db.h"
#include "web_records.h"

#include <optional>

namespace zvweb {

class AccountStore {
public:
  explicit AccountStore(WebDb& db) : _db(db) {}

  // A new account; nothing and a reason when the name is taken or unusable.
  std::optional<Account> add(const QString& username, const QString& password, const QString& role, QString* error);
  bool set_muted(const QString& username, bool muted);

  std::optional<Account> by_name(const QString& username);
  std::optional<Account> by_id(qint64 id);
  struct StoredPassword {
    qint64 user_id = 0;
    PasswordDigest digest;
  };
  // What a password is checked against, read apart so the hashing can run elsewhere.
  std::optional<StoredPassword> password_of(const QString& username);

  // A new bearer token for the account (only its digest is kept).
  QString issue_token(qint64 user_id, qint64 now);
  // The token's account while the token is younger than `lifetime` seconds.
  std::optional<Account> by_token(const QString& token, qint64 now, qint64 lifetime);
  // Ends the token at once.
  void revoke_token(const QString& token);

  // A one-time sign-in code for a game link, valid until `expires`.
  QString issue_play_code(qint64 user_id, const QString& game_id, qint64 expires);
  // The code's account; the code is used up either way.
  std::optional<Account> redeem_play_code(const QString& code, qint64 now);

  static bool valid_name(const QString& username);

private:
  std::optional<Account> _one(const QString& where, const QVariant& value);

  WebDb& _db;
};

}  // namespace zvweb
