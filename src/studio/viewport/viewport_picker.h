#pragma once

#include "engine/math/math.h"
#include "engine/scene/mesh_node.h"

#include <QList>
#include <QPointF>
#include <QPointer>

namespace engine {
class Camera3D;
class CollisionObject;
class Node;
class PhysicsWorld;
}  // namespace engine

// Picking in the 3D view: a stack of hits along one ray (blocks front to
// back), pressing again on the same spot walks down the stack, and blocks too
// small on screen to hit with the ray are found by their projected boxes.
class ViewportPicker {
public:
  static constexpr float RAY_LENGTH = 100000.0f;
  static constexpr int STACKED_RAYS = 16;
  static constexpr uint32_t PICK_MASK = 1u | 16u;  // blocks and ground, component pick bodies
  static constexpr double CYCLE_DISTANCE_PX = 6.0;
  static constexpr qint64 CYCLE_TIME_MS = 1500;
  static constexpr double ASSIST_SIDE_PX = 14.0;
  static constexpr double ASSIST_AREA_PX2 = 900.0;
  static constexpr double ASSIST_DEPTH_SLACK = 1.5;
  static constexpr double ASSIST_QUICK_MARGIN_PX = 6.0;
  static constexpr double FALLBACK_VIEW_HEIGHT = 900.0;

  struct Ray {
    engine::vec3 from{0.0f};
    engine::vec3 to{0.0f};
  };
  // What a ray query gives: the node hit (a collider, or a block the assist
  // found) and the world point; empty when nothing was hit.
  struct Hit {
    QPointer<engine::Node> collider;
    engine::vec3 position{0.0f};
    explicit operator bool() const { return !collider.isNull(); }
  };
  using BlockList = QList<QPointer<engine::MeshNode>>;

  // The ray from the camera through a point of the 3D view (view pixels).
  static Ray ray_through(const engine::Camera3D& camera, const QPointF& view_point);
  // Up to 16 hits along the ray, each query passing over the bodies already
  // hit: blocks front to back, ending at a component pick body; a body that
  // is no block stands in it only alone.
  QList<Hit> cast_stack(engine::PhysicsWorld& world, const Ray& ray);
  // The smallest on-screen block whose projected box holds the press, no
  // farther than 1.5 m behind the stack's front block; empty when none or
  // when the front hit is no block.
  static Hit small_block_assist(const engine::Camera3D& camera, const BlockList& blocks, const QPointF& view_point,
                                const Ray& ray, const QList<Hit>& stack);
  // The hit for a press: the assist's block, else the stack's hit at the
  // cycling position (a press close to the last one, soon after it, over the
  // same stack gives the next hit behind).
  Hit pick(engine::PhysicsWorld& world, const engine::Camera3D& camera, const BlockList& blocks, const Ray& ray,
           const QPointF& view_point, const QPointF& window_point, qint64 now_ms);

  // Ray queries made since the counter was last reset.
  int queries = 0;

  // The memory of the last pick.
  QList<Hit> stack;
  QList<const engine::CollisionObject*> identities;
  int index = 0;
  QPointF point{-99999.0, -99999.0};
  qint64 time_ms = 0;

private:
  void _forget_stack();
};
