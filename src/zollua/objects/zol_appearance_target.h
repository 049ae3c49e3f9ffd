#pragma once

#include "engine/math/color.h"

// What the appearance object of scripts can re-colour and fade: a block.
class ZolAppearanceTarget {
public:
  virtual ~ZolAppearanceTarget() = default;
  virtual void zol_apply_color(const engine::Color& color) = 0;
  // t is clamped to 0..1.
  virtual void zol_set_transparency(double t) = 0;
};
