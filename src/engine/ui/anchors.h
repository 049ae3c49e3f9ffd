#pragma once

#include <QRect>
#include <QSize>

namespace engine::ui {

// Where a control sits on its host: each edge is a fraction of the host's
// size plus a pixel offset. The control never gets smaller than its minimum.
struct Anchors {
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
  int offset_left = 0, offset_top = 0, offset_right = 0, offset_bottom = 0;

  // The whole host.
  static Anchors full_rect(int margin = 0);
  // A fixed rectangle from the host's top-left corner.
  static Anchors top_left(int x, int y, int w, int h);
  static Anchors top_right(int margin_right, int y, int w, int h);
  static Anchors bottom_left(int x, int margin_bottom, int w, int h);
  static Anchors bottom_right(int margin_right, int margin_bottom, int w, int h);
  // A w by h rectangle centred on the host, moved by (dx, dy).
  static Anchors center(int w, int h, int dx = 0, int dy = 0);

  QRect rect_in(const QSize& host, const QSize& minimum = QSize(0, 0)) const;
  bool operator==(const Anchors&) const = default;
};

}  // namespace engine::ui
