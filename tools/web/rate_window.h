#pragma once

// Counts events per key in fixed one-minute windows: how often one address
// may post something the service keeps.

#include <QHash>
#include <QString>

namespace zvweb {

class RateWindow {
public:
  static constexpr qint64 WINDOW = 60;
  static constexpr int KEYS_MAX = 10000;

  // Counts one event; false when the key has had `limit` in this window already.
  bool allow(const QString& key, int limit, qint64 now);

private:
  struct Count {
    qint64 start = 0;
    int n = 0;
  };
  QHash<QString, Count> _counts;
};

}  // namespace zvweb
