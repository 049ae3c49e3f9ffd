/*
 * Passes a script's colour and transparency changes on to the target, if that is an object with
 * the ZolAppearanceTarget interface. Property and method calls end in set_transperency and col,
 * which look the target up anew each time.
 */
#include "zollua/objects/appearance.h"

#include "zollua/objects/zol_appearance_target.h"
#include "zollua/objects/zol_variant.h"
#include "zollua/objects/zollua_api.h"

#include <algorithm>
#include <cmath>

namespace {
ZolAppearanceTarget* target_of(const ZolValue& v) {
  return v.kind() == ZolKind::Object ? dynamic_cast<ZolAppearanceTarget*>(v.object()) : nullptr;
}
}  // namespace

bool Appearance::col(const ZolValue& colour) {
  ZolAppearanceTarget* t = target_of(_target);
  if (!t) return false;
  t->zol_apply_color(ZolLuaAPI::parse_color(ZolLuaAPI::value_to_string(colour)));
  return true;
}

void Appearance::set_transperency(const ZolValue& value) {
  double t = ZolVariant::number_or_numeric_text(value).value_or(0.0);
  // std::clamp would let NaN through, so it becomes 0 first. A value of 1.7 ends as 1, and
  // non-numeric input as 0. The result is remembered even without a target.
  if (!std::isfinite(t)) t = 0.0;
  _transperency = std::clamp(t, 0.0, 1.0);
  if (ZolAppearanceTarget* target = target_of(_target)) target->zol_set_transparency(_transperency);
}

ZolValue Appearance::zol_get_prop(const QString& name) {
  if (name == QLatin1String("transperency")) return ZolValue::real(_transperency);
  return {};
}

void Appearance::zol_set_prop(const QString& name, const ZolValue& value) {
  if (name == QLatin1String("transperency")) set_transperency(value);
}

ZolValue Appearance::zol_call_method(const QString& name, const std::vector<ZolValue>& raw) {
  if (name != QLatin1String("col")) return {};
  const std::vector<ZolValue> args = ZolLuaAPI::strip_self(raw, this, 1);
  if (args.size() != 1) return {};
  return ZolValue::boolean(col(args[0]));
}
