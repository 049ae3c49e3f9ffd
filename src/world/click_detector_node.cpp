/*
 * Keeps one Area child with one box shape for a mouse ray to hit, and turns click kinds into
 * signals. Each public setter builds the area first if needed, so none has to wait for ready().
 * apply() also puts the box back to unit size, so a custom size has to be set after it.
 */
#include "world/click_detector_node.h"

#include "engine/core/variant_util.h"
#include "engine/physics/area.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/shape.h"

ClickDetectorNode::ClickDetectorNode() : engine::Node3D(QStringLiteral("ClickDetector")) {}

void ClickDetectorNode::ready() { _ensure_area(); }

void ClickDetectorNode::_ensure_area() {
  if (_area) return;
  _area = new engine::Area(QString::fromLatin1(AREA_NAME));
  _area->set_collision_layer(LAYER_CLICK);
  // With an empty mask the area looks for nothing itself; rays find it by its layer.
  _area->set_collision_mask(0);
  _area->set_ray_pickable(true);
  add_child(_area);
  _set_box(engine::vec3(1.0f));
}

void ClickDetectorNode::_set_box(const engine::vec3& size) {
  // A new shape node each time: a shape handed to a body is never changed in place.
  if (_shape) {
    // Detached from the area before it is deleted; the QPointer then clears itself.
    _area->remove_child(_shape);
    delete _shape.data();
  }
  _shape = new engine::CollisionShape(engine::Shape::box(size), QStringLiteral("ClickShape"));
  _area->add_child(_shape);
}

void ClickDetectorNode::apply(const QVariantMap& entity) {
  _ensure_area();
  left_enabled = engine::vget_bool(entity, QStringLiteral("LeftClick"), true);
  right_enabled = engine::vget_bool(entity, QStringLiteral("RightClick"), true);
  wheel_enabled = engine::vget_bool(entity, QStringLiteral("WheelClick"), false);
  max_distance = engine::vget_double(entity, QStringLiteral("MaxDistance"), 50.0);
  _set_box(engine::vec3(1.0f));
}

void ClickDetectorNode::set_click_shape_size(const engine::vec3& size) {
  _ensure_area();
  // Negative sizes lose their sign: (-2, 1, 3) makes a 2 by 1 by 3 box.
  _set_box(glm::abs(size));
}

engine::vec3 ClickDetectorNode::click_shape_size() const {
  return _shape ? _shape->shape().size() : engine::vec3(0.0f);
}

void ClickDetectorNode::set_editor_mode(bool on) {
  _ensure_area();
  // apply() does not touch these flags, so editor mode outlasts it.
  _area->set_ray_pickable(!on);
  _area->set_monitoring(!on);
  _area->set_monitorable(!on);
}

void ClickDetectorNode::handle_click(const QString& kind) {
  if (kind == QLatin1String("left")) {
    if (left_enabled) Q_EMIT clicked();
  } else if (kind == QLatin1String("right")) {
    if (right_enabled) Q_EMIT right_clicked();
  } else if (kind == QLatin1String("wheel")) {
    if (wheel_enabled) Q_EMIT wheel_clicked();
  }
}

engine::Area* ClickDetectorNode::click_area() const { return _area.data(); }
