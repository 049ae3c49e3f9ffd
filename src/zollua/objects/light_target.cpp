/*
 * Describes the script fields of a light as data, one row a field, with its script names, host
 * key, rule, default, bounds and accessor names. The class has no conversions of its own.
 */
#include "zollua/objects/light_target.h"

namespace {
// The field table takes this list when it is first built, so fields() must not run before the
// globals here are initialised.
const QStringList FACES = {QStringLiteral("Top"), QStringLiteral("Bottom"), QStringLiteral("Front"),
                           QStringLiteral("Back"), QStringLiteral("Left"), QStringLiteral("Right")};
}

const std::vector<ComponentTarget::Field>& LightTarget::fields() const {
  // Built on the first call and then shared by every light.
  static const std::vector<Field> f = {
      {{"type"}, "LightType", Rule::Choice, 0, -NO_LIMIT, NO_LIMIT, "Point", {"Point", "Spot"}, "get_type", "set_type"},
      {{"range"}, "Range", Rule::Number, 10, 0.5, 200, {}, {}, "get_range", "set_range"},
      {{"brightness"}, "Brightness", Rule::Number, 1, 0, 10, {}, {}, "get_brightness", "set_brightness"},
      {{"color"}, "Color", Rule::Colour, 0, -NO_LIMIT, NO_LIMIT, "#FFFFFF", {}, "get_color", "set_color"},
      {{"angle"}, "Angle", Rule::Number, 89, 1, 89, {}, {}, "get_angle", "set_angle"},
      {{"facing"}, "Facing", Rule::Choice, 0, -NO_LIMIT, NO_LIMIT, "Top", FACES, "get_facing", "set_facing"},
      {{"rotx"}, "RotX", Rule::Number, 0, -90, 90, {}, {}, "get_rot_x", "set_rot_x"},
      {{"roty"}, "RotY", Rule::Number, 0, -180, 180, {}, {}, "get_rot_y", "set_rot_y"},
  };
  return f;
}
