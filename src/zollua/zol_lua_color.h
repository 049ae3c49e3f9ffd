#pragma once

#include "engine/math/color.h"

#include <QString>

// The colour reader shared by scripts, component nodes and the Studio's lights.
class ZolLuaColor {
public:
  // A named colour, "#RRGGBB", "RRGGBB" or "r,g,b" (0..1 when no part exceeds
  // 1, else 0..255); white for anything else. Always fully opaque.
  static engine::Color parse_color(const QString& text);
};
