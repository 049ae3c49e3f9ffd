/*
 * Keeps a body's settings and velocities in plain fields and mirrors them into a Bullet body while
 * one exists, so setters also work before it is built. Creation hands Bullet the pose, mass,
 * damping and velocities; configuration then settles flags, inertia, sleeping, sweeping and
 * gravity, and has to run again when the frozen state changes. Poses pass through the motion state
 * both ways: Bullet's moves are stored there for a later write-back, and a pose set on the node is
 * pushed into it and the Bullet body.
 */
#include "engine/physics/rigid_body.h"

#include "engine/physics/bullet_util.h"
#include "engine/physics/damped_world.h"
#include "engine/physics/physics_world.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

namespace engine {

using bullet::from_bt;
using bullet::to_bt;

// Bullet reports each moved body here after a step; the world then writes the
// poses back. Kinematic bodies read their pose from it every step.
class RigidBody::MotionState : public btMotionState {
public:
  explicit MotionState(RigidBody* owner) : _owner(owner) {}
  void getWorldTransform(btTransform& t) const override { t = pose; }
  void setWorldTransform(const btTransform& t) override {
    pose = t;
    // Only the stepping world calls this, so its pointer needs no check, and the
    // node itself is left untouched until the write-back.
    world->_body_moved(_owner);
  }
  // Pose of the Bullet body, whose origin is the centre of mass; _pose_from_physics turns it back
  // into a node pose.
  btTransform pose = btTransform::getIdentity();
  // The world whose Bullet world holds the body built with this state.
  PhysicsWorld* world = nullptr;

private:
  RigidBody* _owner;
};

RigidBody::RigidBody(const QString& name) : CollisionObject(Kind::Rigid, name) {}

RigidBody::~RigidBody() { _remove_from_world(); }

btRigidBody* RigidBody::_rb() const { return static_cast<btRigidBody*>(_bt_object()); }

// Still null outside a world, so callers must check the result.
btRigidBody* RigidBody::_built_rb() {
  if (!_rb() && physics_world()) physics_world()->flush();
  return _rb();
}

btCollisionObject* RigidBody::_create_bullet_object(btCollisionShape* shape) {
  // Made beside the first Bullet body rather than with the node: the step
  // reaches both for every moving body, and nothing else needs it earlier.
  if (!_motion) _motion = std::make_unique<MotionState>(this);
  // Has to be set before the body is constructed: Bullet's constructor reads its starting
  // transform from the motion state.
  _motion->pose = _bullet_pose();
  _motion->world = physics_world();
  // No inertia is passed, which leaves it zero until _configure_bullet_object computes it.
  btRigidBody::btRigidBodyConstructionInfo info(_mass, _motion.get(), shape);
  auto* rb = new DampedRigidBody(info);
  rb->linear_damp = _linear_damp;
  rb->angular_damp = _angular_damp;
  rb->setLinearVelocity(to_bt(_linear_velocity));
  rb->setAngularVelocity(to_bt(_angular_velocity));
  // Gravity is ours too (see _apply_gravity).
  rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  return rb;
}

void RigidBody::_configure_bullet_object() {
  btRigidBody* rb = _rb();
  _motion->pose = rb->getWorldTransform();
  // Both bits are cleared first, so that changing mode cannot leave the old one set beside the
  // new.
  int flags = rb->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  if (_frozen) {
    flags |= _freeze_mode == FreezeMode::Kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT
                                                   : btCollisionObject::CF_STATIC_OBJECT;
    rb->setMassProps(0, btVector3(0, 0, 0));  // marks the body static; the flags below decide
    rb->setCollisionFlags(flags);
    // Only Bullet's copy is cleared; the fields keep the velocities that a kinematic body reports
    // and that unfreezing restores.
    rb->setLinearVelocity(btVector3(0, 0, 0));
    rb->setAngularVelocity(btVector3(0, 0, 0));
    // Kinematic bodies are read every step; static ones never need waking.
    rb->forceActivationState(_freeze_mode == FreezeMode::Kinematic ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  } else {
    rb->setCollisionFlags(flags);
    btVector3 inertia(0, 0, 0);
    if (_has_shapes()) {
      rb->getCollisionShape()->calculateLocalInertia(_mass, inertia);
    } else {
      // Without shapes there is nothing to compute inertia from, and Bullet takes zero inertia as
      // unable to turn. A mass of 2 gets 0.2 about each axis.
      inertia = btVector3(1, 1, 1) * (_mass * 0.1f);
    }
    rb->setMassProps(_mass, inertia);
    // setMassProps changes only the local inertia; this refreshes the world-space tensor for the
    // current orientation.
    rb->updateInertiaTensor();
    // Forced, because the plain setter cannot leave DISABLE_DEACTIVATION. The activate call below
    // resets the sleep timer and does not undo that state.
    rb->forceActivationState(_can_sleep ? ACTIVE_TAG : DISABLE_DEACTIVATION);
    rb->activate(true);
  }
  rb->setAngularFactor(btVector3(_lock[0] ? 0 : 1, _lock[1] ? 0 : 1, _lock[2] ? 0 : 1));
  if (_ccd && _has_shapes()) {
    btVector3 lo, hi;
    rb->getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 ext = hi - lo;
    // Bullet sweeps a sphere once a step's motion exceeds the threshold. Bounds of 1 × 0.2 × 3
    // give a threshold of 0.1 and a radius of 0.08. The lower bound keeps a flat shape from
    // producing zero, which would switch sweeping off.
    const btScalar smallest = std::max<btScalar>(1e-3, std::min(ext.x(), std::min(ext.y(), ext.z())));
    rb->setCcdMotionThreshold(smallest * 0.5);
    rb->setCcdSweptSphereRadius(smallest * 0.4);
  } else {
    rb->setCcdMotionThreshold(0);
    rb->setCcdSweptSphereRadius(0);
  }
  // Comes after setMassProps, since Bullet stores gravity as a force worked out from the current
  // mass.
  _apply_gravity();
}

void RigidBody::_apply_gravity() {
  if (btRigidBody* rb = _rb(); rb && physics_world()) rb->setGravity(to_bt(physics_world()->gravity() * _gravity_scale));
}

void RigidBody::_push_pose() {
  btRigidBody* rb = _rb();
  if (!rb) return;
  const btTransform t = _bullet_pose();
  _motion->pose = t;
  if (_frozen && _freeze_mode == FreezeMode::Kinematic) {
    // The step takes the motion state's pose and derives the contact velocity from the
    // previous one (the interpolation pose, left alone here); queries see the new pose at once.
    rb->setWorldTransform(t);
  } else {
    // Also moves the interpolation pose, so a teleport is not taken for motion.
    rb->setCenterOfMassTransform(t);
  }
  // Refreshes the broadphase box now, so that queries made before the next step find the body at
  // its new place.
  if (physics_world() && rb->isInWorld()) physics_world()->bullet_world()->updateSingleAabb(rb);
  if (!_frozen) rb->activate(true);
}

void RigidBody::_pose_from_physics() { _set_pose_from_physics(_node_pose_from_bullet(_motion->pose)); }

void RigidBody::set_mass(float mass) {
  // Bullet treats zero mass as static, so zero and negative values become 0.0001. Clamping before
  // the comparison keeps a repeated set_mass(0) from reinserting the body.
  mass = std::max(mass, 1e-4f);
  if (_mass == mass) return;
  _mass = mass;
  if (_rb()) _reinsert();
}

void RigidBody::set_center_of_mass(const vec3& local) {
  if (_com == local) return;
  _com = local;
  // Bullet's origin is the centre of mass, so the shapes' placement around it changes too.
  if (_rb()) _shapes_changed();
}

void RigidBody::set_continuous_cd(bool on) {
  if (_ccd == on) return;
  _ccd = on;
  if (_rb()) _configure_bullet_object();
}

void RigidBody::set_can_sleep(bool on) {
  if (_can_sleep == on) return;
  _can_sleep = on;
  // A frozen body keeps the activation state its freeze mode needs; unfreezing applies this
  // setting.
  if (_rb() && !_frozen) _rb()->forceActivationState(on ? ACTIVE_TAG : DISABLE_DEACTIVATION);
}

bool RigidBody::is_sleeping() const {
  btRigidBody* rb = _rb();
  // Frozen static bodies are also held in ISLAND_SLEEPING, hence the separate test.
  return rb && !_frozen && rb->getActivationState() == ISLAND_SLEEPING;
}

void RigidBody::wake_up() {
  if (btRigidBody* rb = _built_rb(); rb && !_frozen) rb->activate(true);
}

void RigidBody::set_angular_lock(int axis, bool locked) {
  if (axis < 0 || axis > 2 || _lock[axis] == locked) return;
  _lock[axis] = locked;
  if (btRigidBody* rb = _rb()) rb->setAngularFactor(btVector3(_lock[0] ? 0 : 1, _lock[1] ? 0 : 1, _lock[2] ? 0 : 1));
}

void RigidBody::set_linear_damp(float d) {
  _linear_damp = std::max(0.0f, d);
  // The cast holds because _create_bullet_object makes every body here as a DampedRigidBody.
  if (btRigidBody* rb = _rb()) static_cast<DampedRigidBody*>(rb)->linear_damp = _linear_damp;
}

void RigidBody::set_angular_damp(float d) {
  _angular_damp = std::max(0.0f, d);
  if (btRigidBody* rb = _rb()) static_cast<DampedRigidBody*>(rb)->angular_damp = _angular_damp;
}

void RigidBody::set_gravity_scale(float s) {
  _gravity_scale = s;
  _apply_gravity();
  // A sleeping body would otherwise hang where it is until something else woke it.
  wake_up();
}

void RigidBody::set_freeze_enabled(bool on) {
  if (_frozen == on) return;
  if (on) {
    // Read before _frozen changes: afterwards the getters answer from the fields, or with zero in
    // static mode, and the body's real motion would be lost.
    _linear_velocity = linear_velocity();
    _angular_velocity = angular_velocity();
  }
  _frozen = on;
  if (!_rb()) return;
  _reinsert();
  if (!on) {
    // Freezing zeroed the velocities in Bullet, so the saved ones, or those set meanwhile, are
    // written back.
    _rb()->setLinearVelocity(to_bt(_linear_velocity));
    _rb()->setAngularVelocity(to_bt(_angular_velocity));
  }
}

void RigidBody::set_freeze_mode(FreezeMode m) {
  if (_freeze_mode == m) return;
  _freeze_mode = m;
  if (_rb() && _frozen) _reinsert();
}

void RigidBody::apply_central_force(const vec3& force) {
  btRigidBody* rb = _built_rb();
  if (!rb || _frozen) return;
  // Bullet does not wake a body for a force, and a sleeping one would ignore it.
  rb->activate(true);
  rb->applyCentralForce(to_bt(force));
}

void RigidBody::apply_central_impulse(const vec3& impulse) {
  btRigidBody* rb = _built_rb();
  if (!rb || _frozen) return;
  rb->activate(true);
  // Changes velocity at once by impulse over mass: 6 on a mass of 2 adds 3.
  rb->applyCentralImpulse(to_bt(impulse));
}

vec3 RigidBody::linear_velocity() const {
  btRigidBody* rb = _rb();
  // Frozen static reads as zero whatever is stored; frozen kinematic, or not yet built, reads the
  // last stored value.
  if (!rb || _frozen) return _frozen && _freeze_mode == FreezeMode::Static ? vec3(0.0f) : _linear_velocity;
  return from_bt(rb->getLinearVelocity());
}

void RigidBody::set_linear_velocity(const vec3& v) {
  // Stored even while frozen, so that unfreezing starts with it.
  _linear_velocity = v;
  btRigidBody* rb = _rb();
  if (!rb || _frozen) return;
  rb->setLinearVelocity(to_bt(v));
  // Setting zero does not wake the body, so a resting one can stay asleep.
  if (glm::dot(v, v) > 0) rb->activate(true);
}

vec3 RigidBody::angular_velocity() const {
  btRigidBody* rb = _rb();
  if (!rb || _frozen) return _frozen && _freeze_mode == FreezeMode::Static ? vec3(0.0f) : _angular_velocity;
  return from_bt(rb->getAngularVelocity());
}

void RigidBody::set_angular_velocity(const vec3& w) {
  _angular_velocity = w;
  btRigidBody* rb = _rb();
  if (!rb || _frozen) return;
  rb->setAngularVelocity(to_bt(w));
  if (glm::dot(w, w) > 0) rb->activate(true);
}

}  // namespace engine
