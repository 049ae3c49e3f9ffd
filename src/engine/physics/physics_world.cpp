/*
 * Runs a Bullet world for a scene: objects queue their changes, flush applies them to Bullet, step
 * simulates and writes poses back to the nodes, and ray queries read the same Bullet state. Both
 * step and intersect_ray flush first, so queued changes are in place before Bullet is used.
 * Objects keep their own indexes into the object list and the two queues. An object can leave
 * while a queue is being walked, so its entry becomes null and the walker drops the holes at the
 * end. Built shapes are shared through a cache of weak pointers.
 */
#include "engine/physics/physics_world.h"

#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/area.h"
#include "engine/physics/bullet_allocator.h"
#include "engine/physics/bullet_util.h"
#include "engine/physics/collision_object.h"
#include "engine/physics/damped_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/shape.h"
#include "engine/physics/solid_mesh_node.h"
#include "engine/physics/static_aware_broadphase.h"
#include "engine/physics/static_colliders.h"
#include "engine/scene/world3d.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

namespace engine {

using bullet::from_bt;
using bullet::to_bt;

namespace {

constexpr int FLAG_ROUGH = 1;
constexpr int FLAG_ABSORBENT = 2;

// Surface combine rules (see PhysicsMaterial). Objects that are not ours keep Bullet's products.
btScalar combine_friction(const btCollisionObject* a, const btCollisionObject* b) {
  if (!a->getUserPointer() || !b->getUserPointer()) return a->getFriction() * b->getFriction();
  const bool ra = a->getUserIndex2() & FLAG_ROUGH;
  const bool rb = b->getUserIndex2() & FLAG_ROUGH;
  const btScalar fa = a->getFriction(), fb = b->getFriction();
  if (ra && !rb) return fa;
  if (rb && !ra) return fb;
  return ra ? std::max(fa, fb) : std::min(fa, fb);
}

// A bounce of 0.75 against an absorbent 0.5 gives 0.25; 0.25 against the same surface sums to
// -0.25 and is clamped to 0.
btScalar combine_bounce(const btCollisionObject* a, const btCollisionObject* b) {
  if (!a->getUserPointer() || !b->getUserPointer()) return a->getRestitution() * b->getRestitution();
  const btScalar ba = (a->getUserIndex2() & FLAG_ABSORBENT) ? -a->getRestitution() : a->getRestitution();
  const btScalar bb = (b->getUserIndex2() & FLAG_ABSORBENT) ? -b->getRestitution() : b->getRestitution();
  return std::clamp<btScalar>(ba + bb, 0, 1);
}

// Contact pairs: either mask holds the other's layer. Areas find their overlaps
// by queries, and two unmoving objects never need a pair.
struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    // The flags are joined with OR because one area in the pair is enough to drop it.
    if ((a->getCollisionFlags() | b->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;
    if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return false;
    return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 ||
           (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) != 0;
  }
};

bool is_area_object(const btCollisionObject* o) {
  return (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

// Shapes of held colliders are shared with static bodies' (nothing changes a built shape).
constexpr int STATIC_SHAPE_GROUP = 0;

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  RayCallback(const RayQuery& q) : ClosestRayResultCallback(to_bt(q.from), to_bt(q.to)), query(q) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    // Held colliders have no CollisionObject behind them, so they are judged by their filter alone
    // and before the lookup below. The exclude list holds CollisionObjects and does not apply to
    // them.
    if (const HeldFilter* f = held_filter(co)) {
      return (f->layer & query.collision_mask) != 0 && query.collide_with_bodies && (f->pickable || !query.pickable_only);
    }
    const CollisionObject* o = CollisionObject::from_bullet(co);
    if (!o || (o->collision_layer() & query.collision_mask) == 0) return false;
    if (is_area_object(co) ? !query.collide_with_areas : !query.collide_with_bodies) return false;
    if (query.pickable_only && !o->is_ray_pickable()) return false;
    return std::find(query.exclude.begin(), query.exclude.end(), o) == query.exclude.end();
  }
  // Bullet reports a hit only when it is no farther than the closest so far, so the last part
  // stored belongs to the hit that is finally kept.
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
    // A held cell's child index: which block of the cell was hit.
    part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestRayResultCallback::addSingleResult(r, normal_in_world);
  }
  // Held by reference: the query must outlive the callback.
  const RayQuery& query;
  int part = -1;
};

struct AreaCallback : btCollisionWorld::ContactResultCallback {
  AreaCallback(Area* a, std::vector<Node*>& out) : area(a), found(out) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (const HeldFilter* f = held_filter(co)) {
      return CollisionObject::layers_touch(area->collision_layer(), area->collision_mask(), f->layer, f->mask);
    }
    CollisionObject* o = CollisionObject::from_bullet(co);
    // The area's own Bullet object is also in the world, so it has to be skipped here.
    if (!o || o == area || !area->collides_with(o)) return false;
    if (auto* other = qobject_cast<Area*>(o)) return other->is_monitorable();
    return true;
  }
  // The area may be on either side of the contact, so both sides are resolved and the one that is
  // not the area is taken. A pair can report several contact points, hence the search before
  // adding.
  btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    Node* a = CollisionObject::hit_node(w0->getCollisionObject(), index0);
    Node* b = CollisionObject::hit_node(w1->getCollisionObject(), index1);
    Node* other = a == area ? b : a;
    if (other && std::find(found.begin(), found.end(), other) == found.end()) found.push_back(other);
    return 0;
  }
  Area* area;
  std::vector<Node*>& found;
};

// A shape and the scale it is built at, compared by their bits.
struct ShapeKey {
  std::array<uint32_t, 10> bits{};
  const void* mesh = nullptr;
  bool operator==(const ShapeKey& o) const { return bits == o.bits && mesh == o.mesh; }
};

// Floats are compared by bits, so scales that differ only in the last digit get separate shapes.
// Parameters a shape type does not use still count in the key.
ShapeKey shape_key(const Shape& shape, const vec3& scale, int group) {
  const float f[9] = {shape.size().x, shape.size().y, shape.size().z, shape.radius(), shape.height(),
                      shape.margin(),  scale.x,        scale.y,        scale.z};
  ShapeKey k;
  // The type sits in the low 16 bits and the group above it: type 3 in group 1 gives 0x10003.
  k.bits[0] = uint32_t(shape.type()) | uint32_t(group) << 16;
  std::memcpy(&k.bits[1], f, sizeof f);
  // The address stands for the borrowed vertex data. A live cached shape keeps that data alive
  // through its deleter, so the address cannot be reused while the entry can still be locked.
  k.mesh = shape.bullet_keepalive().get();
  return k;
}

struct ShapeKeyHash {
  size_t operator()(const ShapeKey& k) const {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t b : k.bits) h = (h ^ b) * 1099511628211ull;
    return size_t((h ^ uint64_t(reinterpret_cast<uintptr_t>(k.mesh))) * 1099511628211ull);
  }
};

// Asks for an object's memory ahead of its use (for writing).
void prefetch(const void* p, size_t size) {
  const char* c = static_cast<const char*>(p);
  for (size_t off = 0; off < size; off += 64) __builtin_prefetch(c + off, 1);
}

// How many bodies ahead the write-back asks for the memory it will touch.
constexpr size_t PREFETCH_AHEAD = 4;

}  // namespace

// Member order matters: the world takes the addresses of the dispatcher, broadphase, solver and
// configuration, so they are declared before it and destroyed after it.
struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  StaticAwareBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  DampedDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  PairFilter filter;
  // Weak pointers let a shape die with its last user; the expired entry stays until a sweep or
  // until the same key is built again.
  std::unordered_map<ShapeKey, std::weak_ptr<btCollisionShape>, ShapeKeyHash> shared_shapes;
  // Cache size at which _shared_shape next sweeps out expired entries.
  size_t sweep_shapes_at = 1024;
  std::vector<Node*> overlaps;
  // After the world: it takes its objects out before the world goes.
  StaticColliders statics{world};
};

PhysicsWorld::PhysicsWorld(Node* owner) : QObject(owner), _impl(std::make_unique<Impl>()) {
  // The combine callbacks are Bullet globals, shared by all worlds, so the static initialiser sets
  // them once per process.
  static const bool installed = [] {
    (void)bullet_allocator_installed();
    gCalculateCombinedFrictionCallback = &combine_friction;
    gCalculateCombinedRestitutionCallback = &combine_bounce;
    return true;
  }();
  (void)installed;
  _impl->world.getPairCache()->setOverlapFilterCallback(&_impl->filter);
  _impl->world.setGravity(to_bt(_gravity));
  // Thousands of static blocks: their boxes are refreshed only when they move.
  _impl->world.setForceUpdateAllAabbs(false);
}

PhysicsWorld::~PhysicsWorld() {
  // Walked as a copy, because _unregister reorders and shrinks _objects.
  const auto objects = _objects;
  for (CollisionObject* o : objects) o->_remove_from_world();
  // The cast relies on _add_static, which takes only SolidMeshNode owners.
  _impl->statics.for_each([](StaticCollider& c) { static_cast<SolidMeshNode*>(c.owner)->_world_gone(); });
}

PhysicsWorld* PhysicsWorld::attach(Node* owner) {
  if (!owner) return nullptr;
  if (PhysicsWorld* w = owned_by(owner)) return w;
  return new PhysicsWorld(owner);
}

PhysicsWorld* PhysicsWorld::owned_by(const Node* owner) {
  return owner ? owner->findChild<PhysicsWorld*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// The nearest ancestor wins, the node itself included. The tree is consulted only after that walk,
// so a World3D or an owned world further up is found without it.
PhysicsWorld* PhysicsWorld::find(const Node* node) {
  if (!node) return nullptr;
  for (const Node* n = node; n; n = n->parent_node()) {
    if (PhysicsWorld* w = owned_by(n)) return w;
    // A World3D is a world of its own for physics too.
    if (auto* w3 = qobject_cast<const World3D*>(n)) return attach(const_cast<World3D*>(w3));
  }
  if (!node->tree()) return nullptr;
  return attach(node->tree()->root());
}

Node* PhysicsWorld::owner() const { return qobject_cast<Node*>(parent()); }

btDiscreteDynamicsWorld* PhysicsWorld::bullet_world() const { return &_impl->world; }

// Bodies are woken because a sleeping one would otherwise stay at rest under the new gravity.
void PhysicsWorld::set_gravity(const vec3& g) {
  _gravity = g;
  _impl->world.setGravity(to_bt(g));
  for (CollisionObject* o : _objects) {
    if (auto* b = qobject_cast<RigidBody*>(o)) {
      b->_apply_gravity();
      b->wake_up();
    }
  }
}

void PhysicsWorld::_connect_tree(SceneTree* tree) {
  if (!tree || _tree == tree) return;
  // The old tree is dropped first, or the world would be stepped by both.
  if (_tree) disconnect(_tree, nullptr, this, nullptr);
  _tree = tree;
  connect(tree, &SceneTree::physics_step, this, &PhysicsWorld::_on_tree_step);
}

void PhysicsWorld::_on_tree_step(double delta) {
  Node* o = owner();
  if (o && (!o->is_inside_tree() || !o->can_process())) return;
  step(delta);
}

void PhysicsWorld::_register(CollisionObject* o) {
  _connect_tree(o->tree());
  // A slot of 0 or more means the object is already listed, so registering it again adds no second
  // entry.
  if (o->_world_slot < 0) {
    o->_world_slot = int(_objects.size());
    _objects.push_back(o);
  }
  if (auto* a = qobject_cast<Area*>(o)) _areas.push_back(a);
}

// The casts below recognise a RigidBody or Area only while that part of the object still exists,
// so a destructor has to get here before the base destructor runs.
void PhysicsWorld::_unregister(CollisionObject* o) {
  if (o->_in_bt_world) {
    _impl->world.removeCollisionObject(o->_bt.get());
    o->_in_bt_world = false;
  }
  if (o->_world_slot >= 0) {
    // The last object fills the gap: removing B from [A, B, C] leaves [A, C] with C's slot set to
    // 1. The removed object's slot is reset last, which also covers it being the last one itself.
    CollisionObject* last = _objects.back();
    _objects[size_t(o->_world_slot)] = last;
    last->_world_slot = o->_world_slot;
    _objects.pop_back();
    o->_world_slot = -1;
  }
  // Queue entries are nulled, not erased, because flush may be walking the list and other objects
  // hold indexes into it.
  if (o->_pending_slot >= 0) _pending[size_t(o->_pending_slot)] = nullptr;
  if (o->_filter_slot >= 0) _filter_pending[size_t(o->_filter_slot)] = nullptr;
  o->_pending_slot = o->_filter_slot = -1;
  if (auto* b = qobject_cast<RigidBody*>(o)) {
    // The write-back may be running: leave a hole rather than shifting.
    std::replace(_moved.begin(), _moved.end(), b, static_cast<RigidBody*>(nullptr));
  }
  if (auto* a = qobject_cast<Area*>(o)) std::replace(_areas.begin(), _areas.end(), a, static_cast<Area*>(nullptr));
}

void PhysicsWorld::_queue_rebuild(CollisionObject* o) {
  // Several changes before the next flush share one entry and so cost one rebuild.
  if (o->_pending_slot >= 0) return;
  o->_pending_slot = int(_pending.size());
  _pending.push_back(o);
}

void PhysicsWorld::_queue_filter(CollisionObject* o) {
  if (o->_filter_slot >= 0) return;
  o->_filter_slot = int(_filter_pending.size());
  _filter_pending.push_back(o);
}

std::shared_ptr<btCollisionShape> PhysicsWorld::_shared_shape(const Shape& shape, const vec3& scale, int group) {
  auto& cache = _impl->shared_shapes;
  const ShapeKey key = shape_key(shape, scale, group);
  // Creates an empty entry when the key is new. The reference stays valid until that entry is
  // erased, which the failure path below does.
  std::weak_ptr<btCollisionShape>& slot = cache[key];
  if (std::shared_ptr<btCollisionShape> held = slot.lock()) return held;
  btCollisionShape* made = shape.create_bullet_shape(scale);
  if (!made) {
    cache.erase(key);
    return nullptr;
  }
  // The shape outlives nothing it borrows (hull and mesh vertex data).
  std::shared_ptr<btCollisionShape> out(made, [keep = shape.bullet_keepalive()](btCollisionShape* p) { delete p; });
  slot = out;
  // Sweeping only once the cache has doubled spreads the cost over many insertions: 600 entries
  // left after a sweep set the next one at 1200, 100 left set it at 1024. The new entry survives,
  // as out still holds its shape.
  if (cache.size() >= _impl->sweep_shapes_at) {
    for (auto it = cache.begin(); it != cache.end();) it = it->second.expired() ? cache.erase(it) : std::next(it);
    _impl->sweep_shapes_at = std::max<size_t>(1024, cache.size() * 2);
  }
  return out;
}

void PhysicsWorld::flush() {
  // Walked by index: a rebuild may queue more, and an object that leaves
  // clears its own entry.
  for (size_t i = 0; i < _pending.size(); ++i) {
    CollisionObject* o = _pending[i];
    if (!o) continue;
    // Entry and slot are cleared before the rebuild, so an object that queues itself again during
    // it is appended and handled later in this same loop.
    _pending[i] = nullptr;
    o->_pending_slot = -1;
    if (o->_world == this && o->_rebuild_pending) o->_rebuild();
  }
  _pending.clear();
  for (size_t i = 0; i < _filter_pending.size(); ++i) {
    CollisionObject* o = _filter_pending[i];
    if (!o) continue;
    _filter_pending[i] = nullptr;
    o->_filter_slot = -1;
    if (o->_world == this) o->_sync_filter();
  }
  _filter_pending.clear();
  _impl->statics.flush();
}

int PhysicsWorld::_add_static(SolidMeshNode* owner, const Shape& shape, const Transform3D& pose, uint32_t layer,
                              uint32_t mask, bool pickable) {
  // A world that holds only such colliders must still follow the tree's steps.
  _connect_tree(owner->tree());
  const int id = _impl->statics.add(owner, HeldFilter{layer, mask, pickable});
  // Passing true forces the first build, whatever scale the new collider starts with.
  _place_static(id, shape, pose, true);
  return id;
}

void PhysicsWorld::_place_static(int id, const Shape& shape, const Transform3D& pose, bool new_shape) {
  // The sign is dropped, so mirrored and plain poses of equal size use the same shape.
  const vec3 scale = glm::abs(basis_scale(pose.basis));
  // The tolerance keeps rounding noise in a recomputed pose from causing a rebuild; a plain move
  // keeps the built shape.
  if (new_shape || !is_equal_approx(scale, _impl->statics.at(id)->built_scale, 1e-6f)) {
    _impl->statics.reshape(id, _shared_shape(shape, scale, STATIC_SHAPE_GROUP), scale, to_bt(pose));
  } else {
    _impl->statics.move(id, to_bt(pose));
  }
}

void PhysicsWorld::_filter_static(int id, uint32_t layer, uint32_t mask, bool pickable) {
  _impl->statics.set_filter(id, HeldFilter{layer, mask, pickable});
}

void PhysicsWorld::_remove_static(int id) { _impl->statics.remove(id); }

void PhysicsWorld::step(double delta) {
  // The _stepping flag turns a step requested from within a step, area updates included, into a
  // no-op.
  if (delta <= 0.0 || _stepping) return;
  flush();
  _stepping = true;
  // With 0 substeps Bullet advances by exactly delta in one step, without splitting it into fixed
  // steps or interpolating.
  _impl->world.stepSimulation(btScalar(delta), 0);
  // The step touched the Bullet bodies, not the nodes: nearly all the
  // write-back's time is fetching each node and its shape children. Each
  // round asks for what the last one made reachable: the node, then its
  // motion state and child list, then the children themselves.
  const auto ahead = [this](size_t i) { return i < _moved.size() ? _moved[i] : nullptr; };
  for (size_t i = 0; i < _moved.size(); ++i) {
    // The body at index 12 is fetched at i = 0, its motion state and child list at i = 4, its
    // children at i = 8, and it is written at i = 12. Indexes past the end and holes give null and
    // are skipped.
    if (RigidBody* b = ahead(i + 3 * PREFETCH_AHEAD)) prefetch(b, sizeof(RigidBody));
    if (RigidBody* b = ahead(i + 2 * PREFETCH_AHEAD)) {
      prefetch(b->_motion.get(), 80);
      prefetch(b->children().data(), 8);
    }
    if (RigidBody* b = ahead(i + PREFETCH_AHEAD)) {
      for (Node* c : b->children()) prefetch(c, sizeof(Node3D));
    }
    if (RigidBody* b = _moved[i]) b->_pose_from_physics();
  }
  _moved.clear();
  // Runs after the write-back, so the nodes already have their new poses when areas receive their
  // overlaps.
  _update_areas();
  _stepping = false;
}

void PhysicsWorld::_update_areas() {
  if (_areas.empty()) return;
  for (size_t i = 0; i < _areas.size(); ++i) {
    Area* a = _areas[i];
    if (!a) continue;
    // One list for every area and step: the step allocates nothing for it.
    std::vector<Node*>& now = _impl->overlaps;
    now.clear();
    // An area that fails this test still gets a call below, with an empty list, instead of keeping
    // its last overlaps unexamined.
    if (a->is_monitoring() && a->_bt && a->_in_bt_world && a->_has_shapes()) {
      AreaCallback cb(a, now);
      _impl->world.contactTest(a->_bt.get(), cb);
    }
    a->_set_overlaps(now);
  }
  // Holes are removed only after the walk, so indexes stay valid while areas leave during it.
  _areas.erase(std::remove(_areas.begin(), _areas.end(), nullptr), _areas.end());
}

std::optional<RayHit> PhysicsWorld::intersect_ray(const RayQuery& query) {
  // Compares squared length, so segments shorter than 1e-9 return nothing; Bullet needs a
  // direction it can normalise.
  if (glm::dot(query.to - query.from, query.to - query.from) < 1e-18f) return std::nullopt;
  flush();
  RayCallback cb(query);
  _impl->world.rayTest(to_bt(query.from), to_bt(query.to), cb);
  if (!cb.hasHit()) return std::nullopt;
  RayHit hit;
  // Null for a held collider; hit.node then names what was hit.
  hit.collider = CollisionObject::from_bullet(cb.m_collisionObject);
  hit.node = CollisionObject::hit_node(cb.m_collisionObject, cb.part);
  hit.position = from_bt(cb.m_hitPointWorld);
  // A zero normal is passed on as it is, since normalising it would divide by zero.
  const btVector3 n = cb.m_hitNormalWorld.length2() > 0 ? cb.m_hitNormalWorld.normalized() : cb.m_hitNormalWorld;
  hit.normal = from_bt(n);
  if (!hit.node) return std::nullopt;
  return hit;
}

}  // namespace engine
