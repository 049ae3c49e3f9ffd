#pragma once

#include "engine/core/task.h"

#include <QList>
#include <QPointer>

namespace engine {
class MeshNode;
}  // namespace engine

// The game's side of sculptures: a built sculpture node takes the mesh of its
// operands, from the cache or baked over frames, and a collider made from it.
class SculptureRuntime {
public:
  SculptureRuntime() = delete;

  // One node: its operands around its world position; rotation and size of
  // the node are dropped. A node freed meanwhile is left alone.
  static engine::Task<> rebuild(QPointer<engine::MeshNode> node);
  // One after another, a frame before each, never two at a time.
  static engine::Task<> rebuild_serial(QList<QPointer<engine::MeshNode>> nodes);
  // Every shape of every static body of the node becomes a triangle mesh of
  // the node's mesh; a body that moves the node takes the mesh's convex hull.
  static void refresh_collision(engine::MeshNode* node);
  // The single-colour look from the node's `color`, `transparency` and `material`.
  static void apply_single_material(engine::MeshNode* node);
};
