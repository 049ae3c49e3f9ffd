#pragma once

#include "engine/math/color.h"
#include "zollua/objects/zol_appearance_target.h"
#include "zollua/zol_object.h"

// The self-test's stand-in for a block as an appearance target: it only keeps
// the last colour and transparency it was given.
class MockBlock : public ZolObject, public ZolAppearanceTarget {
public:
  engine::Color color{1.0f, 1.0f, 1.0f, 1.0f};
  double alpha = 1.0;

  void zol_apply_color(const engine::Color& c) override { color = c; }
  void zol_set_transparency(double t) override { alpha = t; }
  QString zol_label() const override { return QStringLiteral("MockBlock"); }
};
