#include "engine/physics/static_aware_broadphase.h"

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <algorithm>
#include <new>
#include <utility>

namespace engine {

namespace {

// Below this many gathered proxies they go into the tree one by one; from it
// on they are built into a subtree of their own.
constexpr size_t BUILD_FROM = 64;

// The stage lists of the tree broadphase: the same doubly linked lists its
// own insertion, removal and staging keep.
void list_append(btDbvtProxy* item, btDbvtProxy*& list) {
  item->links[0] = nullptr;
  item->links[1] = list;
  if (list) list->links[0] = item;
  list = item;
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

// A node made the way the tree makes its own, so that the tree frees it.
btDbvtNode* new_node(const btDbvtVolume& volume, void* data) {
  auto* n = new (btAlignedAlloc(sizeof(btDbvtNode), 16)) btDbvtNode();
  n->volume = volume;
  n->parent = nullptr;
  n->childs[0] = nullptr;
  n->childs[1] = nullptr;
  n->data = data;
  return n;
}

btDbvtNode* join(btDbvtNode* a, btDbvtNode* b) {
  btDbvtNode* n = new_node(btDbvtVolume(), nullptr);
  Merge(a->volume, b->volume, n->volume);
  n->childs[0] = a;
  n->childs[1] = b;
  a->parent = n;
  b->parent = n;
  return n;
}

// A leaf with its box centre read once: the median splits compare centres
// many times over.
struct Leaf {
  float centre[3];
  btDbvtNode* node;
};

// A balanced subtree over leaves[begin, end): halves at the median centre along
// the axis the centres spread most, so coinciding boxes split evenly too.
btDbvtNode* build_subtree(std::vector<Leaf>& leaves, size_t begin, size_t end) {
  if (end - begin == 1) return leaves[begin].node;
  const float* first = leaves[begin].centre;
  btVector3 lo(first[0], first[1], first[2]), hi = lo;
  for (size_t i = begin + 1; i < end; ++i) {
    const float* c = leaves[i].centre;
    const btVector3 v(c[0], c[1], c[2]);
    lo.setMin(v);
    hi.setMax(v);
  }
  const int axis = (hi - lo).maxAxis();
  const size_t mid = begin + (end - begin) / 2;
  std::nth_element(leaves.begin() + std::ptrdiff_t(begin), leaves.begin() + std::ptrdiff_t(mid),
                   leaves.begin() + std::ptrdiff_t(end),
                   [axis](const Leaf& a, const Leaf& b) { return a.centre[axis] < b.centre[axis]; });
  return join(build_subtree(leaves, begin, mid), build_subtree(leaves, mid, end));
}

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

void StaticAwareBroadphase::_settle_pending() {
  std::vector<btDbvtProxy*> pending;
  pending.swap(_pending);
  btDbvt& fixed = m_sets[FIXED_SET];
  if (pending.size() < BUILD_FROM) {
    for (btDbvtProxy* p : pending) p->leaf = fixed.insert(box_of(p), p);
  } else {
    // Inserted one by one, coinciding boxes would chain; a subtree built at
    // once stays balanced and costs a sort, and it joins the tree under a new root.
    std::vector<Leaf> leaves(pending.size());
    for (size_t i = 0; i < pending.size(); ++i) {
      btDbvtNode* n = new_node(box_of(pending[i]), pending[i]);
      const btVector3 c = n->volume.Center();
      leaves[i] = Leaf{{c.x(), c.y(), c.z()}, n};
      pending[i]->leaf = n;
    }
    btDbvtNode* sub = build_subtree(leaves, 0, leaves.size());
    fixed.m_root = fixed.m_root ? join(fixed.m_root, sub) : sub;
    fixed.m_leaves += int(leaves.size());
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
