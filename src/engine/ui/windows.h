#pragma once

#include <QPointer>
#include <QWidget>

namespace engine::ui {

// The program's main window and the per-window content factor.
// Qt has no run-time content scale for a window, so the factor is a value that
// layout code of the window multiplies its sizes by.
class Windows {
public:
  static void set_main_window(QWidget* window);
  // Null when none was set or it is gone.
  static QWidget* main_window();
  static bool is_main_window(const QWidget* w);

  // 1.0 when none was set.
  static double content_scale(const QWidget* window);
  static void set_content_scale(QWidget* window, double factor);

  // The screen the window is on, else the primary screen (may be null).
  static class QScreen* screen_of(const QWidget* window);
};

}  // namespace engine::ui
