#include "engine/physics/static_body.h"

#include <btBulletCollisionCommon.h>

namespace engine {

StaticBody::StaticBody(const QString& name) : CollisionObject(Kind::Static, name) {}

StaticBody::~StaticBody() = default;

btCollisionObject* StaticBody::_create_bullet_object(btCollisionShape* shape) {
  auto* o = new btCollisionObject();
  o->setCollisionShape(shape);
  o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
  // Never simulated: the world's step need not refresh its box (a move does that
  // itself), and it stays in the broadphase's fixed set.
  o->setActivationState(ISLAND_SLEEPING);
  return o;
}

}  // namespace engine
