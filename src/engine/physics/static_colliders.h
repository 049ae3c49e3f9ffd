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
// They live in blocks of slots that never move: an allocation of its own
// would cost every collider the allocator's header and padding.
class StaticColliders {
public:
  StaticColliders() = default;
  StaticColliders(const StaticColliders&) = delete;
  StaticColliders& operator=(const StaticColliders&) = delete;
  ~StaticColliders();

  int add(Node3D* owner);
  void remove(int id);
  StaticCollider* at(int id) const {
    return reinterpret_cast<StaticCollider*>(&_chunks[size_t(id) / CHUNK][size_t(id) % CHUNK]);
  }
  // Queued to (re)enter the Bullet world at the next flush.
  void queue(int id);
  // Takes the queue, in the order the colliders were queued.
  std::vector<int> take_queue();
  template <class F> void for_each(F&& f) const {
    for (size_t id = 0; id < _live.size(); ++id)
      if (_live[id]) f(*at(int(id)));
  }

private:
  static constexpr size_t CHUNK = 256;
  struct alignas(StaticCollider) Slot {
    unsigned char bytes[sizeof(StaticCollider)];
  };
  std::vector<std::unique_ptr<Slot[]>> _chunks;
  std::vector<bool> _live;
  std::vector<int> _free;
  std::vector<int> _queue;
};

}  // namespace engine
