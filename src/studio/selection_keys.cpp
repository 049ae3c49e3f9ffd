/*
 * Carries out two commands on the selected blocks: turning them as a group and moving the camera
 * to them. A turn reads the blocks' transforms, opens an undo step, rotates the world model one
 * axis after another, keeps the result in the records and closes the step. Both commands go
 * through the handed-in services and give up quietly when there is no world.
 */
#include "studio/selection_keys.h"

#include "editor_model/game_main.h"
#include "engine/scene/mesh_node.h"
#include "studio/viewport/camera_controller_delegate.h"

#include <QMap>
#include <algorithm>
#include <cmath>

namespace {

constexpr double MIN_TURN_DEG = 0.001;

struct StartTransforms {
  QMap<QString, engine::vec3> rotations, positions, scales;
};

StartTransforms read_start(GameMain& gm, const QStringList& ids) {
  StartTransforms t;
  for (const QString& id : ids) {
    engine::MeshNode* b = gm.get_block_by_id(id);
    // Ids without a block are left out of all three maps, so the maps always have the same keys.
    if (!b) continue;
    const engine::Transform3D xf = b->global_transform();
    // The basis is freed of its scale before the angles are read; the scale travels in its own
    // map.
    t.rotations.insert(id, engine::euler_yxz_from_basis(engine::orthonormalized(xf.basis)));
    t.positions.insert(id, xf.origin);
    t.scales.insert(id, b->scale());
  }
  return t;
}

}  // namespace

void SelectionKeys::rotate_selection_by(const QStringList& ids, double deg_x, double deg_y, double deg_z) {
  GameMain* gm = _services.world ? _services.world() : nullptr;
  if (!gm || ids.isEmpty()) return;
  StartTransforms start = read_start(*gm, ids);
  // Leaves before the undo step is opened, so a selection without blocks adds no step.
  if (start.positions.isEmpty()) return;
  if (_services.open_step) _services.open_step(QStringLiteral("rotate-key"));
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
  QList<engine::MeshNode*> turned_blocks;
  // Blocks are looked up again by id, and those no longer found are not kept.
  for (auto it = start.positions.constBegin(); it != start.positions.constEnd(); ++it)
    if (engine::MeshNode* b = gm->get_block_by_id(it.key())) turned_blocks.append(b);
  if (_services.keep) {
    _services.keep(turned_blocks);
  } else {
    for (engine::MeshNode* b : turned_blocks) gm->save_block_to_json(b);
  }
  if (_services.close_step) _services.close_step();
  if (_services.log)
    _services.log(QStringLiteral("🔄 Rotated selection by (%1, %2, %3)°")
                   .arg(QString::number(deg_x), QString::number(deg_y), QString::number(deg_z)));
}

void SelectionKeys::focus_camera_on_selection() {
  CameraControllerDelegate* camera = _services.camera ? _services.camera() : nullptr;
  GameMain* gm = _services.world ? _services.world() : nullptr;
  if (!camera || !gm || !_services.multi_selection || !_services.selected_id || !_services.box) return;
  QStringList ids = _services.multi_selection();
  if (ids.isEmpty()) {
    const QString selected = _services.selected_id();
    if (selected.isEmpty()) return;
    // A single selected entity stands for its members; an id without members is framed itself.
    const QStringList members = gm->get_entity_member_ids(selected);
    ids = members.isEmpty() ? QStringList{selected} : members;
  }
  const std::optional<engine::AABB> merged = _services.box(ids);
  if (!merged) return;
  const engine::AABB box = *merged;
  const float size = glm::length(box.size);
  if (size <= 0.0f) return;
  // The distance grows with the box's diagonal. A cube of side 2 has a diagonal of about 3.46 and
  // is viewed from about 6.16; a diagonal of 1 gives 3.2, raised to 4, and one of 40 gives 50, cut
  // to 40.
  const double distance = std::clamp(double(size) * 1.2 + 2.0, 4.0, 40.0);
  camera->focus_on_target(box.center(), distance);
}
