/*
 * Turns each change to a shape node that can alter its body's geometry into a _shapes_changed call
 * on the parent; the body does the building.
 */
#include "engine/physics/collision_shape.h"

#include "engine/physics/collision_object.h"

namespace engine {

CollisionShape::CollisionShape(const QString& name) : Node3D(name) {}

CollisionShape::CollisionShape(const Shape& shape, const QString& name) : Node3D(name), _shape(shape) {}

CollisionShape::~CollisionShape() = default;

// The cast yields null for a missing parent or one that is no CollisionObject, so a misplaced
// shape node notifies nobody. Grandparents are not looked at.
void CollisionShape::_notify_owner(Node* owner) {
  if (auto* body = qobject_cast<CollisionObject*>(owner)) body->_shapes_changed();
}

void CollisionShape::set_shape(const Shape& shape) {
  _shape = shape;
  _notify_owner(parent_node());
}

void CollisionShape::set_disabled(bool d) {
  if (_disabled == d) return;
  _disabled = d;
  _notify_owner(parent_node());
}

void CollisionShape::enter_tree() {
  Node3D::enter_tree();
  _notify_owner(parent_node());
}

void CollisionShape::exit_tree() {
  Node3D::exit_tree();
  _notify_owner(parent_node());
}

void CollisionShape::on_local_transform_changed(const Transform3D& before) {
  // Only a new pose inside the body matters: the body's own moves carry the shape along.
  if (transform() == before) return;
  _notify_owner(parent_node());
}

}  // namespace engine
