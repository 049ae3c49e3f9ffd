#pragma once

#include "engine/physics/shape.h"
#include "engine/scene/node3d.h"

namespace engine {

// Places a Shape in a body: a direct child of a StaticBody, RigidBody,
// CharacterBody or Area. Its local transform (scale included) is the shape's
// pose in the body.
class CollisionShape : public Node3D {
  Q_OBJECT
public:
  explicit CollisionShape(const QString& name = QStringLiteral("CollisionShape"));
  CollisionShape(const Shape& shape, const QString& name = QStringLiteral("CollisionShape"));
  ~CollisionShape() override;

  // A copy: changing it changes nothing here until set_shape.
  Shape shape() const { return _shape; }
  void set_shape(const Shape& shape);

  bool is_disabled() const { return _disabled; }
  void set_disabled(bool d);

protected:
  void enter_tree() override;
  void exit_tree() override;
  void on_local_transform_changed(const Transform3D& before) override;

private:
  void _notify_owner(Node* owner);

  Shape _shape;
  bool _disabled = false;
};

}  // namespace engine
