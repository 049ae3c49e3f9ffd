#pragma once

#include "engine/physics/physics_material.h"
#include "engine/physics/shape.h"
#include "engine/scene/node3d.h"

#include <QPointer>
#include <cstdint>
#include <memory>
#include <vector>

class btCollisionObject;
class btCollisionShape;
class btTransform;
class btConvexShape;

namespace engine {

class CollisionShape;
class PhysicsWorld;

// Common base of StaticBody, RigidBody, CharacterBody and Area: a node with
// collision shapes (its direct CollisionShape children), a collision layer and
// mask, and a place in the PhysicsWorld found above it (see PhysicsWorld::find).
//
// Two objects collide when either one's mask contains the other's layer; a
// query hits an object when the query's mask contains the object's layer.
// Layer and mask 0 take an object out of every contact.
class CollisionObject : public Node3D {
  Q_OBJECT
public:
  ~CollisionObject() override;

  uint32_t collision_layer() const { return _layer; }
  void set_collision_layer(uint32_t layer);
  uint32_t collision_mask() const { return _mask; }
  void set_collision_mask(uint32_t mask);

  // Pointer picking through PhysicsWorld rays that ask for pickable objects only.
  bool is_ray_pickable() const { return _ray_pickable; }
  void set_ray_pickable(bool on) { _ray_pickable = on; }

  // Static and rigid bodies; see PhysicsMaterial for how two surfaces combine.
  const PhysicsMaterial& physics_material() const { return _material; }
  void set_physics_material(const PhysicsMaterial& m);

  // The world this object is in (null outside the tree).
  PhysicsWorld* physics_world() const;
  QList<CollisionShape*> shape_nodes() const;
  // A shape held by the object itself at its origin, before those of its
  // shape nodes: an object with one plain shape (a block) needs no node for it.
  const Shape& own_shape() const { return _own_shape; }
  void set_own_shape(const Shape& shape);

  // The object that a Bullet object belongs to (physics internals); null for a
  // collider the world holds for a node that is no body.
  static CollisionObject* from_bullet(const btCollisionObject* o);
  // What a Bullet object stands for in a hit: its body, or the node a held
  // collider is for (part: the child index a result gives for a held cell).
  static Node* hit_node(const btCollisionObject* o, int part = -1);
  // The layer and mask rule: whether an object of layer_a/mask_a may touch one of layer_b/mask_b.
  static bool layers_touch(uint32_t layer_a, uint32_t mask_a, uint32_t layer_b, uint32_t mask_b) {
    return (mask_a & layer_b) != 0 || (mask_b & layer_a) != 0;
  }
  // Whether this object and another may touch.
  bool collides_with(const CollisionObject* other) const {
    return layers_touch(_layer, _mask, other->_layer, other->_mask);
  }

protected:
  enum class Kind : uint8_t { Static, Rigid, Character, Area };
  CollisionObject(Kind kind, const QString& name);

  Kind kind() const { return _kind; }

  void enter_tree() override;
  void exit_tree() override;
  void on_global_transform_changed() override;

  // --- for subclasses
  // A new Bullet object for the shape (ownership passes to the base).
  virtual btCollisionObject* _create_bullet_object(btCollisionShape* shape) = 0;
  // After the shape changed, before the object goes back into the world.
  virtual void _configure_bullet_object() {}
  // Where the Bullet origin sits in the body's frame (rigid bodies: centre of mass).
  virtual vec3 _bullet_origin_offset() const { return vec3(0.0f); }
  // Moves the Bullet object to the node's pose (teleport).
  virtual void _push_pose();
  // The node's pose for a Bullet transform, the node's own scale kept.
  Transform3D _node_pose_from_bullet(const btTransform& t) const;
  btTransform _bullet_pose() const;
  // Sets the node's global pose without pushing it back to Bullet.
  void _set_pose_from_physics(const Transform3D& t);

  btCollisionObject* _bt_object() const { return _bt.get(); }
  btCollisionShape* _bt_root_shape() const { return _root_shape; }
  bool _has_shapes() const { return _built_first != nullptr; }
  // The first convex shape and its pose in the Bullet object's frame (character sweeps).
  btConvexShape* _first_convex_shape(btTransform* local) const;
  // Re-inserts the Bullet object so that flags, mass or filters take effect.
  void _reinsert();
  void _mark_filter_dirty();
  void _shapes_changed();
  // Leaves the world and drops the Bullet object (destructors of subclasses call it first).
  void _remove_from_world();

private:
  friend class PhysicsWorld;
  friend class CollisionShape;
  // Builds shapes and the Bullet object; called by the world before it steps or queries.
  void _rebuild();
  void _add_to_world();
  void _apply_material();
  void _sync_filter();

  // Ordered so that the many objects of a world of blocks pack without gaps.
  uint32_t _layer = 1;
  uint32_t _mask = 1;
  PhysicsMaterial _material;
  // Places in the world's lists of objects, of rebuilds and of filter syncs (-1: none).
  int _world_slot = -1;
  Shape _own_shape;
  // Cleared by the world when it goes (it takes every object out first).
  PhysicsWorld* _world = nullptr;
  std::unique_ptr<btCollisionObject> _bt;
  btCollisionShape* _root_shape = nullptr;
  // The shapes in use, in the order of the shape nodes; their poses in the
  // object are the compound's (a lone shape without one sits at the origin).
  std::unique_ptr<btCollisionShape> _compound;
  // The first apart: most objects have one shape, and a list would cost each
  // of them an allocation.
  std::shared_ptr<btCollisionShape> _built_first;
  std::unique_ptr<std::vector<std::shared_ptr<btCollisionShape>>> _built_more;
  size_t _built_count() const { return _built_first ? 1 + (_built_more ? _built_more->size() : 0) : 0; }
  btCollisionShape* _built_at(size_t i) const { return i == 0 ? _built_first.get() : (*_built_more)[i - 1].get(); }
  vec3 _built_scale{1.0f};
  int _pending_slot = -1;
  int _filter_slot = -1;
  Kind _kind;
  bool _ray_pickable = true;
  bool _in_bt_world = false;
  bool _rebuild_pending = false;
  bool _applying_physics = false;
};

}  // namespace engine
