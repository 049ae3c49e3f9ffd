/*
 * Appends what players send to four log tables and reads back or counts what was kept. Each add is
 * a single insert stamped with the caller's time, and true means the row was stored. Only
 * usage_events is trimmed here; the other tables keep growing.
 */
#include "activity_store.h"

namespace zvweb {

bool ActivityStore::add_usage(const UsageEvent& e, qint64 now, int rows_kept) {
  auto q = _db.run(QStringLiteral("INSERT INTO usage_events (event, client_id, platform, version, detail, user_id, at)"
                                  " VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {e.event, e.client_id, e.platform, e.version, e.detail, e.user_id, now});
  if (!q) return false;
  // Must be read before the query is reset. The id also drives the trimming: with rows_kept 1000,
  // id 5000 deletes everything up to 4000, and the table then grows to at most 1099 rows before id
  // 5100 trims again.
  const qint64 id = q->lastInsertId().toLongLong();
  q.reset();
  // Trimmed in steps, not on every insert.
  if (id % 100 == 0) _db.run(QStringLiteral("DELETE FROM usage_events WHERE id <= ?"), {id - rows_kept});
  // The event is stored by now, so a failed trim does not turn the result into a failure.
  return true;
}

// Ordered by id, the order of insertion, not by the `at` column. A failed query gives an empty
// list, the same as an empty table.
QList<UsageEvent> ActivityStore::usage_events(int limit) {
  QList<UsageEvent> out;
  auto q = _db.run(QStringLiteral("SELECT event, client_id, platform, version, detail, user_id FROM usage_events"
                                  " ORDER BY id DESC LIMIT ?"),
                   {limit});
  while (q && q->next()) {
    // Filled by position: the SELECT's column order must match the field order of UsageEvent.
    out.append(UsageEvent{q->value(0).toString(), q->value(1).toString(), q->value(2).toString(), q->value(3).toString(),
                          q->value(4).toString(), q->value(5).toLongLong()});
  }
  return out;
}

bool ActivityStore::add_chat(qint64 user_id, const QString& text, const QString& kind, const QString& to,
                             const QString& game_id, const QString& game_name, qint64 now) {
  return _db.run(QStringLiteral("INSERT INTO chat_log (user_id, text, kind, target, game_id, game_name, at)"
                                " VALUES (?, ?, ?, ?, ?, ?, ?)"),
                 {user_id, text, kind, to, game_id, game_name, now})
      .has_value();
}

bool ActivityStore::add_play(qint64 user_id, const QString& game_id, const QString& game_name, qint64 now) {
  return _db.run(QStringLiteral("INSERT INTO play_log (user_id, game_id, game_name, at) VALUES (?, ?, ?, ?)"),
                 {user_id, game_id, game_name, now})
      .has_value();
}

bool ActivityStore::add_report(qint64 reporter_id, qint64 target_id, const QString& reason, qint64 now) {
  return _db.run(QStringLiteral("INSERT INTO reports (reporter_id, target_id, reason, at) VALUES (?, ?, ?, ?)"),
                 {reporter_id, target_id, reason, now})
      .has_value();
}

// A table name cannot be bound as a parameter and has to be joined into the SQL text, which is why
// the fixed list decides what gets through. A new log table must be added to it before it can be
// counted.
int ActivityStore::count(const QString& table) {
  // Only the log tables of this store; never a name from a request.
  static const QStringList tables{QStringLiteral("usage_events"), QStringLiteral("chat_log"), QStringLiteral("play_log"),
                                  QStringLiteral("reports")};
  // -1 keeps an unknown table apart from an empty one, which gives 0.
  if (!tables.contains(table)) return -1;
  return _db.scalar(QStringLiteral("SELECT count(*) FROM ") + table).toInt();
}

}  // namespace zvweb
