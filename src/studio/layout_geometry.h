#pragma once

#include <QRectF>

// Where the Studio frame's columns, splitters and viewport go for a frame
// size and two column widths, in interface units. Both widths are clamped
// per column; the clamped values are what the frame keeps.
struct LayoutGeometry {
  static constexpr double MENU_BAR_H = 26.0;
  static constexpr double TOOL_BAR_H = 108.0;
  static constexpr double TAB_BAR_H = 26.0;
  static constexpr double CONTENT_TOP = MENU_BAR_H + TOOL_BAR_H + TAB_BAR_H;
  static constexpr double OUTPUT_DOCK_H = 180.0;
  static constexpr double SPLIT_W = 6.0;
  static constexpr double MIN_PANEL_W = 170.0;
  static constexpr double MIN_VIEWPORT_W = 320.0;
  // Width used before the frame has one of its own.
  static constexpr double UNSIZED_W = 1152.0;

  struct Input {
    double width = 0.0;          // the frame's width (<= 1: not sized yet)
    double visible_width = 0.0;  // the window's visible width
    double height = 0.0;
    double left_width = 340.0;
    double right_width = 290.0;
    bool left_shown = false;
    bool dock_shown = false;
  };

  double left_width = 0.0;
  double right_width = 0.0;
  QRectF left_column;
  QRectF right_column;
  // The viewport panel; the script view panel takes the same rectangle.
  QRectF viewport;
  QRectF split_left;
  QRectF split_right;
  bool split_left_shown = false;

  static LayoutGeometry place(const Input& in);
  // The Explorer/Properties divider's distance below the column top for a
  // window of that visible height.
  static double divider_for_height(double visible_height);
};
