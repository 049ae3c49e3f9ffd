#include "editor_model/world_ids.h"

#include "engine/core/clock.h"

QString WorldIds::next() {
  ++_counter;
  return QStringLiteral("%1_%2").arg(engine::Clock::usec()).arg(_counter);
}
