#pragma once

#include "engine/math/math.h"

#include <btBulletCollisionCommon.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

class Node3D;
struct ColliderCell;

// Which queries and contacts a held collider takes part in.
struct HeldFilter {
  uint32_t layer = 0;
  uint32_t mask = 0;
  bool pickable = true;
  bool operator==(const HeldFilter&) const = default;
};

// Where a cell gathers colliders: one filter, one stretch of space.
struct ColliderCellKey {
  HeldFilter filter;
  int x = 0, y = 0, z = 0;
  bool operator==(const ColliderCellKey&) const = default;
};

// One collider the physics world holds for a node that is no body (a solid
// mesh node): the node pushes its pose, shape and filter; a hit names the node.
// It has no Bullet object of its own while it sits unmoved in a cell (see
// ColliderCell); one that moves after it was placed, or whose shape cannot
// share a cell, gets one.
struct StaticCollider {
  std::shared_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> alone;
  Node3D* owner = nullptr;
  vec3 built_scale{0.0f};
  HeldFilter filter;
  int cell = -1;
  int child = -1;
  int pending = -1;
  // Keeps an object of its own from the next placement on.
  bool keeps_alone = false;
  bool in_world = false;

  // Marks a Bullet object as a lone held collider (its user index tells it from a body's).
  static constexpr int TAG = 0x5354;
};

// The filter a held Bullet object (lone or cell) answers with; null for a body's object.
const HeldFilter* held_filter(const btCollisionObject* o);
// The node behind part `part` of a held Bullet object (the child index for a
// cell, as ray, sweep and contact results give it); null for a body's object.
Node3D* held_node(const btCollisionObject* o, int part);

// The world's held colliders by id; ids of removed ones are handed out again.
// They live in blocks of slots that never move: an allocation of its own
// would cost every collider the allocator's header and padding. Unmoving ones
// are gathered into cells; changes reach Bullet at the next flush.
class StaticColliders {
public:
  explicit StaticColliders(btCollisionWorld& world);
  StaticColliders(const StaticColliders&) = delete;
  StaticColliders& operator=(const StaticColliders&) = delete;
  ~StaticColliders();

  int add(Node3D* owner, const HeldFilter& filter);
  void remove(int id);
  StaticCollider* at(int id) const {
    return reinterpret_cast<StaticCollider*>(&_chunks[size_t(id) / CHUNK][size_t(id) % CHUNK]);
  }
  // A new shape (null: nothing to hold) at a new pose.
  void reshape(int id, std::shared_ptr<btCollisionShape> shape, const vec3& scale, const btTransform& pose);
  void move(int id, const btTransform& pose);
  void set_filter(int id, const HeldFilter& filter);
  // Puts what changed into the Bullet world, in the order it changed.
  void flush();

  template <class F> void for_each(F&& f) const {
    for (size_t id = 0; id < _live.size(); ++id)
      if (_live[id]) f(*at(int(id)));
  }

private:
  struct Pending {
    btTransform pose;
    int id;
  };
  struct CellKeyHash {
    size_t operator()(const ColliderCellKey& k) const;
  };

  // Where the collider stands now; null if it stands nowhere.
  bool _pose_of(const StaticCollider& c, btTransform& out) const;
  void _queue(int id, const btTransform& pose);
  // Out of its cell or of the world, keeping nothing of where it stood.
  void _detach(StaticCollider& c);
  void _place(int id, const btTransform& pose);
  int _open_cell(const ColliderCellKey& key);
  void _mark(int cell);

  static constexpr size_t CHUNK = 256;
  struct alignas(StaticCollider) Slot {
    unsigned char bytes[sizeof(StaticCollider)];
  };
  btCollisionWorld& _world;
  std::vector<std::unique_ptr<Slot[]>> _chunks;
  std::vector<bool> _live;
  std::vector<int> _free;
  std::vector<Pending> _queue_list;
  std::vector<std::unique_ptr<ColliderCell>> _cells;
  std::vector<int> _free_cells;
  std::vector<int> _dirty;
  std::unordered_map<ColliderCellKey, int, CellKeyHash> _open;
};

}  // namespace engine
