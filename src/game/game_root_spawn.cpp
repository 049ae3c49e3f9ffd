// Spawning and respawning the local player.

#include "engine/core/console.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/mesh_node.h"
#include "game/avatar_rig.h"
#include "game/game_root.h"
#include "game/hud.h"
#include "game/spawn_point.h"

namespace {
// Magnitudes below 1e-6 print as 0, so a rounding remainder such as -0.0000001 reads "0" and not
// "-1e-07".
QString number_text(double v) { return QString::number(std::abs(v) < 1e-6 ? 0.0 : v, 'g', 6); }
QString vec3_text(const engine::vec3& v) {
  return QStringLiteral("(%1, %2, %3)").arg(number_text(v.x), number_text(v.y), number_text(v.z));
}
}  // namespace

void GameRoot::_spawn_local_player() {
  // The lift is measured from the avatar's model before the choice, since SpawnPoint::choose takes
  // it into account for the point.
  const double lift = SpawnPoint::center_lift(_foot_offset());
  const SpawnPoint spawn = SpawnPoint::choose(world_root(), engine::PhysicsWorld::find(this), lift);
  if (spawn.pad) engine::print(QStringLiteral("🎮 Spawning on SpawnBlock: ") + spawn.pad->name());
  _place_local_player(spawn.point);
  _hand_player_over();
  engine::print(QStringLiteral("🎮 Player spawned at: %1 (center lift %2)").arg(vec3_text(spawn.point), number_text(lift)));
}

// The foot offset of the local player's block model.
double GameRoot::_foot_offset() const { return AvatarRig::measure_foot_offset(Player::collect_player_model_blocks(this)); }

void GameRoot::_place_local_player(const engine::vec3& point) {
  PlayerServices services;
  services.pointer = _pointer;
  // The held keys are read at each call; without an input source the player gets an empty
  // PlayerKeys.
  services.keys = [input = _services.input] { return input ? PlayerKeys::from(input->held()) : PlayerKeys(); };
  services.make_rig = [session = _services.session] {
    AvatarRig::CustomAssets custom;
    // The session is tested when the rig is made and again at each asset request, where a missing
    // one gives an empty path.
    if (session) custom = [session](const QString& id) { return session ? session->ensure_custom_asset(id) : QString(); };
    return new AvatarRig(std::move(custom));
  };
  auto* p = new Player(std::move(services));
  // Set before add_child, so the player enters the tree already at its spawn point.
  p->set_position(point);
  add_child(p);
  player = p;
  // An empty appearance is not applied, which leaves the look the player was created with.
  if (!_local_appearance.isEmpty()) p->apply_appearance(_local_appearance);
  if (Hud* h = hud()) {
    connect(p, &Player::died, h, &Hud::on_player_died);
    connect(p, &Player::respawned, h, &Hud::on_player_respawned);
  }
  // Coming back behind the terms gate, the player stays held.
  connect(p, &Player::respawned, this, [this] {
    if (_terms_gate) _hold_player();
  });
}

void GameRoot::request_respawn() {
  if (player) player->queue_free();
  // queue_free deletes the old node later, so the pointer is cleared at once and other code sees
  // no player until the deferred spawn has run. Without a tree no new player is spawned.
  player = nullptr;
  if (tree()) tree()->call_deferred([this] { _spawn_local_player(); }, this);
}
