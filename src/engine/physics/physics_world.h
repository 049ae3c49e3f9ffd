#pragma once

#include "engine/math/math.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class btCollisionShape;
class btDiscreteDynamicsWorld;

namespace engine {

class Area;
class CollisionObject;
class Shape;
class Node;
class Node3D;
class RigidBody;
class SceneTree;
class SolidMeshNode;

struct RayQuery {
  vec3 from{0.0f};
  vec3 to{0.0f};
  // Objects whose layer is in the mask are hit.
  uint32_t collision_mask = 0xFFFFFFFFu;
  std::vector<const CollisionObject*> exclude;
  bool collide_with_bodies = true;
  bool collide_with_areas = false;
  // Skip objects that are not ray-pickable (pointer picking).
  bool pickable_only = false;
};

struct RayHit {
  // The body hit; null when the hit is on a collider the world holds for a
  // node (a solid mesh node).
  CollisionObject* collider = nullptr;
  // What was hit: the body, or the node a held collider stands for.
  Node* node = nullptr;
  vec3 position{0.0f};
  vec3 normal{0.0f};
};

// The physics of one 3D world: a Bullet discrete dynamics world.
//
// Ownership and lookup: a world belongs to a node (attach(node) makes it a
// QObject child of that node, so it dies with it). A body entering the tree
// uses the world of its nearest ancestor (itself included) that owns one or is
// a World3D (which gets one on first use, as it has its own render scene);
// when there is none, the world of the tree's root, also made on first use. So
// the game scene and the Studio's view each attach their own world to their
// root (or are World3D nodes), and anything else shares the tree's default world.
//
// Stepping: the world steps on SceneTree::physics_step (after the nodes'
// physics_process), only while its owner node can process (pause), and then
// writes the new poses of the moving bodies back to their nodes and updates
// its areas.
class PhysicsWorld : public QObject {
  Q_OBJECT
public:
  static constexpr float DEFAULT_GRAVITY = 9.8f;

  ~PhysicsWorld() override;

  // The world owned by this node, made when it has none.
  static PhysicsWorld* attach(Node* owner);
  // The world owned by exactly this node, or null.
  static PhysicsWorld* owned_by(const Node* owner);
  // The world a node inside the tree uses (see above); null outside a tree.
  static PhysicsWorld* find(const Node* node);

  Node* owner() const;

  vec3 gravity() const { return _gravity; }
  void set_gravity(const vec3& g);

  // One step of delta seconds (the tree calls it each physics frame).
  void step(double delta);

  // The nearest hit along the segment, or nothing. A ray that starts inside a
  // shape does not hit that shape.
  std::optional<RayHit> intersect_ray(const RayQuery& query);

  // Builds objects changed since the last step and refreshes their filters
  // (steps, queries and character motion start with it).
  void flush();

  // Bullet's world (tests and benchmarks).
  btDiscreteDynamicsWorld* bullet_world() const;

private:
  explicit PhysicsWorld(Node* owner);
  friend class CollisionObject;
  friend class RigidBody;
  friend class CharacterBody;
  friend class Area;
  friend class SolidMeshNode;

  void _connect_tree(SceneTree* tree);
  void _on_tree_step(double delta);
  void _register(CollisionObject* o);
  void _unregister(CollisionObject* o);
  void _queue_rebuild(CollisionObject* o);
  void _queue_filter(CollisionObject* o);
  void _body_moved(RigidBody* b) { _moved.push_back(b); }
  void _update_areas();
  // One Bullet shape for every object of this group (its kind) with this shape at
  // this scale; null for none.
  std::shared_ptr<btCollisionShape> _shared_shape(const Shape& shape, const vec3& scale, int group);

  // Colliders held for nodes that are no bodies (solid mesh nodes): the node
  // pushes its state, the world reads nothing from it.
  int _add_static(SolidMeshNode* owner, const Shape& shape, const Transform3D& pose, uint32_t layer, uint32_t mask,
                  bool pickable);
  // A new pose; a new shape, or a new scale, builds the collider again.
  void _place_static(int id, const Shape& shape, const Transform3D& pose, bool new_shape);
  void _filter_static(int id, uint32_t layer, uint32_t mask, bool pickable);
  void _remove_static(int id);

  struct Impl;
  std::unique_ptr<Impl> _impl;
  QPointer<SceneTree> _tree;
  vec3 _gravity{0.0f, -DEFAULT_GRAVITY, 0.0f};
  // Each object knows its place in these lists, and leaving the world clears
  // it: a set or guarded pointers would cost every block memory of its own.
  std::vector<CollisionObject*> _objects;
  std::vector<CollisionObject*> _pending;
  std::vector<CollisionObject*> _filter_pending;
  std::vector<RigidBody*> _moved;
  std::vector<Area*> _areas;
  bool _stepping = false;
};

}  // namespace engine
