#include "rate_window.h"

namespace zvweb {

bool RateWindow::allow(const QString& key, int limit, qint64 now) {
  if (_counts.size() >= KEYS_MAX && !_counts.contains(key)) {
    for (auto it = _counts.begin(); it != _counts.end();) it = now - it->start >= WINDOW ? _counts.erase(it) : std::next(it);
    if (_counts.size() >= KEYS_MAX) return false;
  }
  Count& c = _counts[key];
  if (now - c.start >= WINDOW) c = Count{now, 0};
  if (c.n >= limit) return false;
  ++c.n;
  return true;
}

}  // namespace zvweb
