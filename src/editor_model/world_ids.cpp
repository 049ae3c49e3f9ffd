#include "editor_model/world_ids.h"

#include "engine/core/clock.h"

QString WorldIds::next() {
  ++_counter;
  // Built directly: a 5,000-block import asks for 5,000 of these at once.
  return QString::number(engine::Clock::usec()) + QLatin1Char('_') + QString::number(_counter);
}
