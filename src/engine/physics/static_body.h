#pragma once

#include "engine/physics/collision_object.h"

namespace engine {

// A body that never moves by physics; it follows its node (and the node's
// ancestors), scale included.
class StaticBody : public CollisionObject {
  Q_OBJECT
public:
  explicit StaticBody(const QString& name = QStringLiteral("StaticBody"));
  ~StaticBody() override;

protected:
  btCollisionObject* _create_bullet_object(btCollisionShape* shape) override;
};

}  // namespace engine
