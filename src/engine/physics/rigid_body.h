#pragma once

#include "engine/physics/collision_object.h"

class btRigidBody;

namespace engine {

// A body moved by the simulation. After each step its node takes the body's
// pose (the node's own scale kept); setting the node's pose teleports the body.
// Usually top-level, so that its parent's moves do not drag it.
class RigidBody : public CollisionObject {
  Q_OBJECT
public:
  enum class FreezeMode { Static, Kinematic };

  explicit RigidBody(const QString& name = QStringLiteral("RigidBody"));
  ~RigidBody() override;

  float mass() const { return _mass; }
  void set_mass(float mass);
  // In the body's frame; the body's origin unless set.
  vec3 center_of_mass() const { return _com; }
  void set_center_of_mass(const vec3& local);

  bool is_continuous_cd() const { return _ccd; }
  void set_continuous_cd(bool on);

  bool can_sleep() const { return _can_sleep; }
  void set_can_sleep(bool on);
  bool is_sleeping() const;
  void wake_up();

  // Locked axes do not turn under contacts, forces or impulses.
  bool is_angular_locked(int axis) const { return axis >= 0 && axis < 3 && _lock[axis]; }
  void set_angular_lock(int axis, bool locked);

  // Each second a body loses damp × its velocity (so 8 stops a turn within a few frames).
  float linear_damp() const { return _linear_damp; }
  void set_linear_damp(float d);
  float angular_damp() const { return _angular_damp; }
  void set_angular_damp(float d);

  float gravity_scale() const { return _gravity_scale; }
  void set_gravity_scale(float s);

  // Frozen static: does not move. Frozen kinematic: moved only by setting its
  // pose; its velocity is what was last set, and pushes what it meets.
  bool is_frozen() const { return _frozen; }
  void set_freeze_enabled(bool on);
  FreezeMode freeze_mode() const { return _freeze_mode; }
  void set_freeze_mode(FreezeMode m);

  // A force for the next step only.
  void apply_central_force(const vec3& force);
  void apply_central_impulse(const vec3& impulse);

  vec3 linear_velocity() const;
  void set_linear_velocity(const vec3& v);
  vec3 angular_velocity() const;
  void set_angular_velocity(const vec3& w);

protected:
  btCollisionObject* _create_bullet_object(btCollisionShape* shape) override;
  void _configure_bullet_object() override;
  vec3 _bullet_origin_offset() const override { return _com; }
  void _push_pose() override;

private:
  friend class PhysicsWorld;
  class MotionState;
  btRigidBody* _rb() const;
  void _apply_gravity();
  void _pose_from_physics();
  bool _is_dynamic() const { return !_frozen; }
  // Builds the Bullet body now when it is still pending (forces must not be lost).
  btRigidBody* _built_rb();

  float _mass = 1.0f;
  vec3 _com{0.0f};
  bool _ccd = false;
  bool _can_sleep = true;
  bool _lock[3] = {false, false, false};
  float _linear_damp = 0.1f;
  float _angular_damp = 0.1f;
  float _gravity_scale = 1.0f;
  bool _frozen = false;
  FreezeMode _freeze_mode = FreezeMode::Static;
  vec3 _linear_velocity{0.0f};  // kept while not in a world, and for kinematic bodies
  vec3 _angular_velocity{0.0f};
  std::unique_ptr<MotionState> _motion;
};

}  // namespace engine
