// Input routing of the Studio window: keys to the hotkeys unless a text field
// is typed in, Ctrl combinations taken unless a menu shows them, the left button in the 3D view
// to the viewport interaction, a right click without a drag to its menu. Also
// the two keyboard commands the hotkeys call: turning the selection by a fixed
// angle and flying the camera to the selection.

#include "studio/editor_ui_builder.h"

#include "studio/edit/editor_model_ops.h"
#include "editor_model/game_main.h"
#include "engine/scene/mesh_node.h"
#include "engine/ui/windows.h"
#include "studio/viewport/connector.h"
#include "studio/viewport/editor_viewport_interaction.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

constexpr double RIGHT_DRAG_PX = 4.0;
constexpr double MIN_TURN_DEG = 0.001;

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

// Keeps the menus' accelerators from acting on a Ctrl combination that the
// routing takes: the override is accepted, so the key press itself follows.
class ShortcutOverrideGuard : public QObject {
public:
  explicit ShortcutOverrideGuard(EditorUIBuilder* b) : QObject(b), _b(b) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride || !_b || _b->team_view_only) return false;
    // Only the Studio window's own keys; other windows keep their accelerators.
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || !_b->is_built() || w->window() != engine::ui::Windows::main_window()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!ctrl_held(key->modifiers()) || _b->_is_text_input_focused()) return false;
    // The menus' own shortcuts act as the menus show them (Ctrl+S saves).
    if (_b->_menu_action_for(key)) {
      _b->_lock_camera_wasd();
      return false;
    }
    event->accept();
    return true;
  }

private:
  QPointer<EditorUIBuilder> _b;
};

}  // namespace

QAction* EditorUIBuilder::_menu_action_for(const QKeyEvent* key) const {
  if (!_window || !key) return nullptr;
  const QKeySequence pressed(key->keyCombination());
  for (QAction* a : _window->findChildren<QAction*>()) {
    // A field's or panel's own keys (the script editor's Run) act only where they belong.
    const Qt::ShortcutContext where = a->shortcutContext();
    if (where == Qt::WidgetShortcut || where == Qt::WidgetWithChildrenShortcut) continue;
    if (a->isEnabled() && !a->shortcut().isEmpty() && a->shortcut() == pressed) return a;
  }
  return nullptr;
}

bool EditorUIBuilder::_keys_go_to_text() const {
  QWidget* focused = QApplication::focusWidget();
  if (!focused) return false;
  // A dialog or popup of its own has the keys.
  if (_window && focused->window() != _window.data()) return true;
  return is_multi_line(focused) || qobject_cast<QLineEdit*>(focused) || qobject_cast<QAbstractSpinBox*>(focused);
}

void EditorUIBuilder::_watch_shortcut_overrides() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(new ShortcutOverrideGuard(this));
}

bool EditorUIBuilder::_is_text_input_focused() {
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

void EditorUIBuilder::input(engine::InputEvent& event) {
  // A guest who may only look reaches the controls and the fly camera only.
  if (team_view_only || event.handled || !event.event) return;
  QEvent* e = event.event;
  const QEvent::Type type = e->type();

  if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(e);
    if (_is_text_input_focused()) return;
    const bool erase = key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace;
    QWidget* focused = QApplication::focusWidget();
    // A spin box holds the focus for its number field.
    if (erase && (qobject_cast<QLineEdit*>(focused) || qobject_cast<QAbstractSpinBox*>(focused)))
      return;
    HotkeysDelegate* keys = hotkeys.get();
    if (ctrl_held(key->modifiers())) {
      // Ctrl+S must never move the fly camera backwards.
      _lock_camera_wasd();
      if (keys) keys->handle_key(key);
      event.handled = true;
      return;
    }
    if (keys && keys->handle_key(key)) event.handled = true;
    return;
  }

  const bool over = _is_over_viewport();
  if (type == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(e);
    if (over && lands_on_view(wheel->globalPosition(), viewport_container))
      EditorViewportInteraction::release_text_focus();
    return;
  }
  // The second press of a double click arrives as its own type; it is a press all the same.
  const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
  if (!press && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove) return;
  auto* mouse = static_cast<QMouseEvent*>(e);
  const QPointF window_pos = mouse->scenePosition();
  if (press) {
    const bool on_view = over && lands_on_view(mouse->globalPosition(), viewport_container);
    // Clicking into the view ends typing in a field.
    if (on_view) EditorViewportInteraction::release_text_focus();
    if (mouse->button() == Qt::LeftButton) {
      if (on_view) _handle_viewport_press(mouse);
    } else if (mouse->button() == Qt::RightButton) {
      _rbm_press_pos = window_pos;
      _rbm_dragged = false;
    }
  } else if (type == QEvent::MouseButtonRelease) {
    if (mouse->button() == Qt::LeftButton) {
      _handle_viewport_release(mouse);
    } else if (mouse->button() == Qt::RightButton) {
      const bool menu = over && !_rbm_dragged && lands_on_view(mouse->globalPosition(), viewport_container);
      _rbm_dragged = false;
      if (menu) _show_viewport_context_menu(mouse);
    }
  } else {
    const Qt::MouseButtons held = mouse->buttons();
    ViewportInteractionDelegate* view = viewport_interaction.get();
    if (held.testFlag(Qt::LeftButton) && view && view->is_dragging()) {
      _update_drag(mouse);
    } else if (held.testFlag(Qt::LeftButton) && _is_marquee_active()) {
      _update_marquee(mouse);
    } else if (held.testFlag(Qt::RightButton)) {
      // A right drag turns the fly camera and so opens no menu.
      const QPointF d = window_pos - _rbm_press_pos;
      if (std::hypot(d.x(), d.y()) > RIGHT_DRAG_PX) _rbm_dragged = true;
    }
  }
}

namespace {

struct StartTransforms {
  QMap<QString, engine::vec3> rotations, positions, scales;
};

StartTransforms read_start(GameMain& gm, const QStringList& ids) {
  StartTransforms t;
  for (const QString& id : ids) {
    engine::MeshNode* b = gm.get_block_by_id(id);
    if (!b) continue;
    const engine::Transform3D xf = b->global_transform();
    t.rotations.insert(id, engine::euler_yxz_from_basis(engine::orthonormalized(xf.basis)));
    t.positions.insert(id, xf.origin);
    t.scales.insert(id, b->scale());
  }
  return t;
}

}  // namespace

void EditorUIBuilder::_rotate_selection_by(const QStringList& ids, double deg_x, double deg_y, double deg_z) {
  GameMain* gm = _get_game_main();
  if (!gm || ids.isEmpty()) return;
  StartTransforms start = read_start(*gm, ids);
  if (start.positions.isEmpty()) return;
  _push_undo(QStringLiteral("rotate-key"));
  const std::pair<engine::vec3, double> turns[] = {
      {engine::vec3(1.0f, 0.0f, 0.0f), deg_x}, {engine::vec3(0.0f, 1.0f, 0.0f), deg_y}, {engine::vec3(0.0f, 0.0f, 1.0f), deg_z}};
  bool turned = false;
  for (const auto& [axis, deg] : turns) {
    if (std::abs(deg) <= MIN_TURN_DEG) continue;
    // Each turn starts where the previous one ended.
    if (turned) start = read_start(*gm, ids);
    gm->rotate_entity(QString(), axis, engine::deg_to_rad(deg), start.rotations, start.positions, start.scales);
    turned = true;
  }
  for (auto it = start.positions.constBegin(); it != start.positions.constEnd(); ++it)
    if (engine::MeshNode* b = gm->get_block_by_id(it.key())) gm->save_block_to_json(b);
  _finish_undo();
  _update_explorer_blocks();
  _console_log(QStringLiteral("🔄 Rotated selection by (%1, %2, %3)°")
                   .arg(QString::number(deg_x), QString::number(deg_y), QString::number(deg_z)));
}

void EditorUIBuilder::_focus_camera_on_selection() {
  CameraControllerDelegate* camera = camera_controller.get();
  Connector* hub = _ensure_connector();
  auto* ops = dynamic_cast<EditorModelOps*>(model_ops.data());
  GameMain* gm = _get_game_main();
  if (!camera || !hub || !ops || !gm) return;
  QStringList ids = hub->get_multi_selection();
  if (ids.isEmpty()) {
    const QString selected = hub->get_selected_id();
    if (selected.isEmpty()) return;
    const QStringList members = gm->get_entity_member_ids(selected);
    ids = members.isEmpty() ? QStringList{selected} : members;
  }
  const engine::AABB box = ops->blocks_aabb(ids);
  const float size = glm::length(box.size);
  if (size <= 0.0f) return;
  const double distance = std::clamp(double(size) * 1.2 + 2.0, 4.0, 40.0);
  camera->focus_on_target(box.center(), distance);
}
