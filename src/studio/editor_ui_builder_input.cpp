// Input routing of the Studio window, carried out by InputRouter over the
// root's window, view and delegates. Also the two keyboard commands the
// hotkeys call: turning the selection by a fixed angle and flying the camera
// to the selection.

#include "studio/editor_ui_builder.h"

#include "studio/edit/editor_model_ops.h"
#include "editor_model/game_main.h"
#include "engine/scene/mesh_node.h"
#include "studio/input_router.h"
#include "studio/viewport/connector.h"
#include "studio/viewport/editor_viewport_interaction.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

InputRouter* EditorUIBuilder::input_router() const { return _input_router.get(); }

void EditorUIBuilder::_make_input_router() {
  InputRouter::Services services;
  services.window = [this]() -> QWidget* { return _built ? _window.data() : nullptr; };
  services.view = [this]() -> QWidget* { return viewport_container.data(); };
  services.hotkeys = [this] { return hotkeys.get(); };
  services.interaction = [this] { return viewport_interaction.get(); };
  services.view_only = [this] { return team_view_only; };
  services.lock_camera = [this] { _lock_camera_wasd(); };
  services.release_text_focus = [] { EditorViewportInteraction::release_text_focus(); };
  _input_router = std::make_unique<InputRouter>(std::move(services));
}

QAction* EditorUIBuilder::_menu_action_for(const QKeyEvent* key) const { return _input_router->menu_action_for(key); }

bool EditorUIBuilder::_keys_go_to_text() const { return _input_router->keys_go_to_text(); }

void EditorUIBuilder::_watch_shortcut_overrides() { _input_router->watch_shortcut_overrides(); }

bool EditorUIBuilder::_is_text_input_focused() { return _input_router->is_text_input_focused(); }

void EditorUIBuilder::input(engine::InputEvent& event) { _input_router->route(event); }

namespace {

constexpr double MIN_TURN_DEG = 0.001;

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
