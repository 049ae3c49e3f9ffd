/*
 * Turns a frame size, two wished widths and the visibility flags into clamped widths and
 * rectangles, by arithmetic alone and with no state kept between calls.
 */
#include "studio/layout_geometry.h"

#include <algorithm>
#include <cmath>

LayoutGeometry LayoutGeometry::place(const Input& in) {
  double w = in.width;
  if (w <= 1.0) w = std::max(in.visible_width, UNSIZED_W);
  // One cap for both columns, keeping room for a viewport and the other column.
  const double m = std::max(w - MIN_VIEWPORT_W - MIN_PANEL_W - SPLIT_W, MIN_PANEL_W);
  // For w = 1152, m is 656, so the right cap is 576 and the left cap 518.4. The outer max keeps a
  // cap from falling below MIN_PANEL_W, which std::clamp requires.
  const double right_cap = std::max(MIN_PANEL_W, std::min(m, 0.5 * w));
  const double left_cap = std::max(MIN_PANEL_W, std::min(m, 0.45 * w));

  LayoutGeometry g;
  g.right_width = std::clamp(in.right_width, MIN_PANEL_W, right_cap);
  g.left_width = std::clamp(in.left_width, MIN_PANEL_W, left_cap);

  const double bottom = in.dock_shown ? in.height - OUTPUT_DOCK_H : in.height;
  const double column_h = std::max(bottom - CONTENT_TOP, 0.0);
  g.left_column = QRectF(0.0, CONTENT_TOP, g.left_width, column_h);
  g.right_column = QRectF(w - g.right_width, CONTENT_TOP, g.right_width, column_h);
  const double l = in.left_shown ? g.left_width + SPLIT_W : 0.0;
  const double r = w - (g.right_width + SPLIT_W);
  g.viewport = QRectF(l, CONTENT_TOP, std::max(r - l, 0.0), column_h);
  g.split_left_shown = in.left_shown;
  g.split_left = QRectF(g.left_width, CONTENT_TOP, SPLIT_W, column_h);
  g.split_right = QRectF(r, CONTENT_TOP, SPLIT_W, column_h);
  return g;
}

// Half the usable height, at most 220: a height of 500 gives a = 320 and a divider at 160.
double LayoutGeometry::divider_for_height(double visible_height) {
  const double a = std::max(visible_height - CONTENT_TOP - 20.0, 240.0);
  return std::round(std::min(220.0, a / 2.0));
}
