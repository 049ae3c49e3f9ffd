#include "studio/input_router.h"

#include "studio/hotkeys_delegate.h"
#include "studio/viewport/viewport_interaction_delegate.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <cmath>

namespace {

// Whether the press lands on the 3D view itself, not on a panel lying over
// it. Popups and dialogs are windows of their own whose input never reaches
// the routing, so only the Studio window's widgets are looked at, whatever
// other programs show on the screen.
bool lands_on_view(const QPointF& global, const QWidget* view) {
  if (!view) return false;
  const QWidget* top = view->window();
  const QWidget* under = top->childAt(top->mapFromGlobal(global.toPoint()));
  return under && (under == view || view->isAncestorOf(under));
}

bool is_multi_line(const QWidget* w) { return qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w); }

bool ctrl_held(Qt::KeyboardModifiers mods) {
#ifdef Q_OS_MACOS
  return mods.testFlag(Qt::MetaModifier);
#else
  return mods.testFlag(Qt::ControlModifier);
#endif
}

}  // namespace

// Keeps the menus' accelerators from acting on a Ctrl combination that the
// routing takes: the override is accepted, so the key press itself follows.
class ShortcutOverrideGuard : public QObject {
public:
  explicit ShortcutOverrideGuard(InputRouter* r) : QObject(r), _r(r) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride || !_r || _r->_view_only()) return false;
    // Only the Studio window's own keys; other windows keep their accelerators.
    auto* w = qobject_cast<QWidget*>(watched);
    QWidget* studio = _r->_window();
    if (!w || !studio || w->window() != studio) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!ctrl_held(key->modifiers()) || _r->is_text_input_focused()) return false;
    // The menus' own shortcuts act as the menus show them (Ctrl+S saves).
    if (_r->menu_action_for(key)) {
      _r->_lock_camera();
      return false;
    }
    event->accept();
    return true;
  }

private:
  QPointer<InputRouter> _r;
};

InputRouter::InputRouter(Services services, QObject* parent) : QObject(parent), _services(std::move(services)) {}

QAction* InputRouter::menu_action_for(const QKeyEvent* key) const {
  QWidget* window = _window();
  if (!window || !key) return nullptr;
  const QKeySequence pressed(key->keyCombination());
  for (QAction* a : window->findChildren<QAction*>()) {
    // A field's or panel's own keys (the script editor's Run) act only where they belong.
    const Qt::ShortcutContext where = a->shortcutContext();
    if (where == Qt::WidgetShortcut || where == Qt::WidgetWithChildrenShortcut) continue;
    if (a->isEnabled() && !a->shortcut().isEmpty() && a->shortcut() == pressed) return a;
  }
  return nullptr;
}

bool InputRouter::keys_go_to_text() const {
  QWidget* focused = QApplication::focusWidget();
  if (!focused) return false;
  // A dialog or popup of its own has the keys.
  QWidget* window = _window();
  if (window && focused->window() != window) return true;
  return is_multi_line(focused) || qobject_cast<QLineEdit*>(focused) || qobject_cast<QAbstractSpinBox*>(focused);
}

void InputRouter::watch_shortcut_overrides() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(new ShortcutOverrideGuard(this));
}

bool InputRouter::is_text_input_focused() const {
  QWidget* focused = QApplication::focusWidget();
  if (!focused) return false;
  if (is_multi_line(focused)) return true;
  if (!qobject_cast<QLineEdit*>(focused)) return false;
  // A spin box's number field is not text input: the field's parent and five ancestors above it.
  QWidget* up = focused->parentWidget();
  for (int level = 0; level < 6 && up; ++level, up = up->parentWidget())
    if (qobject_cast<QAbstractSpinBox*>(up)) return false;
  return true;
}

bool InputRouter::_over_view(const QPointF& global) const {
  ViewportInteractionDelegate* view = _services.interaction ? _services.interaction() : nullptr;
  return view && view->is_over_viewport() && lands_on_view(global, _services.view ? _services.view() : nullptr);
}

void InputRouter::_route_key(engine::InputEvent& event, QKeyEvent* key) {
  if (is_text_input_focused()) return;
  const bool erase = key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace;
  QWidget* focused = QApplication::focusWidget();
  // A spin box holds the focus for its number field.
  if (erase && (qobject_cast<QLineEdit*>(focused) || qobject_cast<QAbstractSpinBox*>(focused))) return;
  HotkeysDelegate* keys = _services.hotkeys ? _services.hotkeys() : nullptr;
  if (ctrl_held(key->modifiers())) {
    // Ctrl+S must never move the fly camera backwards.
    _lock_camera();
    if (keys) keys->handle_key(key);
    event.handled = true;
    return;
  }
  if (keys && keys->handle_key(key)) event.handled = true;
}

void InputRouter::route(engine::InputEvent& event) {
  // A guest who may only look reaches the controls and the fly camera only.
  if (_view_only() || event.handled || !event.event) return;
  QEvent* e = event.event;
  const QEvent::Type type = e->type();
  if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
    _route_key(event, static_cast<QKeyEvent*>(e));
    return;
  }
  if (type == QEvent::Wheel) {
    if (_over_view(static_cast<QWheelEvent*>(e)->globalPosition()) && _services.release_text_focus)
      _services.release_text_focus();
    return;
  }
  // The second press of a double click arrives as its own type; it is a press all the same.
  const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
  if (!press && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove) return;
  auto* mouse = static_cast<QMouseEvent*>(e);
  const QPointF window_pos = mouse->scenePosition();
  ViewportInteractionDelegate* view = _services.interaction ? _services.interaction() : nullptr;
  if (press) {
    const bool on_view = _over_view(mouse->globalPosition());
    if (on_view && _services.release_text_focus) _services.release_text_focus();
    if (mouse->button() == Qt::LeftButton) {
      if (on_view) view->handle_viewport_press(mouse);
    } else if (mouse->button() == Qt::RightButton) {
      _rbm_press_pos = window_pos;
      _rbm_dragged = false;
    }
  } else if (type == QEvent::MouseButtonRelease) {
    if (mouse->button() == Qt::LeftButton) {
      if (view) view->handle_viewport_release(mouse);
    } else if (mouse->button() == Qt::RightButton) {
      const bool menu = !_rbm_dragged && _over_view(mouse->globalPosition());
      _rbm_dragged = false;
      if (menu) view->show_viewport_context_menu(mouse);
    }
  } else {
    const Qt::MouseButtons held = mouse->buttons();
    if (held.testFlag(Qt::LeftButton) && view && view->is_dragging()) {
      view->update_drag(mouse);
    } else if (held.testFlag(Qt::LeftButton) && view && view->is_marquee_active()) {
      view->update_marquee(mouse);
    } else if (held.testFlag(Qt::RightButton)) {
      // A right drag turns the fly camera and so opens no menu.
      const QPointF d = window_pos - _rbm_press_pos;
      if (std::hypot(d.x(), d.y()) > RIGHT_DRAG_PX) _rbm_dragged = true;
    }
  }
}
