#pragma once

#include "engine/physics/shape.h"
#include "engine/scene/mesh_node.h"

#include <cstdint>
#include <memory>

namespace engine {

class PhysicsWorld;

// A mesh node that is solid by itself: one shape at its origin, scaled with
// the node, that never moves by physics. The physics world holds its collider
// (no body node of its own, so a world of unmoving blocks costs one node a
// block); the node pushes its pose, shape and filter there, and hits on it
// (rays, slides, area overlaps) name this node. Layer and mask follow the
// bodies' rule (see CollisionObject).
class SolidMeshNode : public MeshNode {
  Q_OBJECT
public:
  explicit SolidMeshNode(const QString& name = QStringLiteral("MeshInstance3D"));
  ~SolidMeshNode() override;

  const Shape& collision_shape() const;
  void set_collision_shape(const Shape& shape);
  uint32_t collision_layer() const { return _layer; }
  void set_collision_layer(uint32_t layer);
  uint32_t collision_mask() const { return _mask; }
  void set_collision_mask(uint32_t mask);
  // Pointer picking through rays that ask for pickable objects only.
  bool is_ray_pickable() const { return _pickable; }
  void set_ray_pickable(bool on);

  // The world holding the collider (null outside the tree).
  PhysicsWorld* physics_world() const { return _world; }

protected:
  void enter_tree() override;
  void exit_tree() override;
  void on_global_transform_changed() override;

private:
  friend class PhysicsWorld;
  void _push_filter();
  void _leave();
  // The world is going and has dropped the collider.
  void _world_gone() {
    _world = nullptr;
    _collider = -1;
  }

  // Shared with the blocks of the same plain shape (null: none yet).
  std::shared_ptr<const Shape> _shape;
  PhysicsWorld* _world = nullptr;
  int _collider = -1;
  uint32_t _layer = 1;
  uint32_t _mask = 1;
  bool _pickable = true;
};

}  // namespace engine
