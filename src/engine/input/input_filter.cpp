#include "engine/input/input_filter.h"

#include "engine/core/scene_tree.h"
#include "engine/ui/windows.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

namespace engine {

namespace {
QPointer<InputFilter> g_instance;
}  // namespace

InputFilter::InputFilter(SceneTree* tree, QObject* parent) : QObject(parent), _tree(tree) {}

InputFilter::~InputFilter() { uninstall(); }

InputFilter* InputFilter::instance() { return g_instance.data(); }

void InputFilter::install() {
  if (_installed || !QCoreApplication::instance()) return;
  QCoreApplication::instance()->installEventFilter(this);
  _installed = true;
  g_instance = this;
}

void InputFilter::uninstall() {
  if (!_installed) return;
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
  _installed = false;
  if (g_instance == this) g_instance = nullptr;
}

void InputFilter::clear_held() { _held.clear(); }

bool InputFilter::is_pointer_or_key(const QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
      return true;
    default:
      return false;
  }
}

InputFilter::Sighting InputFilter::sighting_of(QEvent* event) {
  Sighting s;
  s.type = int(event->type());
  if (auto* k = dynamic_cast<QKeyEvent*>(event)) {
    // Qt hands the same key event object to each widget on the way up.
    s.timestamp = k->timestamp();
    s.code = k->key();
    s.extra = k->nativeScanCode() ^ (k->isAutoRepeat() ? 0x80000000u : 0u);
    s.event = event;
  } else if (auto* m = dynamic_cast<QSinglePointEvent*>(event)) {
    // Mouse and wheel events are copied for each parent, keeping time and place.
    s.timestamp = m->timestamp();
    s.code = int(m->button());
    s.extra = quint32(m->buttons().toInt());
    s.global = m->globalPosition();
  }
  return s;
}

bool InputFilter::_in_main_window(const QWidget* w) const {
  const QWidget* main = ui::Windows::main_window();
  return !main || w->window() == main;
}

void InputFilter::_track(QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* k = static_cast<QKeyEvent*>(event);
      _held.press_key(k->key(), k->nativeScanCode());
      break;
    }
    case QEvent::KeyRelease: {
      auto* k = static_cast<QKeyEvent*>(event);
      // An auto-repeat release is followed by a press: the key stays down.
      if (!k->isAutoRepeat()) _held.release_key(k->key(), k->nativeScanCode());
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      _held.set_buttons(static_cast<QMouseEvent*>(event)->buttons());
      break;
    default:
      break;
  }
}

void InputFilter::_lose_focus() {
  _held.clear();
  Q_EMIT focus_lost();
}

bool InputFilter::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::ApplicationStateChange) {
    if (QGuiApplication::applicationState() != Qt::ApplicationActive) _lose_focus();
    return false;
  }
  if (type == QEvent::WindowDeactivate) {
    if (watched->isWidgetType() && ui::Windows::is_main_window(static_cast<QWidget*>(watched))) _lose_focus();
    return false;
  }
  // Window-system windows see the events before their widgets do; the widget
  // the event is meant for is the first one that matters here.
  if (!is_pointer_or_key(event) || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);

  const Sighting s = sighting_of(event);
  const bool first = !_has_last || !(s == _last);
  _last = s;
  _has_last = true;
  if (first) _track(event);
  if (!_tree || !_in_main_window(widget)) return false;

  if (first && _tree->propagate_input(event)) return true;
  // No control took it: it reached the window itself. Motion without a button
  // stops at the first widget that does not track the mouse, so it counts as
  // not taken at once.
  const bool hover = type == QEvent::MouseMove && static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton;
  if (widget->isWindow() || (first && hover)) {
    if (widget->isWindow()) _has_last = false;
    if (!hover || first) return _tree->propagate_unhandled_input(event);
  }
  return false;
}

}  // namespace engine
