#pragma once

#include "engine/physics/collision_object.h"

#include <QList>

namespace engine {

// A region that reports what overlaps it. Overlaps are found after each
// physics step: an object counts when the layer and mask rule lets the two
// touch; an area counts only when it is monitorable. While not monitoring the
// area holds no overlaps (so switching monitoring off ends them with exits).
// An object that leaves the tree ends its overlap at the next step.
class Area : public CollisionObject {
  Q_OBJECT
public:
  explicit Area(const QString& name = QStringLiteral("Area"));
  ~Area() override;

  bool is_monitoring() const { return _monitoring; }
  void set_monitoring(bool on) { _monitoring = on; }
  bool is_monitorable() const { return _monitorable; }
  void set_monitorable(bool on) { _monitorable = on; }

  // Bodies (static, rigid, character), nodes whose colliders the world holds
  // (solid mesh nodes) and areas overlapping since the last step.
  QList<Node*> overlapping_bodies() const;
  QList<Area*> overlapping_areas() const;

Q_SIGNALS:
  void body_entered(engine::Node* body);
  void body_exited(engine::Node* body);
  void area_entered(engine::Area* area);
  void area_exited(engine::Area* area);

protected:
  btCollisionObject* _create_bullet_object(btCollisionShape* shape) override;

private:
  friend class PhysicsWorld;
  // Takes the objects overlapping now and emits the changes.
  void _set_overlaps(const std::vector<Node*>& now);

  bool _monitoring = true;
  bool _monitorable = true;
  std::vector<QPointer<Node>> _overlaps;
};

}  // namespace engine
