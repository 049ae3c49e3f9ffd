#pragma once

#include "engine/math/color.h"

#include <QString>

// A line of one colour and thickness (separators).
struct LineStyle {
  engine::Color color{1.0f, 1.0f, 1.0f, 1.0f};
  int thickness = 1;

  // A style sheet rule that draws the line as the widget's background.
  QString rule(const QString& selector) const;
  bool operator==(const LineStyle&) const = default;
};
