#pragma once

// What players send for the record: usage events, chat and play lines, reports.

#include "web_db.h"
#include "web_records.h"

#include <QList>

namespace zvweb {

class ActivityStore {
public:
  explicit ActivityStore(WebDb& db) : _db(db) {}

  // Keeps the newest `rows_kept` events.
  bool add_usage(const UsageEvent& event, qint64 now, int rows_kept);
  // The newest first.
  QList<UsageEvent> usage_events(int limit);

  bool add_chat(qint64 user_id, const QString& text, const QString& kind, const QString& to, const QString& game_id,
                const QString& game_name, qint64 now);
  bool add_play(qint64 user_id, const QString& game_id, const QString& game_name, qint64 now);
  bool add_report(qint64 reporter_id, qint64 target_id, const QString& reason, qint64 now);
  int count(const QString& table);

private:
  WebDb& _db;
};

}  // namespace zvweb
