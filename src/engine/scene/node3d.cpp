/*
 * Holds a node's local transform and derives the global one on demand. A setter keeps the old
 * local transform, writes the new one and calls _mark_dirty, which on a real change flags the
 * caches of this node and the descendants that follow it, then runs hooks, watchers and signals.
 * The matrix product waits for global_transform, which asks up the chain of parents. Rotation and
 * scale are also stored as numbers, and _euler_valid tells whether they still describe the basis.
 */
#include "engine/scene/node3d.h"

#include <QMetaMethod>

#include <atomic>

namespace engine {

namespace {
// Starts at 1 because owner 0 marks a free slot in the render records. Atomic, so nodes made on
// different threads get different ids.
std::atomic<quint64> g_next_instance_id{1};
}

Node3D::Node3D(const QString& name) : Node(name), _instance_id(g_next_instance_id++) { _mark_spatial(); }

Node3D::~Node3D() = default;

// Visits parents before children. When f returns false the branch below that node is skipped;
// plain nodes are passed through, so a Node3D under one is still reached.
template <class F> void Node3D::_for_3d_descendants(Node* n, F&& f) {
  for (Node* c : n->children()) {
    if (c->is_spatial() && !f(static_cast<Node3D*>(c))) continue;
    _for_3d_descendants(c, f);
  }
}

Node3D* Node3D::parent_3d() const {
  for (Node* p = parent_node(); p; p = p->parent_node()) {
    if (p->is_spatial()) return static_cast<Node3D*>(p);
  }
  return nullptr;
}

void Node3D::_mark_dirty(const Transform3D& before) {
  // Setting what is already there is no change: nothing moves, nothing redraws.
  if (before == _local) return;
  // Stop at nodes already dirty: their subtree was marked when they were.
  if (!_global_dirty) {
    _global_dirty = true;
  }
  on_local_transform_changed(before);
  on_global_transform_changed();
  notify_watcher();
  if (_transform_listened) Q_EMIT transform_changed();
  _for_3d_descendants(this, [](Node3D* c) {
    // A top-level node takes no transform from its ancestors, so neither it nor its subtree has
    // moved.
    if (c->_top_level) return false;
    c->_global_dirty = true;
    c->on_global_transform_changed();
    c->notify_watcher();
    if (c->_transform_listened) Q_EMIT c->transform_changed();
    return true;
  });
}

void Node3D::connectNotify(const QMetaMethod& signal) {
  if (signal == QMetaMethod::fromSignal(&Node3D::transform_changed)) _transform_listened = true;
  Node::connectNotify(signal);
}

void Node3D::disconnectNotify(const QMetaMethod& signal) {
  // A disconnect of everything names no signal.
  if (!signal.isValid() || signal == QMetaMethod::fromSignal(&Node3D::transform_changed))
    _transform_listened = isSignalConnected(QMetaMethod::fromSignal(&Node3D::transform_changed));
  Node::disconnectNotify(signal);
}

void Node3D::set_transform(const Transform3D& t) {
  const Transform3D before = _local;
  _local = t;
  _euler_valid = false;
  _mark_dirty(before);
}

void Node3D::set_position(const vec3& p) {
  const Transform3D before = _local;
  _local.origin = p;
  _mark_dirty(before);
}

void Node3D::set_basis(const mat3& b) {
  const Transform3D before = _local;
  _local.basis = b;
  _euler_valid = false;
  _mark_dirty(before);
}

vec3 Node3D::rotation() const {
  if (_euler_valid) return _euler;
  return euler_yxz_from_basis(_local.basis);
}

vec3 Node3D::scale() const {
  if (_euler_valid) return _scale;
  return basis_scale(_local.basis);
}

void Node3D::set_rotation(const vec3& euler) {
  const Transform3D before = _local;
  // Read before _euler_valid is set: after set_basis the scale must come from the matrix, not from
  // a stale _scale.
  const vec3 s = scale();
  _euler = euler;
  _scale = s;
  _euler_valid = true;
  _local.basis = basis_scaled(basis_from_euler_yxz(euler), s);
  _mark_dirty(before);
}

void Node3D::set_scale(const vec3& s) {
  const Transform3D before = _local;
  // Stored angles outlive a flattened basis: after scale 0 and then 1, the rotation is still the
  // old one.
  const vec3 e = rotation();
  _euler = e;
  _scale = s;
  _euler_valid = true;
  _local.basis = basis_scaled(basis_from_euler_yxz(e), s);
  _mark_dirty(before);
}

void Node3D::set_quaternion(const quat& q) {
  const Transform3D before = _local;
  const vec3 s = scale();
  _local.basis = basis_scaled(quat_to_basis(q), s);
  _euler_valid = false;
  _mark_dirty(before);
}

const Transform3D& Node3D::global_transform() const {
  if (_global_dirty) {
    Node3D* p = _top_level ? nullptr : parent_3d();
    const Transform3D* parent = p ? &p->global_transform() : nullptr;
    // With no parent, or an identity one, the local transform is the answer and no copy is made.
    // Under a parent merely shifted to x = 10, a local x of 1 gives a _global with x = 11.
    _global_is_local = !parent || *parent == Transform3D();
    if (!_global_is_local) {
      if (!_global) _global = std::make_unique<Transform3D>();
      *_global = *parent * _local;
    }
    _global_dirty = false;
  }
  return _global_is_local ? _local : *_global;
}

void Node3D::set_global_transform(const Transform3D& t) {
  Node3D* p = _top_level ? nullptr : parent_3d();
  // With the parent merely shifted to x = 10 and t at x = 12, the local x becomes 2.
  set_transform(p ? p->global_transform().affine_inverse() * t : t);
}

void Node3D::set_global_position(const vec3& pos) {
  Transform3D g = global_transform();
  g.origin = pos;
  Node3D* p = _top_level ? nullptr : parent_3d();
  set_position(p ? p->global_transform().affine_inverse().xform(pos) : pos);
}

void Node3D::look_at(const vec3& target, const vec3& up) {
  Transform3D g = global_transform();
  const vec3 s = glm::abs(basis_scale(g.basis));
  g.basis = basis_scaled(basis_looking_at(target - g.origin, up), s);
  set_global_transform(g);
}

void Node3D::set_as_top_level(bool on) {
  if (_top_level == on) return;
  // Keep the node where it is in the world.
  const Transform3D g = global_transform();
  _top_level = on;
  // Needed even if the local transform comes out unchanged, as _mark_dirty then returns before
  // flagging the cache.
  _global_dirty = true;
  set_global_transform(g);
}

void Node3D::set_visible(bool v) {
  if (_visible == v) return;
  _visible = v;
  _notify_visibility();
}

void Node3D::_notify_visibility() {
  on_visibility_changed();
  Q_EMIT visibility_changed();
  // Unlike for moves, no branch is skipped: top-level nodes still inherit visibility.
  _for_3d_descendants(this, [](Node3D* c) {
    c->on_visibility_changed();
    Q_EMIT c->visibility_changed();
    return true;
  });
}

bool Node3D::is_visible_in_tree() const {
  for (const Node3D* n = this; n; n = n->parent_3d()) {
    if (!n->_visible) return false;
  }
  return true;
}

void Node3D::enter_tree() {
  // A new parent means a new global transform.
  _global_dirty = true;
  on_global_transform_changed();
  notify_watcher();
}

void Node3D::exit_tree() {}

}  // namespace engine
