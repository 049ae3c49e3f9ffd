/*
 * Keeps hosted sessions, the notes of who looked them up or joined, and one-time tickets in SQL
 * tables tied together by the session code. Adding a session sweeps out expired rows, draws an
 * unused code and clears what an earlier holder of that code left behind. Reads share one SELECT
 * that brings in the host's username. A session counts as live while its last seen time is within
 * the ttl, so a caller keeps it listed by passing update a newer seen.
 */
#include "session_store.h"

#include "secrets.h"

#include <QRegularExpression>

namespace zvweb {

namespace {
const QString CODE_CHARACTERS = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");

// _select reads these columns by position, so a change in their order needs the same change there.
// The inner join leaves out a session whose host has no users row.
const char* const SESSION_SELECT =
    "SELECT s.code, s.host_id, u.username, s.host_ip, s.port, s.local_ip, s.version, s.game_id, s.game_name,"
    " s.project_name, s.team, s.team_members, s.team_viewers, s.players, s.seen"
    " FROM sessions s JOIN users u ON u.id = s.host_id ";

// Nicks are kept one a line: a nick cannot hold a line break.
QString join_nicks(const QStringList& nicks) { return nicks.join(QLatin1Char('\n')); }
QStringList split_nicks(const QString& text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
}  // namespace

// Lower case is refused, not folded: "AB12CD" passes and "ab12cd" does not.
bool SessionStore::valid_code(const QString& code) {
  static const QRegularExpression re(QStringLiteral("^[0-9A-Z]{6}$"));
  return re.match(code).hasMatch();
}

std::optional<Session> SessionStore::add(Session s, qint64 now) {
  // The strict comparison agrees with is_live: with a ttl of 60 and now at 1000, a session seen at
  // 940 stays and one seen at 939 goes.
  _db.run(QStringLiteral("DELETE FROM sessions WHERE seen < ?"), {now - _ttl});
  s.seen = now;
  // A code already in use costs one attempt; after 16 of them the session is not listed and the
  // caller gets nullopt.
  for (int attempt = 0; attempt < 16; ++attempt) {
    s.code = random_from(CODE_CHARACTERS, 6);
    if (_db.scalar(QStringLiteral("SELECT 1 FROM sessions WHERE code = ?"), {s.code}).isValid()) continue;
    // The sweep above deletes from sessions alone, so guests, joins and tickets of an expired
    // session can still lie under this code. Left there, they would make is_guest and has_joined
    // answer true for accounts that never touched the new session.
    _db.run(QStringLiteral("DELETE FROM session_guests WHERE code = ?"), {s.code});
    _db.run(QStringLiteral("DELETE FROM session_joins WHERE code = ?"), {s.code});
    _db.run(QStringLiteral("DELETE FROM tickets WHERE code = ?"), {s.code});
    if (!_db.run(QStringLiteral("INSERT INTO sessions (code, host_id, host_ip, port, local_ip, version, game_id, game_name,"
                                " project_name, team, team_members, team_viewers, players, seen)"
                                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {s.code, s.host_id, s.host_ip, s.port, s.local_ip, s.version, s.game_id, s.game_name, s.project_name,
                  s.team ? 1 : 0, join_nicks(s.team_members), join_nicks(s.team_viewers), s.players, s.seen}))
      return std::nullopt;
    // Reading the row back fills host_name, which comes from the users table and not from the
    // caller.
    return by_code(s.code);
  }
  return std::nullopt;
}

// The code picks the row and does not change; version, game, project name and team flag stay as
// add wrote them. False means the query failed or no session has this code.
bool SessionStore::update(const Session& s) {
  auto q = _db.run(QStringLiteral("UPDATE sessions SET host_id = ?, host_ip = ?, port = ?, local_ip = ?, team_members = ?,"
                                  " team_viewers = ?, players = ?, seen = ? WHERE code = ?"),
                   {s.host_id, s.host_ip, s.port, s.local_ip, join_nicks(s.team_members), join_nicks(s.team_viewers),
                    s.players, s.seen, s.code});
  return q && q->numRowsAffected() > 0;
}

void SessionStore::remove(const QString& code) {
  _db.run(QStringLiteral("DELETE FROM sessions WHERE code = ?"), {code});
  _db.run(QStringLiteral("DELETE FROM session_guests WHERE code = ?"), {code});
  _db.run(QStringLiteral("DELETE FROM session_joins WHERE code = ?"), {code});
  _db.run(QStringLiteral("DELETE FROM tickets WHERE code = ?"), {code});
}

// where_and_order goes into the SQL as it is, so it must be fixed text with a placeholder for each
// value. A failed query gives an empty list, the same as no match.
QList<Session> SessionStore::_select(const QString& where_and_order, const QVariantList& values) {
  QList<Session> out;
  auto q = _db.run(QLatin1String(SESSION_SELECT) + where_and_order, values);
  while (q && q->next()) {
    Session s;
    s.code = q->value(0).toString();
    s.host_id = q->value(1).toLongLong();
    s.host_name = q->value(2).toString();
    s.host_ip = q->value(3).toString();
    s.port = q->value(4).toInt();
    s.local_ip = q->value(5).toString();
    s.version = q->value(6).toString();
    s.game_id = q->value(7).toString();
    s.game_name = q->value(8).toString();
    s.project_name = q->value(9).toString();
    s.team = q->value(10).toBool();
    s.team_members = split_nicks(q->value(11).toString());
    s.team_viewers = split_nicks(q->value(12).toString());
    s.players = q->value(13).toInt();
    s.seen = q->value(14).toLongLong();
    out.append(s);
  }
  return out;
}

std::optional<Session> SessionStore::by_code(const QString& code) {
  if (!valid_code(code)) return std::nullopt;
  const QList<Session> rows = _select(QStringLiteral("WHERE s.code = ?"), {code});
  if (rows.isEmpty()) return std::nullopt;
  return rows.first();
}

// Filters by time itself, because expired rows stay in the table until the next add.
QList<Session> SessionStore::live(bool team, qint64 now) {
  return _select(QStringLiteral("WHERE s.team = ? AND s.seen >= ? ORDER BY s.seen DESC LIMIT 100"),
                 {team ? 1 : 0, now - _ttl});
}

void SessionStore::note_guest(const QString& code, qint64 user_id) {
  _db.run(QStringLiteral("INSERT OR IGNORE INTO session_guests (code, user_id) VALUES (?, ?)"), {code, user_id});
}

bool SessionStore::is_guest(const QString& code, qint64 user_id) {
  return _db.scalar(QStringLiteral("SELECT 1 FROM session_guests WHERE code = ? AND user_id = ?"), {code, user_id})
      .isValid();
}

void SessionStore::note_joined(const QString& code, qint64 user_id) {
  _db.run(QStringLiteral("INSERT OR IGNORE INTO session_joins (code, user_id) VALUES (?, ?)"), {code, user_id});
}

bool SessionStore::has_joined(const QString& code, qint64 user_id) {
  return _db.scalar(QStringLiteral("SELECT 1 FROM session_joins WHERE code = ? AND user_id = ?"), {code, user_id})
      .isValid();
}

// Only the digest goes into the table, so the returned text cannot be read back later. An empty
// result means the ticket was not stored.
QString SessionStore::issue_ticket(const QString& code, qint64 user_id, qint64 expires) {
  const QString ticket = random_hex(24);
  if (!_db.run(QStringLiteral("INSERT INTO tickets (hash, code, user_id, expires) VALUES (?, ?, ?, ?)"),
               {digest_of(ticket), code, user_id, expires}))
    return {};
  return ticket;
}

// The row is deleted before the code and the time are judged, so a ticket shown to the wrong
// session or too late is spent as well. With expires at 500, redeeming at 500 gives the account
// and at 501 gives nullopt.
std::optional<qint64> SessionStore::redeem_ticket(const QString& code, const QString& ticket, qint64 now) {
  if (ticket.isEmpty()) return std::nullopt;
  const QByteArray h = digest_of(ticket);
  auto q = _db.run(QStringLiteral("SELECT hash, code, user_id, expires FROM tickets WHERE hash = ?"), {h});
  if (!q || !q->next() || !same_bytes(q->value(0).toByteArray(), h)) return std::nullopt;
  const QString for_code = q->value(1).toString();
  const qint64 user_id = q->value(2).toLongLong();
  const qint64 expires = q->value(3).toLongLong();
  // Lets go of the SELECT before the DELETE on the same row; the values needed from it are already
  // copied.
  q.reset();
  _db.run(QStringLiteral("DELETE FROM tickets WHERE hash = ?"), {h});
  if (for_code != code || now > expires) return std::nullopt;
  return user_id;
}

}  // namespace zvweb
