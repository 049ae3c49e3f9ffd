#include "engine/physics/collision_object.h"

#include "engine/physics/bullet_util.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/static_colliders.h"

#include <btBulletDynamicsCommon.h>

namespace engine {

using bullet::from_bt;
using bullet::to_bt;

namespace {
// Bit flags kept in the Bullet object's second user index (read by the contact combine callbacks).
constexpr int FLAG_ROUGH = 1;
constexpr int FLAG_ABSORBENT = 2;

vec3 abs_scale(const mat3& b) { return glm::abs(basis_scale(b)); }
}  // namespace

CollisionObject::CollisionObject(Kind kind, const QString& name) : Node3D(name), _kind(kind) {}

CollisionObject::~CollisionObject() { _remove_from_world(); }

PhysicsWorld* CollisionObject::physics_world() const { return _world; }

CollisionObject* CollisionObject::from_bullet(const btCollisionObject* o) {
  return o && !held_filter(o) ? static_cast<CollisionObject*>(o->getUserPointer()) : nullptr;
}

Node* CollisionObject::hit_node(const btCollisionObject* o, int part) {
  if (held_filter(o)) return held_node(o, part);
  return from_bullet(o);
}

void CollisionObject::set_collision_layer(uint32_t layer) {
  if (_layer == layer) return;
  _layer = layer;
  _mark_filter_dirty();
}

void CollisionObject::set_collision_mask(uint32_t mask) {
  if (_mask == mask) return;
  _mask = mask;
  _mark_filter_dirty();
}

void CollisionObject::_mark_filter_dirty() {
  if (_world && _bt) _world->_queue_filter(this);
}

void CollisionObject::set_physics_material(const PhysicsMaterial& m) {
  _material = m;
  _apply_material();
}

void CollisionObject::_apply_material() {
  if (!_bt) return;
  _bt->setFriction(_material.friction);
  _bt->setRestitution(_material.bounce);
  _bt->setUserIndex2((_material.rough ? FLAG_ROUGH : 0) | (_material.absorbent ? FLAG_ABSORBENT : 0));
}

QList<CollisionShape*> CollisionObject::shape_nodes() const {
  QList<CollisionShape*> out;
  for (Node* c : children()) {
    if (auto* s = qobject_cast<CollisionShape*>(c)) out.append(s);
  }
  return out;
}

void CollisionObject::set_own_shape(const Shape& shape) {
  _own_shape = shape;
  _shapes_changed();
}

void CollisionObject::enter_tree() {
  Node3D::enter_tree();
  PhysicsWorld* w = PhysicsWorld::find(this);
  if (!w) return;
  _world = w;
  w->_register(this);
  _shapes_changed();
}

void CollisionObject::exit_tree() {
  _remove_from_world();
  Node3D::exit_tree();
}

void CollisionObject::_remove_from_world() {
  if (_world) _world->_unregister(this);
  _in_bt_world = false;
  _world = nullptr;
  _rebuild_pending = false;
  _bt.reset();
  _root_shape = nullptr;
  _built_first.reset();
  _built_more.reset();
  _compound.reset();
}

void CollisionObject::_shapes_changed() {
  if (!_world || _rebuild_pending) return;
  _rebuild_pending = true;
  _world->_queue_rebuild(this);
}

btTransform CollisionObject::_bullet_pose() const {
  btTransform t = to_bt(global_transform());
  const vec3 off = _bullet_origin_offset();
  if (off != vec3(0.0f)) t.setOrigin(t * to_bt(off));
  return t;
}

Transform3D CollisionObject::_node_pose_from_bullet(const btTransform& t) const {
  Transform3D pose = from_bt(t);
  const vec3 off = _bullet_origin_offset();
  if (off != vec3(0.0f)) pose.origin = from_bt(t * to_bt(-off));
  // A built body's scale is the one its shapes were built for (a new scale
  // rebuilds it), which spares the write-back a walk up to the global pose.
  const vec3 scale = _bt && !_rebuild_pending ? _built_scale : abs_scale(global_transform().basis);
  if (scale != vec3(1.0f)) pose.basis = basis_scaled(pose.basis, scale);
  return pose;
}

void CollisionObject::_set_pose_from_physics(const Transform3D& t) {
  _applying_physics = true;
  // Bodies usually sit under a world root that stays at the origin: their pose
  // is then their local transform, with no inverse of the parent's to take.
  const Node3D* p = is_top_level() ? nullptr : parent_3d();
  if (!p || p->global_transform() == Transform3D()) {
    set_transform(t);
  } else {
    set_global_transform(t);
  }
  _applying_physics = false;
}

void CollisionObject::_push_pose() {
  if (!_bt) return;
  _bt->setWorldTransform(_bullet_pose());
  _bt->setInterpolationWorldTransform(_bt->getWorldTransform());
  if (_in_bt_world && _world) _world->bullet_world()->updateSingleAabb(_bt.get());
}

void CollisionObject::on_global_transform_changed() {
  if (_applying_physics || !_bt || _rebuild_pending) return;
  const vec3 s = abs_scale(global_transform().basis);
  if (!is_equal_approx(s, _built_scale, 1e-6f)) {
    _shapes_changed();
    return;
  }
  _push_pose();
}

btConvexShape* CollisionObject::_first_convex_shape(btTransform* local) const {
  if (auto* compound = static_cast<btCompoundShape*>(_compound.get())) {
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
      btCollisionShape* s = compound->getChildShape(i);
      if (!s->isConvex()) continue;
      if (local) *local = compound->getChildTransform(i);
      return static_cast<btConvexShape*>(s);
    }
    return nullptr;
  }
  if (!_built_first || !_built_first->isConvex()) return nullptr;
  if (local) local->setIdentity();
  return static_cast<btConvexShape*>(_built_first.get());
}

void CollisionObject::_rebuild() {
  _rebuild_pending = false;
  if (!_world) return;
  const bool was_in = _in_bt_world;
  if (was_in) {
    _world->bullet_world()->removeCollisionObject(_bt.get());
    _in_bt_world = false;
  }
  // The old shapes stay alive until the Bullet object holds the new ones.
  std::unique_ptr<btCollisionShape> old_compound = std::move(_compound);
  std::shared_ptr<btCollisionShape> old_first = std::move(_built_first);
  std::unique_ptr<std::vector<std::shared_ptr<btCollisionShape>>> old_more = std::move(_built_more);
  // Each built shape's pose in the Bullet object's frame; most objects have one.
  btTransform first_local;
  std::vector<btTransform> more_locals;
  const auto local_of = [&](size_t i) -> const btTransform& { return i == 0 ? first_local : more_locals[i - 1]; };

  // Each shape's pose in the body with the body's scale folded in; Bullet objects carry no scale.
  const Transform3D& g = global_transform();
  const vec3 body_scale = abs_scale(g.basis);
  _built_scale = body_scale;
  const vec3 off = _bullet_origin_offset();
  const auto add = [&](const Shape& shape, const Transform3D& local) {
    const mat3 m = mat3(body_scale.x, 0, 0, 0, body_scale.y, 0, 0, 0, body_scale.z) * local.basis;
    const vec3 origin = body_scale * local.origin - off;
    // Objects of one kind with one shape at one size share a Bullet shape (as
    // moving bodies do Bullet's work through it, fewer copies stay in the cache);
    // nothing changes a built shape.
    std::shared_ptr<btCollisionShape> shared = _world->_shared_shape(shape, abs_scale(m), int(_kind));
    if (!shared) return;
    // A shape unturned in its body (a body's own shape, most shape nodes) has
    // the body's axes: a scale alone orthonormalises to the identity.
    const btTransform pose(local.basis == mat3(1.0f) ? btMatrix3x3::getIdentity() : to_bt(orthonormalized(m)),
                           to_bt(origin));
    if (!_built_first) {
      first_local = pose;
      _built_first = std::move(shared);
    } else {
      more_locals.push_back(pose);
      if (!_built_more) _built_more = std::make_unique<std::vector<std::shared_ptr<btCollisionShape>>>();
      _built_more->push_back(std::move(shared));
    }
  };
  if (_own_shape.is_valid()) add(_own_shape, Transform3D());
  // Walked in place: a list of the shapes would cost every rebuild an allocation.
  for (Node* child : children()) {
    auto* node = qobject_cast<CollisionShape*>(child);
    if (!node || node->is_disabled()) continue;
    const Shape shape = node->shape();
    if (!shape.is_valid()) continue;
    add(shape, node->transform());
  }

  btCollisionShape* root = nullptr;
  const size_t count = _built_count();
  if (count == 1) {
    // A lone shape at the origin needs no compound around it.
    const btTransform& l = first_local;
    bool identity = l.getOrigin().length2() < 1e-12;
    for (int r = 0; r < 3 && identity; ++r) {
      for (int c = 0; c < 3; ++c) {
        if (std::abs(l.getBasis()[r][c] - (r == c ? 1.0 : 0.0)) > 1e-6) identity = false;
      }
    }
    if (identity) root = _built_first.get();
  }
  if (!root) {
    auto* compound = new btCompoundShape(count > 1);
    for (size_t i = 0; i < count; ++i) compound->addChildShape(local_of(i), _built_at(i));
    _compound.reset(compound);
    root = compound;
  }
  _root_shape = root;

  if (!_bt) {
    _bt.reset(_create_bullet_object(root));
    _bt->setUserPointer(this);
  } else {
    _bt->setCollisionShape(root);
  }
  _bt->setWorldTransform(_bullet_pose());
  _bt->setInterpolationWorldTransform(_bt->getWorldTransform());
  _apply_material();
  _configure_bullet_object();
  _add_to_world();
}

void CollisionObject::_add_to_world() {
  if (!_world || !_bt || _in_bt_world) return;
  auto* w = _world->bullet_world();
  if (auto* rb = btRigidBody::upcast(_bt.get())) {
    w->addRigidBody(rb, int(_layer), int(_mask));
  } else {
    w->addCollisionObject(_bt.get(), int(_layer), int(_mask));
  }
  _in_bt_world = true;
}

void CollisionObject::_reinsert() {
  if (!_world || !_bt || !_in_bt_world) return;
  _world->bullet_world()->removeCollisionObject(_bt.get());
  _in_bt_world = false;
  _configure_bullet_object();
  _add_to_world();
}

void CollisionObject::_sync_filter() {
  if (!_bt || !_in_bt_world) return;
  const btBroadphaseProxy* p = _bt->getBroadphaseHandle();
  if (p && p->m_collisionFilterGroup == int(_layer) && p->m_collisionFilterMask == int(_mask)) return;
  _reinsert();
}

}  // namespace engine
