#pragma once

#include <btBulletDynamicsCommon.h>

namespace engine {

// A Bullet body that loses damp × its velocity each second (see RigidBody).
// Bullet's own damping takes a fraction per second clamped to 1, which cannot
// say "8 stops a turn within a few frames".
struct DampedRigidBody : btRigidBody {
  // Marks these among the world's bodies (Bullet reads only its own flag bits).
  static constexpr int FLAG = 1 << 16;

  explicit DampedRigidBody(const btRigidBodyConstructionInfo& info) : btRigidBody(info) {
    setDamping(0, 0);
    setFlags(getFlags() | FLAG);
  }

  float linear_damp = 0.0f;
  float angular_damp = 0.0f;
};

// Bullet's discrete world, with the damping of DampedRigidBody applied in the
// pass Bullet already makes over the moving bodies before it solves contacts.
class DampedDynamicsWorld : public btDiscreteDynamicsWorld {
public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
  void predictUnconstraintMotion(btScalar dt) override;
};

}  // namespace engine
