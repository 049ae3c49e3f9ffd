#include "studio/view_only_guard.h"

#include <QDateTime>

void ViewOnlyGuard::set_on(bool on) {
  _on = on;
  // A role given again speaks again at its first refusal.
  _said = false;
}

bool ViewOnlyGuard::refuses() {
  if (!_on) return false;
  const qint64 now = now_msec ? now_msec() : QDateTime::currentMSecsSinceEpoch();
  if (!_said || now - _said_at >= QUIET_MS) {
    _said = true;
    _said_at = now;
    if (say) say(MESSAGE);
  }
  return true;
}
