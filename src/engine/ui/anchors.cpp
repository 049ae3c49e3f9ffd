/*
 * Builds anchor presets and resolves them against a host size. Offsets are added to the anchored
 * edge, so margins from the right or bottom are negative.
 */
#include "engine/ui/anchors.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

Anchors Anchors::full_rect(int margin) {
  return Anchors{0.0f, 0.0f, 1.0f, 1.0f, margin, margin, -margin, -margin};
}

Anchors Anchors::top_left(int x, int y, int w, int h) { return Anchors{0, 0, 0, 0, x, y, x + w, y + h}; }

Anchors Anchors::top_right(int margin_right, int y, int w, int h) {
  return Anchors{1, 0, 1, 0, -margin_right - w, y, -margin_right, y + h};
}

Anchors Anchors::bottom_left(int x, int margin_bottom, int w, int h) {
  return Anchors{0, 1, 0, 1, x, -margin_bottom - h, x + w, -margin_bottom};
}

Anchors Anchors::bottom_right(int margin_right, int margin_bottom, int w, int h) {
  return Anchors{1, 1, 1, 1, -margin_right - w, -margin_bottom - h, -margin_right, -margin_bottom};
}

Anchors Anchors::center(int w, int h, int dx, int dy) {
  // The far edge is the near edge plus the size, so halving an odd size loses no pixel: w = 5
  // gives offsets -2 and 3.
  return Anchors{0.5f, 0.5f, 0.5f, 0.5f, dx - w / 2, dy - h / 2, dx - w / 2 + w, dy - h / 2 + h};
}

QRect Anchors::rect_in(const QSize& host, const QSize& minimum) const {
  const int x0 = int(std::lround(left * host.width())) + offset_left;
  const int y0 = int(std::lround(top * host.height())) + offset_top;
  const int x1 = int(std::lround(right * host.width())) + offset_right;
  const int y1 = int(std::lround(bottom * host.height())) + offset_bottom;
  // When the minimum wins, the control grows right and down from a fixed top-left corner. The 0
  // guards crossed edges: full_rect(10) on a host 15 wide gives 10 and 5, hence width 0.
  const int w = std::max({x1 - x0, minimum.width(), 0});
  const int h = std::max({y1 - y0, minimum.height(), 0});
  return QRect(x0, y0, w, h);
}

}  // namespace engine::ui
