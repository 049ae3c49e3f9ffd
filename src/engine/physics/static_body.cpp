#include "engine/physics/static_body.h"

#include <btBulletCollisionCommon.h>

namespace engine {

StaticBody::StaticBody(const QString& name) : CollisionObject(Kind::Static, name) {}

StaticBody::~StaticBody() = default;

btCollisionObject* StaticBody::_create_bullet_object(btCollisionShape* shape) {
  auto* o = new btCollisionObject();
  o->setCollisionShape(shape);
  o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
  return o;
}

}  // namespace engine
