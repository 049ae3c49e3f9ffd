/*
 * Gives scripts the day cycle through two properties and five methods, which end in the same small
 * accessors. Each accessor fetches the cycle from the weak reference at the time of the call and
 * has a fixed answer for when there is none. Property writes drop the success flag that the setter
 * methods return to the script.
 */
#include "zollua/objects/day_cycle_ref.h"

#include "zollua/objects/zol_variant.h"
#include "zollua/objects/zollua_api.h"

namespace {
// A value that is neither a number nor numeric text counts as 0, so assigning a word to the hour
// sets hour 0.
double number_of(const ZolValue& v) { return ZolVariant::number_or_numeric_text(v).value_or(0.0); }
}  // namespace

bool DayCycleRef::set_hour(double hour) {
  WorldDayCycle* c = _cycle.get();
  if (!c) return false;
  c->set_hour(hour);
  return true;
}

double DayCycleRef::get_hour() const {
  WorldDayCycle* c = _cycle.get();
  return c ? c->hour() : 0.0;
}

bool DayCycleRef::set_length(double seconds) {
  WorldDayCycle* c = _cycle.get();
  if (!c) return false;
  c->set_day_length(seconds);
  return true;
}

bool DayCycleRef::set_paused(bool paused) {
  WorldDayCycle* c = _cycle.get();
  if (!c) return false;
  c->set_paused(paused);
  return true;
}

bool DayCycleRef::is_paused() const {
  WorldDayCycle* c = _cycle.get();
  return c ? c->paused() : true;
}

ZolValue DayCycleRef::zol_get_prop(const QString& raw) {
  const QString name = raw.toLower();
  if (name == QLatin1String("hour")) return ZolValue::real(get_hour());
  if (name == QLatin1String("paused")) return ZolValue::boolean(is_paused());
  return {};
}

void DayCycleRef::zol_set_prop(const QString& raw, const ZolValue& value) {
  const QString name = raw.toLower();
  if (name == QLatin1String("hour")) set_hour(number_of(value));
  else if (name == QLatin1String("paused")) set_paused(ZolVariant::flag(value));
}

bool DayCycleRef::zol_has_method(const QString& name) const {
  return name == QLatin1String("set_hour") || name == QLatin1String("get_hour") ||
         name == QLatin1String("set_length") || name == QLatin1String("set_paused") ||
         name == QLatin1String("is_paused");
}

ZolValue DayCycleRef::zol_call_method(const QString& name, const std::vector<ZolValue>& raw) {
  // Fixes the argument count: none for the two getters, one for the setters. Any other count left
  // after strip_self gives nil and leaves the cycle untouched.
  const bool getter = name == QLatin1String("get_hour") || name == QLatin1String("is_paused");
  if (!zol_has_method(name)) return {};
  const std::vector<ZolValue> args = ZolLuaAPI::strip_self(raw, this, getter ? 0 : 1);
  if (args.size() != (getter ? 0u : 1u)) return {};
  if (name == QLatin1String("get_hour")) return ZolValue::real(get_hour());
  if (name == QLatin1String("is_paused")) return ZolValue::boolean(is_paused());
  if (name == QLatin1String("set_hour")) return ZolValue::boolean(set_hour(number_of(args[0])));
  if (name == QLatin1String("set_length")) return ZolValue::boolean(set_length(number_of(args[0])));
  // Only set_paused can arrive here, because zol_has_method has refused unknown names. A method
  // added there needs its own branch above this line, or it would pause the cycle.
  return ZolValue::boolean(set_paused(ZolVariant::flag(args[0])));
}
