/*
 * Answers elapsed time from one shared QElapsedTimer and calendar time from the system clock.
 */
#include "engine/core/clock.h"

#include <QDateTime>
#include <QElapsedTimer>

namespace engine {

namespace {
const QElapsedTimer& start_timer() {
  // Built on the first call, so static initialisers that run before g_started can already ask for
  // the time.
  static QElapsedTimer t = [] {
    QElapsedTimer e;
    e.start();
    return e;
  }();
  return t;
}
// Starts the clock at load time rather than at first use.
[[maybe_unused]] const bool g_started = (start_timer(), true);
}  // namespace

// Integer division drops the part below a microsecond: 1999 ns gives 1.
qint64 Clock::usec() { return start_timer().nsecsElapsed() / 1000; }
qint64 Clock::msec() { return start_timer().elapsed(); }
double Clock::seconds() { return double(start_timer().nsecsElapsed()) / 1e9; }
double Clock::unix_time() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }
QString Clock::local_datetime_string() {
  return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

}  // namespace engine
