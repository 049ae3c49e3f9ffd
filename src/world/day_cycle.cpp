/*
 * Advances the hour of day from frame time and forwards it to the target. Frames and direct
 * changes of the hour both end in _push_hour(), which picks an operation the target offers; _accum
 * spaces out the pushes made by frames.
 */
#include "world/day_cycle.h"

#include "engine/core/console.h"
#include "world/day_cycle_target.h"

#include <algorithm>
#include <cmath>

namespace {

QString number(double v) { return QString::number(v); }

}  // namespace

DayCycle::DayCycle(double length, bool paused, const QString& name)
    : engine::Node(name), day_length(length), _paused(paused) {
  set_process(true);
}

void DayCycle::setup(engine::Node* target) {
  _connector = target;
  _push_hour();
  engine::print(QStringLiteral("🌅 DayCycle ready: %1h, day length %2s").arg(number(_hour), number(day_length)));
}

void DayCycle::set_hour(double h) {
  _hour = std::isnan(h) ? 0.0 : std::clamp(h, 0.0, 24.0);
  _push_hour();
  _accum = UPDATE_INTERVAL;
}

void DayCycle::set_day_length(double seconds) {
  day_length = std::isnan(seconds) ? 0.0 : std::max(seconds, 0.0);
  engine::print(QStringLiteral("🌅 Day length: %1s").arg(number(day_length)));
}

void DayCycle::set_paused(bool value) {
  _paused = value;
  engine::print(QStringLiteral("🌅 DayCycle paused: %1").arg(value ? QStringLiteral("true") : QStringLiteral("false")));
}

void DayCycle::speed_multiplier(double mult) {
  if (mult > 0.0) day_length = DEFAULT_DAY_LENGTH / mult;
}

void DayCycle::process(double delta) {
  // Written as a negated comparison so that a NaN length stops the clock too.
  if (_paused || !(day_length > 0.0)) return;
  // With a 240 second day, a frame of 0.05 seconds adds 0.005 hours.
  _hour += 24.0 / day_length * delta * direction;
  if (_hour >= 24.0) _hour = std::fmod(_hour, 24.0);
  _accum += delta;
  if (_accum < UPDATE_INTERVAL) return;
  _accum = 0.0;
  _push_hour();
}

void DayCycle::_push_hour() {
  // The cast also gives null when no target was set or it has been destroyed, so the clock runs on
  // without a receiver.
  auto* target = dynamic_cast<DayCycleTarget*>(_connector.data());
  if (!target) return;
  if (target->offers_apply_time_silent()) {
    target->apply_time_silent(_hour);
  } else if (target->offers_set_time_of_day()) {
    target->set_time_of_day(_hour);
  }
}
