#pragma once

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <vector>

namespace engine {

// Bullet's dynamic tree broadphase, with unmoving objects put straight into its
// fixed set: the fixed set is only ever tested against moving objects, so
// thousands of anchored blocks piled on one spot cost nothing among themselves.
// Unmoving objects that arrive in a burst (a world being built) are gathered
// and built into one balanced subtree before the next use: inserted one by
// one, boxes that coincide make the tree a chain and every insertion walk all of it.
class StaticAwareBroadphase : public btDbvtBroadphase {
public:
  btBroadphaseProxy* createProxy(const btVector3& aabb_min, const btVector3& aabb_max, int shape_type,
                                 void* user, int group, int mask, btDispatcher* dispatcher) override;
  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  // The plain broadphase moves a fixed proxy to the moving set on any box
  // update, even one that changes nothing; an unchanged box stays fixed.
  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabb_min, const btVector3& aabb_max,
               btDispatcher* dispatcher) override;
  void rayTest(const btVector3& from, const btVector3& to, btBroadphaseRayCallback& callback,
               const btVector3& aabb_min, const btVector3& aabb_max) override;
  void aabbTest(const btVector3& aabb_min, const btVector3& aabb_max, btBroadphaseAabbCallback& callback) override;
  void calculateOverlappingPairs(btDispatcher* dispatcher) override;
  void getBroadphaseAabb(btVector3& aabb_min, btVector3& aabb_max) const override;

  // Puts gathered fixed proxies into the tree (every call above does it first).
  void settle() {
    if (!_pending.empty()) _settle_pending();
  }

private:
  void _settle_pending();
  void _insert_fixed(btDbvtProxy* proxy);

  std::vector<btDbvtProxy*> _pending;
};

}  // namespace engine
