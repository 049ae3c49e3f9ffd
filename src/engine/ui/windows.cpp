/*
 * Keeps the main window in one process-wide guarded pointer, and each content factor as a dynamic
 * property of its window, so the factor goes away with the window.
 */
#include "engine/ui/windows.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVariant>

namespace engine::ui {

namespace {
QPointer<QWidget>& main_ref() {
  static QPointer<QWidget> w;
  return w;
}
constexpr const char* CONTENT_SCALE = "_ui_content_scale";
}  // namespace

void Windows::set_main_window(QWidget* window) { main_ref() = window; }

QWidget* Windows::main_window() { return main_ref().data(); }

// A null argument gives false even while no main window is set.
bool Windows::is_main_window(const QWidget* w) { return w && w == main_ref().data(); }

double Windows::content_scale(const QWidget* window) {
  if (!window) return 1.0;
  const QVariant v = window->property(CONTENT_SCALE);
  bool ok = false;
  const double f = v.toDouble(&ok);
  // A missing property, a value that is no number, zero and negative factors read as 1.0.
  return ok && f > 0.0 ? f : 1.0;
}

void Windows::set_content_scale(QWidget* window, double factor) {
  if (window) window->setProperty(CONTENT_SCALE, factor);
}

QScreen* Windows::screen_of(const QWidget* window) {
  if (window && window->screen()) return window->screen();
  return QGuiApplication::primaryScreen();
}

}  // namespace engine::ui
