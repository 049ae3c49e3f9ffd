#pragma once

#include "engine/math/color.h"

#include <QString>

namespace engine {

// The colour texts of records and scripts, read the one way everyone draws
// them: block nodes, script objects, component nodes and the Studio's lights.
class ColorText {
public:
  struct Named {
    const char* name;
    int r, g, b;
  };
  static const Named NAMED[14];

  // A named colour, "#RRGGBB", "RRGGBB" or "r,g,b" (0..1 when no part exceeds
  // 1, else 0..255); white for anything else. Always fully opaque.
  static Color parse(const QString& text);
};

}  // namespace engine
