#pragma once

// Where the local player appears: on the first spawn pad of the world, else
// on whatever lies under the origin, else a little above it.

#include "engine/math/math.h"

#include <QPointer>

namespace engine {
class MeshNode;
class Node;
class PhysicsWorld;
}  // namespace engine

struct SpawnPoint {
  // Used when the player's model reports no foot offset.
  static constexpr double DEFAULT_FOOT_OFFSET = 0.75;
  // Keeps the feet clear of the ground.
  static constexpr double LIFT_MARGIN = 0.05;
  static constexpr engine::vec3 RAY_FROM{0.0f, 80.0f, 0.0f};
  static constexpr engine::vec3 RAY_TO{0.0f, -2.0f, 0.0f};
  static constexpr engine::vec3 FALLBACK{0.0f, 2.0f, 0.0f};
  // World blocks and the safety ground.
  static constexpr unsigned RAY_MASK = 1;

  engine::vec3 point{0.0f};
  // The pad spawned on, or null.
  QPointer<engine::MeshNode> pad;

  // How far above the ground the player's centre goes.
  static double center_lift(double foot_offset);
  // The spawn point among the direct children of the world root; physics may be null.
  static SpawnPoint choose(const engine::Node* world_root, engine::PhysicsWorld* physics, double lift);
};
