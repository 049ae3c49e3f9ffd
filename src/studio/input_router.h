#pragma once

#include "engine/core/node.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <functional>

class HotkeysDelegate;
class QAction;
class QKeyEvent;
class QWidget;
class ViewportInteractionDelegate;

// Input routing of the Studio window: keys to the hotkeys unless a text field
// is typed in, Ctrl combinations taken unless a menu shows them, the left
// button in the 3D view to the viewport interaction, a right click without a
// drag to its menu. It looks at the real keyboard focus, so it needs widgets,
// but not the Studio: the window, the view and the delegates are handed in.
class InputRouter : public QObject {
  Q_OBJECT
public:
  // Each may be missing (null, unset) and then counts as absent.
  struct Services {
    // The Studio's window; null until it is built.
    std::function<QWidget*()> window;
    // The 3D view's widget: presses count only when they land on it.
    std::function<QWidget*()> view;
    std::function<HotkeysDelegate*()> hotkeys;
    std::function<ViewportInteractionDelegate*()> interaction;
    // A co-editing guest who may only look.
    std::function<bool()> view_only;
    // Stops the fly camera (a Ctrl combination must never move it).
    std::function<void()> lock_camera;
    // Clicking into the view ends typing in a field.
    std::function<void()> release_text_focus;
  };

  static constexpr double RIGHT_DRAG_PX = 4.0;

  explicit InputRouter(Services services, QObject* parent = nullptr);

  // Window position of the last right press; whether the pointer then moved more than 4 px.
  QPointF _rbm_press_pos;
  bool _rbm_dragged = false;

  void route(engine::InputEvent& event);
  // A multi-line editor, or a single-line field outside a spin box.
  bool is_text_input_focused() const;
  // Whether typed keys go to a text field of any kind (number fields and
  // dialogs included): then they never fly the camera.
  bool keys_go_to_text() const;
  // The enabled menu command whose shortcut this key press is, or null.
  QAction* menu_action_for(const QKeyEvent* key) const;
  // Ctrl combinations outside text fields reach the routing, not the menus' accelerators.
  void watch_shortcut_overrides();

private:
  friend class ShortcutOverrideGuard;
  bool _view_only() const { return _services.view_only && _services.view_only(); }
  void _lock_camera() const {
    if (_services.lock_camera) _services.lock_camera();
  }
  QWidget* _window() const { return _services.window ? _services.window() : nullptr; }
  bool _over_view(const QPointF& global) const;
  void _route_key(engine::InputEvent& event, QKeyEvent* key);

  Services _services;
};
