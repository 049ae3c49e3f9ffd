/*
 * Keeps the set of nodes overlapping a region and turns changes to it into enter and exit signals.
 * The world hands over a full list, which is compared with the stored one; the queries read that
 * stored list, sorting areas from bodies by cast. Entries are guarded pointers, so a node freed
 * between updates reads as null and is skipped.
 */
#include "engine/physics/area.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>

namespace engine {

Area::Area(const QString& name) : CollisionObject(Kind::Area, name) {}

Area::~Area() { _remove_from_world(); }

btCollisionObject* Area::_create_bullet_object(btCollisionShape* shape) {
  auto* o = new btCollisionObject();
  o->setCollisionShape(shape);
  o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT |
                       btCollisionObject::CF_NO_CONTACT_RESPONSE);
  return o;
}

QList<Node*> Area::overlapping_bodies() const {
  QList<Node*> out;
  for (const auto& o : _overlaps) {
    if (o && !qobject_cast<Area*>(o.data())) out.append(o.data());
  }
  return out;
}

QList<Area*> Area::overlapping_areas() const {
  QList<Area*> out;
  for (const auto& o : _overlaps) {
    if (auto* a = qobject_cast<Area*>(o.data())) out.append(a);
  }
  return out;
}

void Area::_set_overlaps(const std::vector<Node*>& now) {
  std::vector<QPointer<Node>> exited;
  for (const auto& o : _overlaps) {
    // A node already freed is dropped without an exit signal.
    if (o && std::find(now.begin(), now.end(), o.data()) == now.end()) exited.push_back(o);
  }
  std::vector<QPointer<Node>> entered;
  for (Node* o : now) {
    const bool known = std::any_of(_overlaps.begin(), _overlaps.end(), [o](const auto& p) { return p.data() == o; });
    if (!known) entered.emplace_back(o);
  }
  // Stored before any signal, so handlers that query the area see the new state. With {A, B}
  // stored and {B, C} arriving, A exits, then C enters, and B stays silent.
  _overlaps.assign(now.begin(), now.end());
  // Handlers may free this area or the others: every pointer is checked before use.
  QPointer<Area> self(this);
  for (const auto& o : exited) {
    if (!self) return;
    if (!o) continue;
    if (auto* a = qobject_cast<Area*>(o.data())) Q_EMIT area_exited(a);
    else Q_EMIT body_exited(o.data());
  }
  for (const auto& o : entered) {
    if (!self) return;
    if (!o) continue;
    if (auto* a = qobject_cast<Area*>(o.data())) Q_EMIT area_entered(a);
    else Q_EMIT body_entered(o.data());
  }
}

}  // namespace engine
