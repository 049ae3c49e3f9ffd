#include "engine/physics/static_colliders.h"

#include <new>

namespace engine {

StaticCollider* StaticCollider::from_bullet(const btCollisionObject* o) {
  return o && o->getUserIndex() == TAG ? static_cast<StaticCollider*>(o->getUserPointer()) : nullptr;
}

StaticColliders::~StaticColliders() {
  for (size_t id = 0; id < _live.size(); ++id)
    if (_live[id]) at(int(id))->~StaticCollider();
}

int StaticColliders::add(Node3D* owner) {
  int id;
  if (!_free.empty()) {
    id = _free.back();
    _free.pop_back();
  } else {
    id = int(_live.size());
    if (size_t(id) % CHUNK == 0) _chunks.push_back(std::make_unique<Slot[]>(CHUNK));
    _live.push_back(false);
  }
  auto* c = new (at(id)) StaticCollider();
  _live[size_t(id)] = true;
  c->owner = owner;
  c->bt.setUserPointer(c);
  c->bt.setUserIndex(StaticCollider::TAG);
  c->bt.setCollisionFlags(c->bt.getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
  // Never simulated: the step need not refresh its box, and it stays in the
  // broadphase's fixed set.
  c->bt.setActivationState(ISLAND_SLEEPING);
  return id;
}

void StaticColliders::remove(int id) {
  StaticCollider* c = at(id);
  if (c->pending >= 0) _queue[size_t(c->pending)] = -1;
  c->~StaticCollider();
  _live[size_t(id)] = false;
  _free.push_back(id);
}

void StaticColliders::queue(int id) {
  StaticCollider* c = at(id);
  if (c->pending >= 0) return;
  c->pending = int(_queue.size());
  _queue.push_back(id);
}

std::vector<int> StaticColliders::take_queue() {
  std::vector<int> out;
  out.swap(_queue);
  for (int id : out)
    if (id >= 0) at(id)->pending = -1;
  return out;
}

}  // namespace engine
