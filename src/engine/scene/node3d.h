#pragma once

#include "engine/core/node.h"
#include "engine/math/math.h"

#include <memory>

namespace engine {

class Node3D;

// Told at once of every change of a watched node's global transform or shape,
// so that a server of many nodes need not read them all every frame.
class Node3DWatcher {
public:
  virtual void node3d_changed(Node3D* node) = 0;

protected:
  ~Node3DWatcher() = default;
};

// A node with a place in 3D. The local basis carries the scale (a block's size
// is its node's scale). The global transform is cached and recomputed lazily
// when this node or an ancestor moves.
class Node3D : public Node {
  Q_OBJECT
public:
  explicit Node3D(const QString& name = QStringLiteral("Node3D"));
  ~Node3D() override;

  // --- local
  const Transform3D& transform() const { return _local; }
  void set_transform(const Transform3D& t);
  vec3 position() const { return _local.origin; }
  void set_position(const vec3& p);
  const mat3& basis() const { return _local.basis; }
  void set_basis(const mat3& b);
  // Euler angles (radians, Y·X·Z order) and scale, kept apart so that reading
  // back what was set gives the same numbers.
  vec3 rotation() const;
  void set_rotation(const vec3& euler);
  vec3 scale() const;
  void set_scale(const vec3& s);
  quat quaternion() const { return basis_to_quat(_local.basis); }
  void set_quaternion(const quat& q);

  // --- global
  const Transform3D& global_transform() const;
  void set_global_transform(const Transform3D& t);
  vec3 global_position() const { return global_transform().origin; }
  void set_global_position(const vec3& p);
  vec3 global_rotation() const { return euler_yxz_from_basis(global_transform().basis); }
  // Turns -Z towards target, Y towards up.
  void look_at(const vec3& target, const vec3& up = vec3(0, 1, 0));
  vec3 to_local(const vec3& global_point) const { return global_transform().affine_inverse().xform(global_point); }
  vec3 to_global(const vec3& local_point) const { return global_transform().xform(local_point); }

  // A top-level node ignores its parent's transform.
  void set_as_top_level(bool on);
  bool is_top_level() const { return _top_level; }

  // --- visibility (inherited: hidden when any Node3D ancestor is hidden)
  bool is_visible() const { return _visible; }
  void set_visible(bool v);
  void show() { set_visible(true); }
  void hide() { set_visible(false); }
  bool is_visible_in_tree() const;

  // One watcher per node; the watcher clears itself before it goes.
  void set_watcher(Node3DWatcher* w) { _watcher = w; }
  Node3DWatcher* watcher() const { return _watcher; }

  // A number unique in the process for this object's lifetime and never reused.
  quint64 instance_id() const { return _instance_id; }

  // Nearest Node3D ancestor (skipping plain nodes), or null.
  Node3D* parent_3d() const;

Q_SIGNALS:
  void transform_changed();
  void visibility_changed();

protected:
  // Hooks for subclasses (render instances, bodies) to follow moves and visibility.
  virtual void on_global_transform_changed() {}
  // This node's own transform was set (its ancestors' moves do not count); before
  // is what it was.
  virtual void on_local_transform_changed(const Transform3D& before) {}
  virtual void on_visibility_changed() {}
  void notify_watcher() {
    if (_watcher) _watcher->node3d_changed(this);
  }

  void enter_tree() override;
  void exit_tree() override;
  // Keep track of whether anything listens to transform_changed.
  void connectNotify(const QMetaMethod& signal) override;
  void disconnectNotify(const QMetaMethod& signal) override;

private:
  void _mark_dirty(const Transform3D& before);
  void _notify_visibility();
  template <class F> void _for_3d_descendants(Node* n, F&& f);

  Transform3D _local;
  // The global transform where it differs from the local one, made the first
  // time it does: most nodes sit under a parent that never moved, and keeping
  // a copy of the local transform for each of them costs more than their pose.
  mutable std::unique_ptr<Transform3D> _global;
  quint64 _instance_id;
  Node3DWatcher* _watcher = nullptr;
  vec3 _euler{0.0f};
  vec3 _scale{1.0f};
  mutable bool _global_dirty = true;
  mutable bool _global_is_local = true;
  bool _euler_valid = true;  // _euler/_scale describe _local.basis
  bool _top_level = false;
  bool _visible = true;
  // Thousands of bodies move every physics frame and few have a listener: an
  // emit without one still reaches into the object's connection data.
  bool _transform_listened = false;
};

}  // namespace engine
