// Spawning and respawning the local player.

#include "engine/core/console.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_node.h"
#include "game/game_root.h"
#include "game/spawn_point.h"

namespace {
QString number_text(double v) { return QString::number(std::abs(v) < 1e-6 ? 0.0 : v, 'g', 6); }
QString vec3_text(const engine::vec3& v) {
  return QStringLiteral("(%1, %2, %3)").arg(number_text(v.x), number_text(v.y), number_text(v.z));
}
}  // namespace

void GameRoot::_spawn_local_player() {
  const double lift = SpawnPoint::center_lift(_foot_offset());
  const SpawnPoint spawn = SpawnPoint::choose(world_root(), engine::PhysicsWorld::find(this), lift);
  if (spawn.pad) engine::print(QStringLiteral("🎮 Spawning on SpawnBlock: ") + spawn.pad->name());
  _place_local_player(spawn.point);
  engine::print(QStringLiteral("🎮 Player spawned at: %1 (center lift %2)").arg(vec3_text(spawn.point), number_text(lift)));
}

// The foot offset of the local player's block model; none without a model.
double GameRoot::_foot_offset() const { return 0.0; }

// Without a player of its own the scene shows the spawn point from behind and above.
void GameRoot::_place_local_player(const engine::vec3& point) {
  engine::Camera3D* camera = view_camera();
  if (!camera) {
    camera = new engine::Camera3D(QString::fromLatin1(VIEW_CAMERA_NODE));
    add_child(camera);
  }
  camera->set_position(point + VIEW_CAMERA_OFFSET);
  camera->look_at(point);
  camera->make_current();
}

void GameRoot::request_respawn() {
  if (player) player->queue_free();
  player = nullptr;
  if (tree()) tree()->call_deferred([this] { _spawn_local_player(); }, this);
}
