/*
 * Brings separate windows, popup menus and the controls of popup panels to a given scale. apply()
 * limits the scale and starts walk(), which sorts each object by kind and hands it to the matching
 * rule. What was done is remembered in dynamic properties on the widgets themselves, so it lives
 * and dies with them. Windows are computed from a stored base size and menus from constants, but
 * controls are multiplied by the ratio of the new scale to the last one, which makes that stored
 * scale essential. Nothing happens while sub-windows are embedded.
 */
#include "shell/ui_scale.h"

#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/layer.h"
#include "engine/ui/outline_effect.h"
#include "engine/ui/windows.h"
#include "shell/settings.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QLayout>
#include <QMenu>
#include <QSplitter>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

// Names of the dynamic properties: the last scale applied, a window's size and minimum before
// scaling, and the style sheet text last appended to a menu.
constexpr const char* UI_SCALE = "_ui_scale";
constexpr const char* BASE_SIZE = "_ui_base_size";
constexpr const char* BASE_MIN = "_ui_base_min";
constexpr const char* STYLE_TAIL = "_ui_style_tail";

int scaled(int v, double f) { return int(std::lround(v * f)); }

void scale_margins(QMargins& m, double f) {
  if (m.left() != 0) m.setLeft(scaled(m.left(), f));
  if (m.top() != 0) m.setTop(scaled(m.top(), f));
  if (m.right() != 0) m.setRight(scaled(m.right(), f));
  if (m.bottom() != 0) m.setBottom(scaled(m.bottom(), f));
}

// Grid and form layouts are handled apart because they have separate horizontal and vertical
// spacings, and a grid's spacing() gives -1 when the two differ. Only positive spacings are
// scaled.
void scale_layout(QLayout* layout, double f) {
  if (!layout) return;
  if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
    if (grid->horizontalSpacing() > 0) grid->setHorizontalSpacing(scaled(grid->horizontalSpacing(), f));
    if (grid->verticalSpacing() > 0) grid->setVerticalSpacing(scaled(grid->verticalSpacing(), f));
  } else if (auto* form = qobject_cast<QFormLayout*>(layout)) {
    if (form->horizontalSpacing() > 0) form->setHorizontalSpacing(scaled(form->horizontalSpacing(), f));
    if (form->verticalSpacing() > 0) form->setVerticalSpacing(scaled(form->verticalSpacing(), f));
  } else if (layout->spacing() > 0) {
    layout->setSpacing(scaled(layout->spacing(), f));
  }
  QMargins m = layout->contentsMargins();
  scale_margins(m, f);
  layout->setContentsMargins(m);
  // Nested layouts belong to the same control.
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    // Items that hold a widget have no layout() of their own here, so a child widget's layout is
    // not scaled twice; control_rule() reaches it when it visits that widget.
    if (item && item->layout()) scale_layout(item->layout(), f);
  }
}

}  // namespace

// A missing property does not convert to a number, so it reads as 1.0. The result is always
// positive, which control_rule() relies on when dividing by it.
double UIScale::applied_scale(const QObject* target) {
  if (!target) return 1.0;
  bool ok = false;
  const double v = target->property(UI_SCALE).toDouble(&ok);
  return ok && v > 0.0 ? v : 1.0;
}

bool UIScale::is_popup_menu(const QObject* o) { return qobject_cast<const QMenu*>(o) != nullptr; }

// A QMenu is a Qt::Popup window too, so it has to be excluded here to keep the kinds apart.
bool UIScale::is_popup_panel(const QObject* o) {
  const auto* w = qobject_cast<const QWidget*>(o);
  return w && !is_popup_menu(o) && w->isWindow() && w->windowType() == Qt::Popup;
}

bool UIScale::is_separate_window(const QObject* o) {
  const auto* w = qobject_cast<const QWidget*>(o);
  return w && w->isWindow() && !is_popup_menu(o) && !is_popup_panel(o) && !engine::ui::Windows::is_main_window(w);
}

void UIScale::apply(QObject* root, double scale) {
  if (!root || Settings::uses_embedded_subwindows()) return;
  scale = std::clamp(scale, 0.5, 2.5);
  // Shared by both walks below, so a window already reached from root is not scaled again when the
  // top-level widgets are listed.
  QSet<QObject*> seen;
  walk(root, scale, seen);
  auto* node = qobject_cast<engine::Node*>(root);
  if (node && node->tree() && node->tree()->root() == node) {
    // The windows of the process hang under the tree's root.
    for (QWidget* top : QApplication::topLevelWidgets()) {
      // A top-level widget with a parent is among that parent's children and is left to the walk
      // from there.
      if (!top->parentWidget()) walk(top, scale, seen);
    }
  }
}

void UIScale::apply_windows(QObject* root, double scale) { apply(root, scale); }

// Applies one rule to this window and, unlike walk(), does not go on to the menus and windows
// below it. The main window and widgets that are not windows match no kind and stay as they are.
void UIScale::apply_single_window(QWidget* win, double scale) {
  if (!win || Settings::uses_embedded_subwindows()) return;
  scale = std::clamp(scale, 0.5, 2.5);
  if (auto* menu = qobject_cast<QMenu*>(win)) {
    popup_rule(menu, scale);
  } else if (is_popup_panel(win)) {
    control_subtree(win, scale);
  } else if (is_separate_window(win)) {
    window_rule(win, scale);
  }
}

// An object can be reached twice, for example as a child of its host and through its layer's
// controls(). The seen set gives it one visit, which also ends any cycle.
void UIScale::walk(QObject* node, double scale, QSet<QObject*>& seen) {
  if (!node || seen.contains(node)) return;
  seen.insert(node);
  if (auto* menu = qobject_cast<QMenu*>(node)) {
    popup_rule(menu, scale);
  } else if (is_popup_panel(node)) {
    control_subtree(static_cast<QWidget*>(node), scale);
    // control_subtree() has already covered every widget inside the panel, so the walk stops here.
    // The panel itself gets no rule.
    return;
  } else if (is_separate_window(node)) {
    window_rule(static_cast<QWidget*>(node), scale);
  }
  // Loops over a copy, so a rule that changes the child list cannot disturb the iteration.
  // Ordinary widgets match no kind; they are walked only to find the popups and windows below
  // them.
  const QObjectList kids = node->children();
  for (QObject* c : kids) walk(c, scale, seen);
  // A layer's controls sit on its host but belong to the layer's owner.
  if (auto* layer = qobject_cast<engine::ui::Layer*>(node)) {
    for (QWidget* w : layer->controls()) walk(w, scale, seen);
  }
}

void UIScale::control_subtree(QWidget* root, double scale) {
  const QList<QWidget*> all = root->findChildren<QWidget*>();
  for (QWidget* w : all) control_rule(w, scale);
}

void UIScale::window_rule(QWidget* win, double scale) {
  // The base is recorded once, before the first scaling. Every later size is computed from it, so
  // rounding does not build up, but a size given to the window in between is replaced on the next
  // call.
  if (!win->property(BASE_SIZE).isValid()) {
    win->setProperty(BASE_SIZE, win->size());
    win->setProperty(BASE_MIN, win->minimumSize());
  }
  const QSize base = win->property(BASE_SIZE).toSize();
  const QSize base_min = win->property(BASE_MIN).toSize();
  // The content factor is relative to the display scale: scale 2.0 on a display scale of 1.25
  // gives 1.6.
  engine::ui::Windows::set_content_scale(win, std::clamp(scale / Settings::get_display_scale(), 0.5, 3.0));
  // Must come before the resize: when shrinking, the old, larger minimum would stop the window
  // from reaching its new size.
  win->setMinimumSize(Settings::window_size_for(base_min, scale));
  win->resize(Settings::window_size_for(base, scale));
  win->setProperty(UI_SCALE, scale);
}

void UIScale::control_rule(QWidget* w, double scale) {
  // Only the change since the last pass is applied: going from 1.25 to 1.5 gives 1.2. An unchanged
  // scale returns below without touching the control, which makes repeated calls harmless.
  const double factor = scale / std::max(applied_scale(w), 0.001);
  if (std::abs(factor - 1.0) < 1e-3) return;

  const QSize min = w->minimumSize();
  if (min.width() != 0 || min.height() != 0) {
    const QSize next(scaled(min.width(), factor), scaled(min.height(), factor));
    // Read before the minimum changes, because setMinimumSize() itself enlarges a widget that is
    // too small.
    const bool at_min = w->size() == min;
    w->setMinimumSize(next);
    // A control sized to its minimum keeps following it, also when shrinking.
    if (at_min) w->resize(next);
  }

  QFont f = w->font();
  // A font set on the control is scaled by the ratio. An inherited one may come from a parent
  // already scaled in this pass, so it is computed from the base instead: 16 at scale 1.5 gives
  // 24. setFont() then marks it as set, and the next pass takes the ratio branch: to 1.25, 24
  // becomes 20.
  if (w->testAttribute(Qt::WA_SetFont)) {
    if (f.pixelSize() > 0) {
      f.setPixelSize(std::max(1, scaled(f.pixelSize(), factor)));
    } else if (f.pointSizeF() > 0) {
      f.setPointSizeF(std::max(1.0, std::round(f.pointSizeF() * factor)));
    }
  } else {
    f.setPixelSize(std::max(1, int(std::lround(UIScale::BASE_FONT_SIZE * scale))));
  }
  w->setFont(f);

  scale_layout(w->layout(), factor);
  QMargins cm = w->contentsMargins();
  if (!cm.isNull()) {
    scale_margins(cm, factor);
    w->setContentsMargins(cm);
  }
  if (auto* outline = qobject_cast<engine::ui::OutlineEffect*>(w->graphicsEffect())) {
    if (outline->size() != 0) outline->set_size(scaled(outline->size(), factor));
  }
  if (auto* split = qobject_cast<QSplitter*>(w)) {
    QList<int> sizes = split->sizes();
    // Only the first pane is scaled; QSplitter fits the sizes to the space it has.
    if (sizes.size() > 1) {
      sizes[0] = scaled(sizes[0], factor);
      split->setSizes(sizes);
    }
  }
  // Written last, since the factor above was measured against the previous value.
  w->setProperty(UI_SCALE, scale);
}

// Every value is computed from constants and the absolute scale, so repeated calls do not drift.
// At 1.5 the font is 24 px, the indent 15 and the icon width 39.
void UIScale::popup_rule(QMenu* menu, double scale) {
  PopupMetrics m;
  m.font_size = std::max(1, int(std::lround(BASE_FONT_SIZE * scale)));
  auto s = [&](double v) { return std::max(0, int(std::lround(v * scale))); };
  // Split into top and bottom item padding further down, with the odd pixel going to the bottom:
  // at 1.25 it is 5, giving 2 above and 3 below.
  m.v_separation = s(4);
  m.h_separation = s(4);
  m.item_start_padding = s(2);
  m.item_end_padding = s(2);
  m.indent = s(10);
  m.icon_max_width = s(26);

  // popup_metrics() reads these properties back by the same names, so rename them in both places.
  menu->setProperty("font_size", m.font_size);
  menu->setProperty("v_separation", m.v_separation);
  menu->setProperty("h_separation", m.h_separation);
  menu->setProperty("item_start_padding", m.item_start_padding);
  menu->setProperty("item_end_padding", m.item_end_padding);
  menu->setProperty("indent", m.indent);
  menu->setProperty("icon_max_width", m.icon_max_width);

  QFont f = menu->font();
  f.setPixelSize(m.font_size);
  menu->setFont(f);

  // The metrics as a style sheet tail after whatever style the menu's owner set.
  const QString tail =
      QStringLiteral("\nQMenu { icon-size: %1px; } QMenu::item { padding: %2px %3px %4px %5px; }")
          .arg(m.icon_max_width)
          .arg(m.v_separation / 2)
          .arg(m.item_end_padding + m.h_separation)
          .arg(m.v_separation - m.v_separation / 2)
          .arg(m.item_start_padding + m.indent);
  QString sheet = menu->styleSheet();
  const QString old_tail = menu->property(STYLE_TAIL).toString();
  // Removes the tail of the previous pass, which would otherwise pile up with each call. If the
  // owner has replaced the style sheet since, the old tail is no longer at its end and nothing is
  // cut.
  if (!old_tail.isEmpty() && sheet.endsWith(old_tail)) sheet.chop(old_tail.size());
  menu->setStyleSheet(sheet + tail);
  menu->setProperty(STYLE_TAIL, tail);
  menu->setProperty(UI_SCALE, scale);
}

UIScale::PopupMetrics UIScale::popup_metrics(const QMenu* menu) {
  PopupMetrics m;
  if (!menu) return m;
  m.font_size = menu->property("font_size").toInt();
  m.v_separation = menu->property("v_separation").toInt();
  m.h_separation = menu->property("h_separation").toInt();
  m.item_start_padding = menu->property("item_start_padding").toInt();
  m.item_end_padding = menu->property("item_end_padding").toInt();
  m.indent = menu->property("indent").toInt();
  m.icon_max_width = menu->property("icon_max_width").toInt();
  return m;
}
