/*
 * Counts wrong passwords per key, turns those past the allowance into growing waits, and sweeps
 * out stale keys as new failures arrive.
 */
#include "guess_limiter.h"

#include <QtGlobal>

namespace zvweb {

qint64 GuessLimiter::wait(const QString& key, qint64 now) const {
  const auto it = _keys.constFind(key);
  if (it == _keys.constEnd()) return 0;
  return qMax<qint64>(0, it->blocked_until - now);
}

void GuessLimiter::failed(const QString& key, int allowance, qint64 now) {
  _forget_old(now);
  Entry& e = _keys[key];
  if (e.strikes == 0 && now - e.window_start >= WINDOW) {
    e.window_start = now;
    e.failures = 0;
  }
  e.last = now;
  if (++e.failures <= allowance) return;
  // Waits run 5, 10, 20 and so on to 640 seconds; the next, 1280, is cut to 900. Capping the shift
  // keeps it from overflowing.
  const int doublings = qMin(e.strikes, 20);
  e.blocked_until = now + qMin<qint64>(LONGEST_WAIT, FIRST_WAIT << doublings);
  ++e.strikes;
}

void GuessLimiter::_forget_old(qint64 now) {
  if (now - _last_sweep < WINDOW) return;
  _last_sweep = now;
  for (auto it = _keys.begin(); it != _keys.end();) {
    if (now - it->last > FORGET_AFTER && now >= it->blocked_until)
      it = _keys.erase(it);
    else
      ++it;
  }
}

}  // namespace zvweb
