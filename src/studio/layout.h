#pragma once

#include "engine/core/node.h"
#include "studio/layout_geometry.h"
#include "studio/layout_splitter.h"

#include <QPointer>
#include <QScrollArea>
#include <QSplitter>
#include <QString>
#include <QWidget>

class QLabel;

// The Studio window's fixed frame: menu bar, tool bar, tab bar, the 3D
// viewport panel, the Explorer/Properties column on the right, the asset
// column on the left, the output dock and the two column splitters. Other
// parts fill its regions; the frame only moves edges. Sizes are interface
// units, turned into pixels by the window's content factor.
class Layout : public engine::Node {
  Q_OBJECT
public:
  static constexpr double MENU_BAR_H = LayoutGeometry::MENU_BAR_H;
  static constexpr double TOOL_BAR_H = LayoutGeometry::TOOL_BAR_H;
  static constexpr double TAB_BAR_H = LayoutGeometry::TAB_BAR_H;
  static constexpr double CONTENT_TOP = LayoutGeometry::CONTENT_TOP;
  static constexpr double OUTPUT_DOCK_H = LayoutGeometry::OUTPUT_DOCK_H;
  static constexpr double SPLIT_W = LayoutGeometry::SPLIT_W;
  static constexpr double MIN_PANEL_W = LayoutGeometry::MIN_PANEL_W;
  static constexpr double MIN_VIEWPORT_W = LayoutGeometry::MIN_VIEWPORT_W;
  static constexpr int TITLE_X = 5, TITLE_Y = 5, TITLE_W = 100, TITLE_H = 20;
  static constexpr int INSET_TOP = 30, INSET_SIDE = 5;

  // Node metadata keys other parts read.
  static constexpr const char* META_TAB_BAR = "tab_bar_container";
  static constexpr const char* META_SCRIPT_VIEW = "script_view_panel";
  static constexpr const char* META_EXPLORER = "explorer_panel";
  static constexpr const char* META_ASSET_BOX = "asset_box_container";

  // The frame covers host: as its central widget when host is a main
  // window, else as a child stretched over it.
  explicit Layout(QWidget* host);
  ~Layout() override;

  double left_width = 340.0;
  double right_width = 290.0;

  // Regions (null until built).
  QPointer<QWidget> frame;
  QPointer<QWidget> top_bar_container;
  QPointer<QWidget> tool_bar_container;
  QPointer<QWidget> tab_bar_container;
  QPointer<QWidget> viewport_panel;
  QPointer<QWidget> viewport_panel_ref;
  QPointer<QWidget> right_panel;
  QPointer<QWidget> explorer_panel;
  QPointer<QWidget> properties_panel;
  QPointer<QWidget> props_container;
  QPointer<QWidget> script_view_panel;
  QPointer<QWidget> left_panel;
  QPointer<QWidget> asset_box_container;
  QPointer<QWidget> output_dock;

  void build_layout();
  void apply_ui_scale(double scale);
  void set_output_dock(bool visible);
  void set_asset_box_visible(bool visible);
  void _apply_panel_widths();

  // Drag state.
  QString _dragging_split;
  double _drag_split_start_x = 0.0;
  double _drag_split_start_w = 0.0;
  bool _output_visible = false;

  // What the last placement gave, in units (tests and the splitter drag).
  const LayoutGeometry& geometry() const { return _geometry; }
  // The divider's distance below the right column's top, in units.
  double divider_position() const;
  // Interface units per pixel are 1 / this.
  double content_factor() const;
  QSplitter* right_split() const { return _right_split; }
  LayoutSplitter* split_left() const { return _split_left; }
  LayoutSplitter* split_right() const { return _split_right; }

  void _begin_split_drag(const QString& side, double frame_x);
  void _apply_split_drag(double frame_x);
  void _end_split_drag();

  void ready() override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QWidget* _make_panel(const QString& name, QWidget* parent);
  QLabel* _make_title(const QString& text, QWidget* panel);
  QWidget* _make_row(const QString& name, QWidget* parent);
  void _place_bars();
  void _reset_divider();
  QRect _px(const QRectF& units) const;
  double _frame_width_units() const;
  double _frame_height_units() const;

  QPointer<QWidget> _host;
  QPointer<QWidget> _background;
  QPointer<QWidget> _menu_bar;
  QPointer<QScrollArea> _tool_bar;
  QPointer<QWidget> _tab_bar;
  QList<QPointer<QLabel>> _titles;
  QPointer<QSplitter> _right_split;
  QPointer<LayoutSplitter> _split_left;
  QPointer<LayoutSplitter> _split_right;
  LayoutGeometry _geometry;
  bool _built = false;
  bool _watching_drag = false;
};
