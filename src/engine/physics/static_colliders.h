#pragma once

#include "engine/math/math.h"

#include <btBulletCollisionCommon.h>

#include <memory>
#include <vector>

namespace engine {

class Node3D;
class Shape;

// One collider the physics world holds for a node that is no body (a solid
// mesh node): the node pushes its pose, shape and filter; a hit names the node.
struct StaticCollider {
  btCollisionObject bt;
  std::shared_ptr<btCollisionShape> shape;
  Node3D* owner = nullptr;
  vec3 built_scale{0.0f};
  uint32_t layer = 0;
  uint32_t mask = 0;
  int pending = -1;
  bool pickable = true;
  bool in_world = false;

  BT_DECLARE_ALIGNED_ALLOCATOR();

  // The collider a Bullet object belongs to, or null for a body's.
  static StaticCollider* from_bullet(const btCollisionObject* o);
  // Marks a Bullet object as held for a node (its user index tells it from a body's).
  static constexpr int TAG = 0x5354;
};

// The world's held colliders by id; ids of removed ones are handed out again.
class StaticColliders {
public:
  int add(Node3D* owner);
  void remove(int id);
  StaticCollider* at(int id) const { return _slots[size_t(id)].get(); }
  // Queued to (re)enter the Bullet world at the next flush.
  void queue(int id);
  // Takes the queue, in the order the colliders were queued.
  std::vector<int> take_queue();
  template <class F> void for_each(F&& f) const {
    for (const auto& s : _slots)
      if (s) f(*s);
  }

private:
  std::vector<std::unique_ptr<StaticCollider>> _slots;
  std::vector<int> _free;
  std::vector<int> _queue;
};

}  // namespace engine
