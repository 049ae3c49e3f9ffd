/*
 * Scales velocities by each body's own damping before Bullet predicts its motion.
 */
#include "engine/physics/damped_world.h"

#include <algorithm>

namespace engine {

void DampedDynamicsWorld::predictUnconstraintMotion(btScalar dt) {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->isStaticOrKinematicObject()) continue;
    // The flag is what makes the downcast valid.
    if (body->getFlags() & DampedRigidBody::FLAG) {
      const auto* d = static_cast<const DampedRigidBody*>(body);
      // A sleeping body keeps its (zero) velocity untouched.
      if (body->isActive()) {
        // With a damp of 8 and dt of 0.02 the body keeps 1 - 0.16 = 0.84 of its velocity; the
        // floor of 0 keeps damp × dt above 1 from reversing it.
        if (d->linear_damp > 0)
          body->setLinearVelocity(body->getLinearVelocity() * std::max(0.0f, 1.0f - d->linear_damp * dt));
        if (d->angular_damp > 0)
          body->setAngularVelocity(body->getAngularVelocity() * std::max(0.0f, 1.0f - d->angular_damp * dt));
      }
    } else {
      body->applyDamping(dt);
    }
    body->predictIntegratedTransform(dt, body->getInterpolationWorldTransform());
  }
}

}  // namespace engine
