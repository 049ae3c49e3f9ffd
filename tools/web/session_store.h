#pragma once

// Hosted sessions, the accounts that looked them up or joined them, and the
// one-time tickets that let a host check who a guest is.

#include "web_db.h"
#include "web_records.h"

#include <QList>
#include <optional>

namespace zvweb {

class SessionStore {
public:
  SessionStore(WebDb& db, int ttl_seconds) : _db(db), _ttl(ttl_seconds) {}

  // Lists a new session under a new code (sessions past their time are dropped first).
  std::optional<Session> add(Session session, qint64 now);
  bool update(const Session& session);
  void remove(const QString& code);
  std::optional<Session> by_code(const QString& code);
  // Live sessions, most recently seen first.
  QList<Session> live(bool team, qint64 now);
  bool is_live(const Session& session, qint64 now) const { return now - session.seen <= _ttl; }

  // A lookup of the code.
  void note_guest(const QString& code, qint64 user_id);
  bool is_guest(const QString& code, qint64 user_id);
  // A join the service saw: a ticket the host checked, or a player's presence there.
  void note_joined(const QString& code, qint64 user_id);
  bool has_joined(const QString& code, qint64 user_id);

  QString issue_ticket(const QString& code, qint64 user_id, qint64 expires);
  // The account the ticket was made for; the ticket is used up either way.
  std::optional<qint64> redeem_ticket(const QString& code, const QString& ticket, qint64 now);

  static bool valid_code(const QString& code);

private:
  QList<Session> _select(const QString& where_and_order, const QVariantList& values);

  WebDb& _db;
  int _ttl;
};

}  // namespace zvweb
