/*
 * Tries a spawn pad, then a downward ray, then a fixed point, and returns at the first that
 * succeeds; the lift is added to the first two but not to the fixed point.
 */
#include "game/spawn_point.h"

#include "engine/core/node.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/mesh_node.h"
#include "world/spawn_block.h"

double SpawnPoint::center_lift(double foot_offset) {
  // An offset of zero or less counts as unreported: 0 gives 0.75 + 0.05 = 0.8.
  return (foot_offset > 0.0 ? foot_offset : DEFAULT_FOOT_OFFSET) + LIFT_MARGIN;
}

SpawnPoint SpawnPoint::choose(const engine::Node* world_root, engine::PhysicsWorld* physics, double lift) {
  SpawnPoint s;
  if (world_root) {
    const QList<engine::Node*> children(world_root->children().begin(), world_root->children().end());
    if (engine::MeshNode* pad = SpawnBlock::find_first_spawn(children)) {
      const engine::Transform3D& t = pad->global_transform();
      const float height_scale = engine::basis_scale(t.basis).y;
      s.pad = pad;
      // The pad's origin is its middle, so half its scaled thickness reaches the top face.
      s.point = t.origin + engine::vec3(0.0f, float(SpawnBlock::THICKNESS * 0.5 * height_scale + lift), 0.0f);
      return s;
    }
  }
  if (physics) {
    engine::RayQuery q;
    q.from = RAY_FROM;
    q.to = RAY_TO;
    q.collision_mask = RAY_MASK;
    if (const auto hit = physics->intersect_ray(q)) {
      s.point = hit->position + engine::vec3(0.0f, float(lift), 0.0f);
      return s;
    }
  }
  s.point = FALLBACK;
  return s;
}
