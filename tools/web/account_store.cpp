/*
 * Keeps accounts, passwords, bearer tokens and one-time codes in the database. Account lookups run
 * through _one and read_account, and the token and code checks end in by_id, so they give back the
 * account as it is now. Tokens and codes are stored only as digests: the plain text exists in the
 * return value of the issuing call and cannot be read back. The lookups return nothing both for a
 * missing row and for a failed query. Callers pass in the current time, which must use the same
 * unit and clock when issuing and when checking.
 */
#include "account_store.h"

#include "secrets.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace zvweb {

namespace {
// read_account reads these by position, so the order here and its indexes 0 to 11 must change
// together.
const char* const ACCOUNT_COLUMNS =
    "id, username, role, muted, blacklisted, publish_whitelist, email_verified, skin_color, shirt_color, face,"
    " worn_shirt, accessories";

Account read_account(const QSqlQuery& q) {
  Account a;
  a.id = q.value(0).toLongLong();
  a.username = q.value(1).toString();
  a.role = q.value(2).toString();
  a.muted = q.value(3).toBool();
  a.blacklisted = q.value(4).toBool();
  a.publish_whitelist = q.value(5).toBool();
  a.email_verified = q.value(6).toBool();
  // A NULL column leaves the field as Account initialises it, which keeps "not set" apart from an
  // empty text.
  if (!q.value(7).isNull()) a.skin_color = q.value(7).toString();
  if (!q.value(8).isNull()) a.shirt_color = q.value(8).toString();
  if (!q.value(9).isNull()) a.face = q.value(9).toString();
  a.worn_shirt = q.value(10).toString();
  // NULL or broken JSON yields an empty object and so no accessories, not an error. A value that
  // is not a string is entered as an empty text.
  const QJsonObject acc = QJsonDocument::fromJson(q.value(11).toByteArray()).object();
  for (auto it = acc.begin(); it != acc.end(); ++it) a.accessories.insert(it.key(), it.value().toString());
  return a;
}
}  // namespace

bool AccountStore::valid_name(const QString& username) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]{1,20}$"));
  return re.match(username).hasMatch();
}

std::optional<Account> AccountStore::add(const QString& username, const QString& password, const QString& role,
                                         QString* error) {
  if (!valid_name(username)) {
    if (error) *error = QStringLiteral("a user name is 1 to 20 letters, digits, '_' or '-'");
    return std::nullopt;
  }
  if (password.isEmpty()) {
    if (error) *error = QStringLiteral("the password is empty");
    return std::nullopt;
  }
  // Asked before the insert so that a taken name gets its own message; a failed insert can only
  // report that storing did not work.
  if (by_name(username)) {
    if (error) *error = QStringLiteral("the user %1 exists already").arg(username);
    return std::nullopt;
  }
  // Password hashing is slow on purpose, so it waits until the cheap checks have passed.
  const PasswordDigest d = hash_password(password);
  if (!_db.run(QStringLiteral("INSERT INTO users (username, role, pw_salt, pw_hash, pw_rounds, created)"
                              " VALUES (?, ?, ?, ?, ?, strftime('%s','now'))"),
               {username, role, d.salt, d.hash, d.rounds})) {
    if (error) *error = QStringLiteral("cannot store the user");
    return std::nullopt;
  }
  // Read back so that the result holds the new id and the column defaults set by the database.
  return by_name(username);
}

bool AccountStore::set_muted(const QString& username, bool muted) {
  auto q = _db.run(QStringLiteral("UPDATE users SET muted = ? WHERE username = ?"), {muted ? 1 : 0, username});
  // An unknown name matches no row and gives false. Muting a player who is muted already still
  // gives true, as SQLite counts matched rows, not changed values.
  return q && q->numRowsAffected() > 0;
}

// `where` becomes part of the SQL text, so it must be a fixed column name from this class; only
// `value` is bound.
std::optional<Account> AccountStore::_one(const QString& where, const QVariant& value) {
  auto q = _db.run(QStringLiteral("SELECT %1 FROM users WHERE %2 = ?").arg(QLatin1String(ACCOUNT_COLUMNS), where),
                   {value});
  if (!q || !q->next()) return std::nullopt;
  return read_account(*q);
}

std::optional<Account> AccountStore::by_name(const QString& username) {
  if (username.isEmpty()) return std::nullopt;
  return _one(QStringLiteral("username"), username);
}

std::optional<Account> AccountStore::by_id(qint64 id) { return _one(QStringLiteral("id"), id); }

std::optional<AccountStore::StoredPassword> AccountStore::password_of(const QString& username) {
  if (username.isEmpty()) return std::nullopt;
  auto q = _db.run(QStringLiteral("SELECT id, pw_salt, pw_hash, pw_rounds FROM users WHERE username = ?"), {username});
  if (!q || !q->next()) return std::nullopt;
  StoredPassword p;
  p.user_id = q->value(0).toLongLong();
  p.digest.salt = q->value(1).toByteArray();
  p.digest.hash = q->value(2).toByteArray();
  // The rounds are kept per user, so a password can be checked with the count it was hashed with
  // even if new ones use another.
  p.digest.rounds = q->value(3).toInt();
  return p;
}

// An empty result means the token was not stored.
QString AccountStore::issue_token(qint64 user_id, qint64 now) {
  const QString token = random_hex(32);
  if (!_db.run(QStringLiteral("INSERT INTO tokens (hash, user_id, created) VALUES (?, ?, ?)"),
               {digest_of(token), user_id, now}))
    return {};
  return token;
}

std::optional<Account> AccountStore::by_token(const QString& token, qint64 now, qint64 lifetime) {
  if (token.isEmpty()) return std::nullopt;
  const QByteArray h = digest_of(token);
  auto q = _db.run(QStringLiteral("SELECT hash, user_id, created FROM tokens WHERE hash = ?"), {h});
  if (!q || !q->next() || !same_bytes(q->value(0).toByteArray(), h)) return std::nullopt;
  const qint64 user_id = q->value(1).toLongLong();
  // With created 1000 and a lifetime of 3600 the token works up to and including 4600; at 4601 it
  // is refused and its row deleted. Expired tokens that nobody presents stay in the table.
  if (now - q->value(2).toLongLong() > lifetime) {
    // Ends the SELECT before the DELETE touches the same table.
    q.reset();
    _db.run(QStringLiteral("DELETE FROM tokens WHERE hash = ?"), {h});
    return std::nullopt;
  }
  return by_id(user_id);
}

// An unknown token deletes nothing and is not reported.
void AccountStore::revoke_token(const QString& token) {
  if (!token.isEmpty()) _db.run(QStringLiteral("DELETE FROM tokens WHERE hash = ?"), {digest_of(token)});
}

QString AccountStore::issue_play_code(qint64 user_id, const QString& game_id, qint64 expires) {
  const QString code = random_hex(32);
  if (!_db.run(QStringLiteral("INSERT INTO play_codes (hash, user_id, game_id, expires) VALUES (?, ?, ?, ?)"),
               {digest_of(code), user_id, game_id, expires}))
    return {};
  return code;
}

std::optional<Account> AccountStore::redeem_play_code(const QString& code, qint64 now) {
  if (code.isEmpty()) return std::nullopt;
  const QByteArray h = digest_of(code);
  qint64 user_id = 0;
  qint64 expires = 0;
  QByteArray stored;
  // Reading and deleting the code form one unit, so an account is not handed out for a code that
  // stays usable. The values go to outer variables because they are judged after the transaction.
  const bool found = _db.in_transaction([&] {
    auto q = _db.run(QStringLiteral("SELECT hash, user_id, expires FROM play_codes WHERE hash = ?"), {h});
    if (!q || !q->next()) return false;
    stored = q->value(0).toByteArray();
    user_id = q->value(1).toLongLong();
    expires = q->value(2).toLongLong();
    q.reset();
    // If the delete fails, the whole redemption fails.
    return _db.run(QStringLiteral("DELETE FROM play_codes WHERE hash = ?"), {h}).has_value();
  });
  // The expiry is judged only now, so a late code is already used up. A code is still good when
  // `now` equals `expires`.
  if (!found || !same_bytes(stored, h) || now > expires) return std::nullopt;
  return by_id(user_id);
}

}  // namespace zvweb
