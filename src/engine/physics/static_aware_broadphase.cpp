#include "engine/physics/static_aware_broadphase.h"

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <new>
#include <utility>

namespace engine {

namespace {

// Below this many gathered proxies they go into the tree one by one; from it
// on the fixed tree is rebuilt, which costs a walk of all its leaves.
constexpr size_t REBUILD_FROM = 64;
// Leaves per group that the rebuild joins bottom-up (its cost grows with the cube).
constexpr int BOTTOM_UP_GROUP = 16;

// The stage lists of the tree broadphase: the same doubly linked lists its
// own insertion, removal and staging keep.
void list_append(btDbvtProxy* item, btDbvtProxy*& list) {
  item->links[0] = nullptr;
  item->links[1] = list;
  if (list) list->links[0] = item;
  list = item;
}

unsigned reverse_bits(unsigned v) {
  v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
  v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
  v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
  v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
  return (v >> 16) | (v << 16);
}

// Pairs of a fixed proxy with the moving ones it overlaps.
struct FixedProxyCollider : btDbvt::ICollide {
  FixedProxyCollider(btDbvtBroadphase* bp, btDbvtProxy* p) : broadphase(bp), proxy(p) {}
  using btDbvt::ICollide::Process;
  void Process(const btDbvtNode* leaf) override {
    btDbvtProxy* a = proxy;
    btDbvtProxy* b = static_cast<btDbvtProxy*>(leaf->data);
    if (a->m_uniqueId > b->m_uniqueId) std::swap(a, b);
    broadphase->m_paircache->addOverlappingPair(a, b);
    ++broadphase->m_newpairs;
  }
  btDbvtBroadphase* broadphase;
  btDbvtProxy* proxy;
};

btDbvtVolume box_of(const btDbvtProxy* p) { return btDbvtVolume::FromMM(p->m_aabbMin, p->m_aabbMax); }

}  // namespace

btBroadphaseProxy* StaticAwareBroadphase::createProxy(const btVector3& aabb_min, const btVector3& aabb_max,
                                                      int shape_type, void* user, int group, int mask,
                                                      btDispatcher* dispatcher) {
  const auto* object = static_cast<const btCollisionObject*>(user);
  if (!object || !object->isStaticObject()) {
    settle();
    return btDbvtBroadphase::createProxy(aabb_min, aabb_max, shape_type, user, group, mask, dispatcher);
  }
  void* memory = btAlignedAlloc(sizeof(btDbvtProxy), 16);
  auto* proxy = new (memory) btDbvtProxy(aabb_min, aabb_max, user, group, mask);
  proxy->stage = STAGECOUNT;
  proxy->m_uniqueId = ++m_gid;
  proxy->leaf = nullptr;
  list_append(proxy, m_stageRoots[STAGECOUNT]);
  _pending.push_back(proxy);
  return proxy;
}

void StaticAwareBroadphase::_insert_fixed(btDbvtProxy* proxy) {
  if (m_deferedcollide) return;
  FixedProxyCollider collider(this, proxy);
  m_sets[DYNAMIC_SET].collideTV(m_sets[DYNAMIC_SET].m_root, box_of(proxy), collider);
}

void StaticAwareBroadphase::settle() {
  if (_pending.empty()) return;
  std::vector<btDbvtProxy*> pending;
  pending.swap(_pending);
  btDbvt& fixed = m_sets[FIXED_SET];
  if (pending.size() < REBUILD_FROM) {
    for (btDbvtProxy* p : pending) p->leaf = fixed.insert(box_of(p), p);
  } else {
    // Leaves first on distinct points spread like a balanced tree's keys (each
    // insertion stays short), then their real boxes, then one top-down
    // rebuild, which halves a group of coinciding boxes instead of chaining it.
    for (size_t i = 0; i < pending.size(); ++i) {
      const btScalar x = btScalar(reverse_bits(unsigned(i)) >> 8);
      pending[i]->leaf = fixed.insert(btDbvtVolume::FromCE(btVector3(x, 0, 0), btVector3(0.5, 0.5, 0.5)), pending[i]);
    }
    for (btDbvtProxy* p : pending) p->leaf->volume = box_of(p);
    fixed.optimizeTopDown(BOTTOM_UP_GROUP);
  }
  for (btDbvtProxy* p : pending) _insert_fixed(p);
}

void StaticAwareBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  settle();
  btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

void StaticAwareBroadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& aabb_min,
                                    const btVector3& aabb_max, btDispatcher* dispatcher) {
  settle();
  auto* proxy = static_cast<btDbvtProxy*>(absproxy);
  if (proxy->stage == STAGECOUNT) {
    const btDbvtVolume& held = proxy->leaf->volume;
    const btDbvtVolume box = btDbvtVolume::FromMM(aabb_min, aabb_max);
    if (held.Mins() == box.Mins() && held.Maxs() == box.Maxs()) return;
  }
  btDbvtBroadphase::setAabb(absproxy, aabb_min, aabb_max, dispatcher);
}

void StaticAwareBroadphase::rayTest(const btVector3& from, const btVector3& to, btBroadphaseRayCallback& callback,
                                    const btVector3& aabb_min, const btVector3& aabb_max) {
  settle();
  btDbvtBroadphase::rayTest(from, to, callback, aabb_min, aabb_max);
}

void StaticAwareBroadphase::aabbTest(const btVector3& aabb_min, const btVector3& aabb_max,
                                     btBroadphaseAabbCallback& callback) {
  settle();
  btDbvtBroadphase::aabbTest(aabb_min, aabb_max, callback);
}

void StaticAwareBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
  settle();
  btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
}

void StaticAwareBroadphase::getBroadphaseAabb(btVector3& aabb_min, btVector3& aabb_max) const {
  const_cast<StaticAwareBroadphase*>(this)->settle();
  btDbvtBroadphase::getBroadphaseAabb(aabb_min, aabb_max);
}

}  // namespace engine
