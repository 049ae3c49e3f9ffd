#pragma once

#include <QObject>
#include <QSet>

class QMenu;
class QWidget;

// Scales what the main window's content factor does not reach when
// sub-windows are separate system windows: each window (content factor and
// size), each popup menu (font and spacing) and the controls inside popup
// panels (fonts, spacing, minimum sizes). Qt cannot change a window's pixel
// ratio at run time, so the walk changes the widgets themselves. Control
// scaling is relative to the last scale applied, so going back to 1.0
// restores the original values.
class UIScale {
public:
  static constexpr double BASE_FONT_SIZE = 16.0;

  // Walks root and everything below it. A scene tree's root node also reaches
  // the application's top-level windows.
  static void apply(QObject* root, double scale);
  static void apply_windows(QObject* root, double scale);
  static void apply_single_window(QWidget* win, double scale);

  // The scale last applied to a widget (1.0 when none was).
  static double applied_scale(const QObject* target);

  // What the popup rule gave a menu (all 0 before it ran).
  struct PopupMetrics {
    int font_size = 0;
    int v_separation = 0;
    int h_separation = 0;
    int item_start_padding = 0;
    int item_end_padding = 0;
    int indent = 0;
    int icon_max_width = 0;
  };
  static PopupMetrics popup_metrics(const QMenu* menu);

  // Kinds of the walk.
  static bool is_popup_menu(const QObject* o);
  static bool is_popup_panel(const QObject* o);
  static bool is_separate_window(const QObject* o);

private:
  static void walk(QObject* node, double scale, QSet<QObject*>& seen);
  static void window_rule(QWidget* win, double scale);
  static void control_rule(QWidget* control, double scale);
  static void popup_rule(QMenu* menu, double scale);
  static void control_subtree(QWidget* root, double scale);
};
