/*
 * Builds the window's frame of bars, panels and splitters once, then places it again whenever the
 * frame is resized, a column or the dock is shown or hidden, or a splitter is dragged. Those paths
 * all end in _apply_panel_widths, which hands the current sizes and flags to LayoutGeometry::place
 * and writes the clamped widths back. Positions are worked out in interface units and become
 * pixels in _px. build_layout has to run first, because the other methods work on the widgets it
 * makes. The splitters reach the drag methods through hooks, and during a drag an application-wide
 * event filter takes over the mouse.
 */
#include "studio/layout.h"

#include "engine/ui/windows.h"
#include "shell/stylesheet.h"
#include "shell/themed_sheet.h"
#include "studio/layout_splitter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

// A panel that takes every click and wheel turn over it, so nothing beneath
// (the 3D view) receives them.
class MouseStopPanel : public QWidget {
public:
  using QWidget::QWidget;

protected:
  // QWidget's own handlers ignore these events, which passes them on to the parent widget;
  // accepting them here ends that.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
  void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
  void wheelEvent(QWheelEvent* e) override { e->accept(); }
};

// The variant holds a bare QObject pointer, which does not turn null when the widget is deleted,
// unlike the QPointer members.
QVariant widget_meta(QWidget* w) { return QVariant::fromValue(static_cast<QObject*>(w)); }

}  // namespace

Layout::Layout(QWidget* host) : engine::Node(QStringLiteral("Layout")), _host(host) {}

// If the host has already deleted the frame, the QPointer is null and this does nothing. Otherwise
// the panels go with the frame as its children.
Layout::~Layout() { delete frame.data(); }

void Layout::ready() {
  if (_built) return;
  build_layout();
}

double Layout::content_factor() const {
  const QWidget* w = frame ? frame->window() : _host.data();
  return w ? std::max(engine::ui::Windows::content_scale(w), 0.01) : 1.0;
}

// Rounds the edges rather than the width, so rectangles that share an edge in units also share it
// in pixels, with no gap or overlap. At a factor of 1.25 the menu bar (0 to 26) ends at 32.5,
// rounded to 33, and the tool bar (26 to 134) runs from 33 to 168. A negative extent becomes 0.
QRect Layout::_px(const QRectF& u) const {
  const double f = content_factor();
  const int x0 = int(std::lround(u.left() * f)), y0 = int(std::lround(u.top() * f));
  const int x1 = int(std::lround(u.right() * f)), y1 = int(std::lround(u.bottom() * f));
  return QRect(x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
}

// A frame that no layout or resize has sized yet has no width of its own.
static bool frame_sized(const QWidget* frame) { return frame && frame->testAttribute(Qt::WA_Resized); }

// Zero tells LayoutGeometry::place that there is no width yet; it then takes the larger of the
// window's visible width and UNSIZED_W.
double Layout::_frame_width_units() const { return frame_sized(frame) ? frame->width() / content_factor() : 0.0; }

// An unsized height falls back on the window's here, because place() uses the height as it is
// given.
double Layout::_frame_height_units() const {
  if (frame_sized(frame)) return frame->height() / content_factor();
  return frame ? frame->window()->height() / content_factor() : 0.0;
}

// The name does two jobs: it picks the click-stopping class for ScriptViewPanel, and it is the
// selector of the style rule, which keeps the rule off the panel's children. A plain QWidget
// paints a style sheet background only with WA_StyledBackground set.
QWidget* Layout::_make_panel(const QString& name, QWidget* parent) {
  auto* panel = name == QLatin1String("ScriptViewPanel") ? new MouseStopPanel(parent) : new QWidget(parent);
  panel->setObjectName(name);
  panel->setAttribute(Qt::WA_StyledBackground);
  themed_sheet::set(panel, [name] { return Stylesheet::panel_style().rule(QLatin1Char('#') + name, false); });
  return panel;
}

// The label is in no layout. apply_ui_scale places it through _titles, from 5 to 25 units below
// the panel's top, which is clear of the contents that start at INSET_TOP (30).
QLabel* Layout::_make_title(const QString& text, QWidget* panel) {
  auto* label = new QLabel(text, panel);
  label->setObjectName(text + QStringLiteral("Title"));
  label->setTextFormat(Qt::PlainText);
  themed_sheet::set(label, [] { return QStringLiteral("color: %1;").arg(Stylesheet::css(Stylesheet::LABEL_COLOR)); });
  _titles << label;
  return label;
}

QWidget* Layout::_make_row(const QString& name, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(name);
  auto* box = new QHBoxLayout(row);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(4);
  // With an alignment set, the items gather at the left instead of spreading over the whole row.
  box->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return row;
}

// Without a host nothing is built and the regions stay null. Siblings made later lie above earlier
// ones, so the order of creation is also the stacking order: moving the script view panel before
// the viewport panel would put it underneath.
void Layout::build_layout() {
  if (_built || !_host) return;
  _built = true;
  auto* root = new QWidget();
  root->setObjectName(QStringLiteral("LayoutFrame"));
  frame = root;

  // 1 background
  _background = new QWidget(root);
  _background->setObjectName(QStringLiteral("Background"));
  _background->setAttribute(Qt::WA_StyledBackground);
  _background->setStyleSheet(
      QStringLiteral("#Background { background-color: %1; }").arg(Stylesheet::css(engine::Color(0.05f, 0.05f, 0.05f))));

  // 2 menu bar
  _menu_bar = _make_panel(QStringLiteral("MenuBar"), root);
  auto* menu_box = new QHBoxLayout(_menu_bar);
  menu_box->setContentsMargins(0, 0, 0, 0);
  top_bar_container = _make_row(QStringLiteral("TopBarContainer"), _menu_bar);
  menu_box->addWidget(top_bar_container);

  // 3 tool bar: scrolls sideways only
  _tool_bar = new QScrollArea(root);
  _tool_bar->setObjectName(QStringLiteral("ToolBar"));
  _tool_bar->setAttribute(Qt::WA_StyledBackground);
  // The sideways scroll bar of a ribbon wider than the window is square and in the panel's colours.
  themed_sheet::set(_tool_bar, [] {
    return Stylesheet::panel_style().rule(QStringLiteral("#ToolBar"), false) +
           QStringLiteral(" #ToolBarContainer { background: transparent; }"
                          " QScrollBar:horizontal { background: %1; height: 8px; margin: 0px; border: none; }"
                          " QScrollBar::handle:horizontal { background: %2; min-width: 20px; }"
                          " QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0px; border: none; }"
                          " QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }")
               .arg(Stylesheet::css(Stylesheet::PANEL_BG), Stylesheet::css(Stylesheet::BUTTON_BG_HOVER));
  });
  _tool_bar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _tool_bar->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Lets the container fill the bar when there is room; once its contents need more width than the
  // bar has, the horizontal scroll bar appears.
  _tool_bar->setWidgetResizable(true);
  _tool_bar->setFrameShape(QFrame::NoFrame);
  // Needs no parent, since setWidget hands the container to the scroll area.
  tool_bar_container = _make_row(QStringLiteral("ToolBarContainer"), nullptr);
  _tool_bar->setWidget(tool_bar_container);

  // 4 tab bar
  _tab_bar = _make_panel(QStringLiteral("TabBar"), root);
  auto* tab_box = new QHBoxLayout(_tab_bar);
  tab_box->setContentsMargins(0, 0, 0, 0);
  tab_bar_container = _make_row(QStringLiteral("TabBarContainer"), _tab_bar);
  tab_box->addWidget(tab_bar_container);
  set_meta(QString::fromLatin1(META_TAB_BAR), widget_meta(tab_bar_container));

  // 5 viewport panel
  viewport_panel = _make_panel(QStringLiteral("ViewportPanel"), root);
  // A second name for the same panel; MainUI looks it up under this one.
  viewport_panel_ref = viewport_panel;

  // 6 right column: Explorer above Properties, with a draggable divider
  right_panel = _make_panel(QStringLiteral("RightPanel"), root);
  auto* right_box = new QVBoxLayout(right_panel);
  right_box->setContentsMargins(0, 0, 0, 0);
  _right_split = new QSplitter(Qt::Vertical, right_panel);
  _right_split->setObjectName(QStringLiteral("RightSplit"));
  _right_split->setChildrenCollapsible(false);
  _right_split->setStyleSheet(QStringLiteral("QSplitter::handle { background-color: %1; border: none; }")
                                  .arg(Stylesheet::css(engine::Color(0.2f, 0.2f, 0.2f))));
  right_box->addWidget(_right_split);
  // Both panels start without a parent; the splitter adopts them in addWidget, and the order of
  // those two calls decides which one is on top.
  explorer_panel = _make_panel(QStringLiteral("ExplorerPanel"), nullptr);
  explorer_panel->setMinimumHeight(0);
  _make_title(QStringLiteral("Explorer"), explorer_panel);
  properties_panel = _make_panel(QStringLiteral("PropertiesPanel"), nullptr);
  _make_title(QStringLiteral("Properties"), properties_panel);
  auto* props_box = new QVBoxLayout(properties_panel);
  props_container = new QWidget(properties_panel);
  props_container->setObjectName(QStringLiteral("PropsContainer"));
  props_box->addWidget(props_container);
  _right_split->addWidget(explorer_panel);
  _right_split->addWidget(properties_panel);
  // The Explorer keeps its height; the Properties take what the column gains.
  _right_split->setStretchFactor(0, 0);
  _right_split->setStretchFactor(1, 1);
  set_meta(QString::fromLatin1(META_EXPLORER), widget_meta(explorer_panel));

  // 7 script view panel: over the viewport, hidden until the Script tab shows
  script_view_panel = _make_panel(QStringLiteral("ScriptViewPanel"), root);
  script_view_panel->hide();
  set_meta(QString::fromLatin1(META_SCRIPT_VIEW), widget_meta(script_view_panel));

  // 8 left column: the asset library, hidden until asked for
  left_panel = _make_panel(QStringLiteral("LeftPanel"), root);
  _make_title(QStringLiteral("AssetBox"), left_panel);
  auto* left_box = new QVBoxLayout(left_panel);
  asset_box_container = new QWidget(left_panel);
  asset_box_container->setObjectName(QStringLiteral("AssetBoxContainer"));
  left_box->addWidget(asset_box_container);
  // _apply_panel_widths reads this hidden state, so the left column takes no room from the
  // viewport until set_asset_box_visible shows it.
  left_panel->hide();
  set_meta(QString::fromLatin1(META_ASSET_BOX), widget_meta(asset_box_container));

  // 9 output dock
  output_dock = _make_panel(QStringLiteral("OutputDock"), root);
  output_dock->hide();

  // 10, 11 splitters
  LayoutSplitter::Hooks hooks;
  // The hooks hold a bare this. The splitters that keep them are children of root, which the
  // destructor deletes.
  hooks.begin_drag = [this](const QString& side, double x) { _begin_split_drag(side, x); };
  hooks.apply_drag = [this](double x) { _apply_split_drag(x); };
  hooks.end_drag = [this] { _end_split_drag(); };
  hooks.dragging = [this] { return !_dragging_split.isEmpty(); };
  _split_left = new LayoutSplitter(QStringLiteral("left"), hooks, root);
  _split_left->hide();
  _split_right = new LayoutSplitter(QStringLiteral("right"), hooks, root);

  // Attached once whole, so that every region not hidden above shows with it.
  if (auto* mw = qobject_cast<QMainWindow*>(_host.data())) {
    mw->setCentralWidget(root);
  } else {
    // setParent leaves a widget hidden, hence the show(). A plain host does not size its children,
    // so its resizes are watched and eventFilter stretches the frame to match.
    root->setParent(_host);
    root->setGeometry(_host->rect());
    root->show();
    _host->installEventFilter(this);
  }
  // Makes the first full placement. Titles, insets and the divider are set here, which a resize of
  // the frame does not do.
  apply_ui_scale(1.0);
  // Every resize of the window re-clamps and re-places the columns.
  root->installEventFilter(this);
}

// The same filter serves the frame, a plain host and, while a drag runs, the whole application, so
// each branch checks which object the event is for.
bool Layout::eventFilter(QObject* watched, QEvent* event) {
  // On the application the filter also sees mouse events addressed to QWindow objects, before Qt
  // turns them into widget events; isWidgetType lets those pass.
  if (_watching_drag && watched->isWidgetType()) {
    // A running drag sees every event first: the widget each one is meant
    // for, the tree and the editor's routing get neither the motions nor the
    // release that ends it.
    if (event->type() == QEvent::MouseMove) {
      // Measured in the frame, as the start of the drag was, so it does not matter which widget
      // the mouse is over.
      _apply_split_drag(frame->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition()).x());
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      _end_split_drag();
      return true;
    }
  }
  if (event->type() == QEvent::Resize) {
    // Resizing the frame sends it a Resize event of its own, which comes back through this filter
    // to the branch below and places the regions.
    if (watched == _host.data() && frame && frame->parentWidget() == _host.data()) frame->setGeometry(_host->rect());
    if (watched == frame.data()) {
      _place_bars();
      _apply_panel_widths();
    }
  }
  return false;
}

// Stacks the bars from the top, with edges at 0, 26, 134 and 160 units, and ties the dock to the
// bottom edge. The dock is placed even while hidden, so it is in position when shown.
void Layout::_place_bars() {
  if (!frame) return;
  const double w = _frame_width_units();
  const double h = _frame_height_units();
  _background->setGeometry(frame->rect());
  _menu_bar->setGeometry(_px(QRectF(0, 0, w, MENU_BAR_H)));
  _tool_bar->setGeometry(_px(QRectF(0, MENU_BAR_H, w, TOOL_BAR_H)));
  _tab_bar->setGeometry(_px(QRectF(0, MENU_BAR_H + TOOL_BAR_H, w, TAB_BAR_H)));
  if (output_dock) output_dock->setGeometry(_px(QRectF(0, h - OUTPUT_DOCK_H, w, OUTPUT_DOCK_H)));
}

// The argument is ignored. Call this after the window's content factor changes, because only here
// are the titles and insets recomputed. It also resets the divider, so a position the user dragged
// it to is lost.
void Layout::apply_ui_scale(double /*scale*/) {
  if (!frame) return;
  // The design sizes are the same at every scale; only the window's content
  // factor turns them into pixels.
  const double f = content_factor();
  _place_bars();
  for (const auto& title : _titles) {
    if (title) title->setGeometry(_px(QRectF(TITLE_X, TITLE_Y, TITLE_W, TITLE_H)));
  }
  const int top = int(std::lround(INSET_TOP * f)), side = int(std::lround(INSET_SIDE * f));
  // build_layout gives the Explorer panel no layout, so it is skipped until it has one; a layout
  // added later gets these insets at the next call.
  for (QWidget* panel : {explorer_panel.data(), properties_panel.data(), left_panel.data()}) {
    if (panel && panel->layout()) panel->layout()->setContentsMargins(side, top, side, side);
  }
  // The dock keeps its state. The call matters for the placement it ends with, which must precede
  // _reset_divider because that reads the column height from _geometry.
  set_output_dock(_output_visible);
  _reset_divider();
}

// The Explorer's share follows from the window's height, and the Properties get what is left of
// the column. At factor 1, with window and frame 700 high and no dock, the column is 540: the
// Explorer gets 220 and the Properties 320 less the handle.
void Layout::_reset_divider() {
  if (!_right_split || !frame) return;
  const double f = content_factor();
  const QWidget* win = frame->window();
  const double d = LayoutGeometry::divider_for_height(win->height() / f);
  const int total = int(std::lround(_geometry.right_column.height() * f));
  const int above = int(std::lround(d * f));
  _right_split->setSizes({above, std::max(total - above - _right_split->handleWidth(), 1)});
}

double Layout::divider_position() const {
  if (!_right_split) return 0.0;
  return _right_split->sizes().value(0) / content_factor();
}

// The flag has to change before the placement, which shortens the columns by OUTPUT_DOCK_H when it
// is set. A call before the build is dropped, not remembered.
void Layout::set_output_dock(bool visible) {
  if (!output_dock) return;
  _output_visible = visible;
  output_dock->setVisible(visible);
  _apply_panel_widths();
}

void Layout::set_asset_box_visible(bool visible) {
  if (!left_panel) return;
  left_panel->setVisible(visible);
  _apply_panel_widths();
}

// Takes left_width and right_width as wishes and overwrites them with the clamped results. In a
// frame 600 units wide both caps fall to 170, and the columns stay at 170 when the window grows
// again.
void Layout::_apply_panel_widths() {
  if (!frame) return;
  const double f = content_factor();
  LayoutGeometry::Input in;
  in.width = _frame_width_units();
  in.visible_width = frame->window()->width() / f;
  in.height = _frame_height_units();
  in.left_width = left_width;
  in.right_width = right_width;
  // isHidden tells whether the panel itself was hidden. isVisible would also be false while the
  // window is not on screen, and the column would lose its room.
  in.left_shown = left_panel && !left_panel->isHidden();
  in.dock_shown = _output_visible;
  _geometry = LayoutGeometry::place(in);
  left_width = _geometry.left_width;
  right_width = _geometry.right_width;

  left_panel->setGeometry(_px(_geometry.left_column));
  right_panel->setGeometry(_px(_geometry.right_column));
  viewport_panel->setGeometry(_px(_geometry.viewport));
  script_view_panel->setGeometry(_px(_geometry.viewport));
  _split_left->setGeometry(_px(_geometry.split_left));
  _split_left->setVisible(_geometry.split_left_shown);
  _split_right->setGeometry(_px(_geometry.split_right));
  _split_right->show();
}

// Keeps the mouse position and width from the start of the drag. Later motions are measured from
// these, so after the mouse has gone past a limit and come back, the edge meets it again. Any side
// other than "left" means the right one.
void Layout::_begin_split_drag(const QString& side, double frame_x) {
  _dragging_split = side;
  _drag_split_start_x = frame_x;
  _drag_split_start_w = side == QLatin1String("left") ? left_width : right_width;
  // The filter installed last is asked first, before every other one.
  if (!_watching_drag && QCoreApplication::instance()) {
    QCoreApplication::instance()->installEventFilter(this);
    _watching_drag = true;
  }
}

// Moving right widens the left column and narrows the right one. At factor 2, a right column of
// 290 whose drag began at x = 1410 becomes 310 at x = 1370, since dx is -40 / 2 = -20. Limits are
// applied afterwards, in _apply_panel_widths.
void Layout::_apply_split_drag(double frame_x) {
  if (_dragging_split.isEmpty() || !frame) return;
  const double dx = (frame_x - _drag_split_start_x) / content_factor();
  if (_dragging_split == QLatin1String("left")) {
    left_width = _drag_split_start_w + dx;
  } else {
    right_width = _drag_split_start_w - dx;
  }
  _apply_panel_widths();
}

// Clearing the side makes the dragging hook return false and later _apply_split_drag calls do
// nothing. The widths stay as the last motion left them.
void Layout::_end_split_drag() {
  _dragging_split.clear();
  if (_watching_drag && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
  _watching_drag = false;
}
