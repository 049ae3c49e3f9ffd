#pragma once

#include "zollua/objects/zol_anchor.h"

// What the day-cycle object of scripts uses of a day cycle. The world's day
// cycle node implements it.
class WorldDayCycle : public ZolAnchor {
public:
  // Clamps to 0..24 and applies the hour at once.
  virtual void set_hour(double hour) = 0;
  // Seconds per 24 hours; 0 stops the clock.
  virtual void set_day_length(double seconds) = 0;
  virtual void set_paused(bool paused) = 0;
  virtual double hour() const = 0;
  virtual bool paused() const = 0;
};
