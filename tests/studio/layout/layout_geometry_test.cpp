#include "studio/layout_geometry.h"

#include <gtest/gtest.h>

namespace {

LayoutGeometry place(double w, double left, double right, bool left_shown, double visible = 0.0) {
  LayoutGeometry::Input in;
  in.width = w;
  in.visible_width = visible;
  in.height = 640.0;
  in.left_width = left;
  in.right_width = right;
  in.left_shown = left_shown;
  return LayoutGeometry::place(in);
}

}  // namespace

TEST(LayoutGeometry, ColumnsAndViewportForWidthsAndClamps) {
  struct Case {
    double width, left, right;
    bool left_shown;
    double want_left, want_right, viewport_x, viewport_w, split_right_x;
  };
  const Case cases[] = {
      {1152, 340, 290, false, 340, 290, 0, 856, 856},
      {1152, 340, 290, true, 340, 290, 346, 510, 856},
      {576, 340, 290, false, 170, 170, 0, 400, 400},
      {576, 340, 290, true, 170, 170, 176, 224, 400},
      // Both splitters as far as they go: each column at its own cap.
      {1152, 5000, 5000, true, 518.4, 576, 524.4, 45.6, 570},
      {1152, 0, 0, false, 170, 170, 0, 976, 976},
      // Narrowing cuts the hidden left column too.
      {800, 340, 290, false, 304, 290, 0, 504, 504},
  };
  for (const Case& c : cases) {
    const LayoutGeometry g = place(c.width, c.left, c.right, c.left_shown);
    SCOPED_TRACE(testing::Message() << "width " << c.width << " left " << c.left << " right " << c.right);
    EXPECT_NEAR(g.left_width, c.want_left, 1e-9);
    EXPECT_NEAR(g.right_width, c.want_right, 1e-9);
    EXPECT_NEAR(g.viewport.x(), c.viewport_x, 1e-9);
    EXPECT_NEAR(g.viewport.width(), c.viewport_w, 1e-9);
    EXPECT_NEAR(g.split_right.x(), c.split_right_x, 1e-9);
    EXPECT_NEAR(g.split_right.width(), 6.0, 1e-9);
    EXPECT_NEAR(g.right_column.right(), c.width, 1e-9);
    EXPECT_EQ(g.split_left_shown, c.left_shown);
  }
}

TEST(LayoutGeometry, UnsizedFrameUsesTheDesignWidthOrTheWindow) {
  // A cut made by a narrow frame stays when the frame widens again: the
  // clamped width is what the caller stores back.
  const LayoutGeometry narrow = place(800, 340, 290, false);
  EXPECT_NEAR(place(1600, narrow.left_width, narrow.right_width, false).left_width, 304, 1e-9);
  // Not sized yet: 1152, or the window when that is wider.
  EXPECT_NEAR(place(0, 5000, 290, false).left_width, 518.4, 1e-9);
  EXPECT_NEAR(place(1, 5000, 290, false, 1600).left_width, 720, 1e-9);
}

TEST(LayoutGeometry, DockAndDivider) {
  LayoutGeometry::Input in;
  in.width = 1152;
  in.height = 640;
  in.left_shown = true;
  in.dock_shown = true;
  const LayoutGeometry g = LayoutGeometry::place(in);
  for (const QRectF& r : {g.viewport, g.left_column, g.right_column, g.split_left, g.split_right}) {
    EXPECT_NEAR(r.top(), 160, 1e-9);
    EXPECT_NEAR(r.bottom(), 640 - 180, 1e-9);
  }
  struct Case {
    double height, divider;
  };
  for (const Case& c : {Case{500, 160}, Case{640, 220}, Case{619, 220}, Case{618, 219}, Case{300, 120}}) {
    EXPECT_EQ(LayoutGeometry::divider_for_height(c.height), c.divider) << c.height;
  }
}
