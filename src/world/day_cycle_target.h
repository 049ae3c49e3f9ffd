#pragma once

// What a day cycle hands the hour to: the host that turns the sun and blends
// the sky. Both operations are optional; the defaults mean "not offered".
class DayCycleTarget {
public:
  virtual ~DayCycleTarget() = default;
  // Shows the hour without recording it in the project. Preferred.
  virtual bool offers_apply_time_silent() const { return false; }
  virtual void apply_time_silent(double hour) { (void)hour; }
  // Shows the hour; used only without apply_time_silent.
  virtual bool offers_set_time_of_day() const { return false; }
  virtual void set_time_of_day(double hour) { (void)hour; }
};
