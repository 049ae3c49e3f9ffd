/*
 * Defines the script fields of a mover and the conversions that need code of their own. Rows
 * marked Special are read by read_special, which asks the host for live directions and speed or
 * decodes the look vector in the record. Their writes pass through convert_special, which turns a
 * script value into the QVariant meant for the host.
 */
#include "zollua/objects/physics_move_target.h"

#include "engine/core/variant_util.h"
#include "zollua/objects/zol_variant.h"

#include <algorithm>
#include <cmath>

namespace {

ZolValue vec_value(const engine::vec3& v) { return ZolVariant::vec3_table(v.x, v.y, v.z); }

// Reads one coordinate. The upper-case key is tried only when the lower-case one holds nothing, so
// a map with x = 2 and X = 5 gives 2.
double part(const QVariantMap& m, const char* lower, const char* upper, double fallback) {
  QVariant v = m.value(QLatin1String(lower));
  if (!v.isValid()) v = m.value(QLatin1String(upper));
  return v.isValid() ? engine::to_double(v, fallback) : fallback;
}

}  // namespace

// The two direction rows have neither key nor setter, because their values come from the host and
// not from the record. Their short names forward and right must stay, since zol_call_method reads
// by them. The speed and maxspeed rows write the same key, but only speed passes through the
// Special conversions.
const std::vector<ComponentTarget::Field>& PhysicsMoveTarget::fields() const {
  static const std::vector<Field> f = {
      {{"lookvector", "look", "direction", "dir"}, "LookVector", Rule::Special, 0, -NO_LIMIT, NO_LIMIT, {}, {},
       "get_lookvector", "set_lookvector"},
      {{"forward_direction", "forward", "fwd", "nose"}, {}, Rule::Special, 0, -NO_LIMIT, NO_LIMIT, {}, {},
       "get_forward_direction", {}},
      {{"right_direction", "right"}, {}, Rule::Special, 0, -NO_LIMIT, NO_LIMIT, {}, {}, "get_right_direction", {}},
      {{"force"}, "Force", Rule::Number, 50, -NO_LIMIT, NO_LIMIT, {}, {}, "get_force", "set_force"},
      // Reads the mover's current speed; writes the top speed.
      {{"speed"}, "Speed", Rule::Special, 10, 0, NO_LIMIT, {}, {}, "get_speed", "set_speed"},
      {{"maxspeed"}, "Speed", Rule::Number, 10, 0, NO_LIMIT, {}, {}, "get_maxspeed", "set_maxspeed"},
      {{"enabled"}, "Enabled", Rule::Flag, 1, -NO_LIMIT, NO_LIMIT, {}, {}, "get_enabled", "set_enabled"},
      {{"antigravity", "gravity"}, "AntiGravity", Rule::Flag, 0, -NO_LIMIT, NO_LIMIT, {}, {}, "get_antigravity",
       "set_antigravity"},
      {{"ignoreworld", "ghost"}, "IgnoreWorld", Rule::Flag, 0, -NO_LIMIT, NO_LIMIT, {}, {}, "get_ignoreworld",
       "set_ignoreworld"},
      {{"aligndirection", "aligntodirection"}, "AlignToDirection", Rule::Flag, 0, -NO_LIMIT, NO_LIMIT, {}, {},
       "get_aligndirection", "set_aligndirection"},
      {{"followrails", "rails"}, "FollowRails", Rule::Flag, 0, -NO_LIMIT, NO_LIMIT, {}, {}, "get_followrails",
       "set_followrails"},
  };
  return f;
}

// Rows are told apart by getter name, as some have no key. A getter renamed in the table must be
// renamed here too, or its field would be decoded as a look vector. Without a host, forward is (0,
// 0, -1), right is (1, 0, 0) and speed is 0.
ZolValue PhysicsMoveTarget::read_special(const Field& f, const QVariantMap& record) {
  WorldHost* host = entity_host();
  if (f.getter == QLatin1String("get_forward_direction")) {
    return vec_value(host ? host->get_physicsmove_forward(entity_id()) : engine::vec3(0, 0, -1));
  }
  if (f.getter == QLatin1String("get_right_direction")) {
    return vec_value(host ? host->get_physicsmove_right(entity_id()) : engine::vec3(1, 0, 0));
  }
  if (f.getter == QLatin1String("get_speed")) {
    return ZolValue::real(host ? host->get_physicsmove_velocity(entity_id()) : 0.0);
  }
  // The look vector: a 3-vector, a keyed table, or the default up.
  const QVariant v = record.value(f.key);
  if (v.typeId() == QMetaType::fromType<engine::vec3>().id()) return vec_value(v.value<engine::vec3>());
  if (engine::is_list(v)) {
    const QVariantList l = v.toList();
    // A list counts only with exactly three numbers; a list of two ends at the default below.
    if (l.size() == 3 && engine::is_number(l[0]) && engine::is_number(l[1]) && engine::is_number(l[2])) {
      return ZolVariant::vec3_table(l[0].toDouble(), l[1].toDouble(), l[2].toDouble());
    }
  }
  if (engine::is_map(v)) {
    const QVariantMap m = v.toMap();
    // Each missing coordinate falls back to its part of the up vector, so a map with only x = 3
    // reads as (3, 1, 0).
    return ZolVariant::vec3_table(part(m, "x", "X", 0), part(m, "y", "Y", 1), part(m, "z", "Z", 0));
  }
  return ZolVariant::vec3_table(0, 1, 0);
}

std::optional<QVariant> PhysicsMoveTarget::convert_special(const Field& f, const ZolValue& value) {
  if (f.setter == QLatin1String("set_speed")) {
    // A value that isn't a finite number becomes the row's default, and a negative one is raised
    // to 0: text gives 10, -5 gives 0.
    double d = f.def;
    if (std::optional<double> n = ZolVariant::number(value); n && std::isfinite(*n)) d = *n;
    return std::max(d, 0.0);
  }
  double p[3];
  // Unlike a bad speed, an unreadable vector gives no value at all.
  if (!ZolVariant::read_vec3(value, 0.0, p)) return std::nullopt;
  // The lower-case keys are the ones read_special tries first, so a written vector reads back
  // through its map branch.
  QVariantMap m;
  m.insert(QStringLiteral("x"), p[0]);
  m.insert(QStringLiteral("y"), p[1]);
  m.insert(QStringLiteral("z"), p[2]);
  return m;
}

ZolValue PhysicsMoveTarget::zol_call_method(const QString& name, const std::vector<ZolValue>& args) {
  // These two take one optional argument and ignore it, so the colon form works.
  if (name == QLatin1String("get_forward_direction") || name == QLatin1String("get_right_direction")) {
    if (args.size() > 1) return {};
    // Reading by field name sends the call through the same path as a plain field read.
    return read(name == QLatin1String("get_forward_direction") ? QStringLiteral("forward")
                                                               : QStringLiteral("right"));
  }
  return ComponentTarget::zol_call_method(name, args);
}
