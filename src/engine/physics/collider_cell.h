#pragma once

#include "engine/physics/static_colliders.h"

#include <BulletCollision/CollisionShapes/btCompoundShape.h>

#include <vector>

namespace engine {

// Unmoving held colliders of one filter near one another, as the children of
// one compound Bullet object: a world of blocks then costs Bullet one object,
// proxy and tree leaf a cell rather than a block. Child i stands for members[i].
struct ColliderCell {
  ColliderCell() {
    bt.setCollisionShape(&compound);
    bt.setUserPointer(this);
    bt.setUserIndex(TAG);
    bt.setCollisionFlags(bt.getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    // Never simulated: the step need not refresh its box, and it stays in the
    // broadphase's fixed set.
    bt.setActivationState(ISLAND_SLEEPING);
  }
  ColliderCell(const ColliderCell&) = delete;
  ColliderCell& operator=(const ColliderCell&) = delete;

  btCollisionObject bt;
  btCompoundShape compound{true, 0};
  std::vector<StaticCollider*> members;
  ColliderCellKey key;
  bool in_world = false;
  // Queued for the next flush; its box must be fitted again (a child left or moved).
  bool dirty = false;
  bool refit = false;

  BT_DECLARE_ALIGNED_ALLOCATOR();

  static constexpr int TAG = 0x5355;
};

}  // namespace engine
