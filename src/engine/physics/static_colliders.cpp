#include "engine/physics/static_colliders.h"

#include "engine/physics/collider_cell.h"

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace engine {

namespace {

// A cell's side and how many colliders one compound holds: small enough that
// refitting one after a removal stays cheap, large enough that the compound's
// own object costs each block a few bytes.
constexpr float CELL_SIZE = 4.0f;
constexpr size_t CELL_CAPACITY = 64;

// Far-off or broken poses all fall into the outermost cells rather than overflow.
int cell_coord(btScalar v) {
  const float c = std::floor(float(v) / CELL_SIZE);
  return std::isnan(c) ? 0 : int(std::clamp(c, -1e9f, 1e9f));
}

}  // namespace

const HeldFilter* held_filter(const btCollisionObject* o) {
  if (!o) return nullptr;
  switch (o->getUserIndex()) {
    case StaticCollider::TAG: return &static_cast<const StaticCollider*>(o->getUserPointer())->filter;
    case ColliderCell::TAG: return &static_cast<const ColliderCell*>(o->getUserPointer())->key.filter;
    default: return nullptr;
  }
}

Node3D* held_node(const btCollisionObject* o, int part) {
  if (!o) return nullptr;
  switch (o->getUserIndex()) {
    case StaticCollider::TAG: return static_cast<const StaticCollider*>(o->getUserPointer())->owner;
    case ColliderCell::TAG: {
      const auto* cell = static_cast<const ColliderCell*>(o->getUserPointer());
      return part >= 0 && size_t(part) < cell->members.size() ? cell->members[size_t(part)]->owner : nullptr;
    }
    default: return nullptr;
  }
}

size_t StaticColliders::CellKeyHash::operator()(const ColliderCellKey& k) const {
  uint64_t h = 1469598103934665603ull;
  for (uint64_t v : {uint64_t(k.filter.layer), uint64_t(k.filter.mask), uint64_t(k.filter.pickable), uint64_t(uint32_t(k.x)),
                     uint64_t(uint32_t(k.y)), uint64_t(uint32_t(k.z))})
    h = (h ^ v) * 1099511628211ull;
  return size_t(h);
}

StaticColliders::StaticColliders(btCollisionWorld& world) : _world(world) {}

StaticColliders::~StaticColliders() {
  for (auto& cell : _cells)
    if (cell && cell->in_world) _world.removeCollisionObject(&cell->bt);
  for (size_t id = 0; id < _live.size(); ++id) {
    if (!_live[id]) continue;
    StaticCollider* c = at(int(id));
    if (c->in_world) _world.removeCollisionObject(c->alone.get());
    c->~StaticCollider();
  }
}

int StaticColliders::add(Node3D* owner, const HeldFilter& filter) {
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
  c->filter = filter;
  return id;
}

void StaticColliders::remove(int id) {
  StaticCollider* c = at(id);
  if (c->pending >= 0) _queue_list[size_t(c->pending)].id = -1;
  _detach(*c);
  c->~StaticCollider();
  _live[size_t(id)] = false;
  _free.push_back(id);
}

void StaticColliders::reshape(int id, std::shared_ptr<btCollisionShape> shape, const vec3& scale,
                              const btTransform& pose) {
  StaticCollider& c = *at(id);
  // Out of Bullet while its shape changes: pairs and child contacts made for the old shape go with it.
  _detach(c);
  c.shape = std::move(shape);
  c.built_scale = scale;
  _queue(id, pose);
}

void StaticColliders::move(int id, const btTransform& pose) {
  StaticCollider& c = *at(id);
  if (c.pending >= 0) {
    _queue_list[size_t(c.pending)].pose = pose;
  } else if (c.in_world) {
    c.alone->setWorldTransform(pose);
    c.alone->setInterpolationWorldTransform(pose);
    _world.updateSingleAabb(c.alone.get());
  } else if (c.cell >= 0) {
    // A cell enters the world in the flush that fills it, so this block stood. From
    // now on it moves alone, so that a block moved every frame does not refit its
    // cell (and redo the cell's contacts) each time.
    _detach(c);
    c.keeps_alone = true;
    _queue(id, pose);
  }
  // Otherwise it stands nowhere (no shape): its next shape comes with a pose.
}

void StaticColliders::set_filter(int id, const HeldFilter& filter) {
  StaticCollider& c = *at(id);
  if (c.filter == filter) return;
  const bool same_pairs = c.filter.layer == filter.layer && c.filter.mask == filter.mask;
  btTransform pose;
  const bool stands = _pose_of(c, pose);
  c.filter = filter;
  // Queued ones take the new filter when they are placed; a lone object's
  // pickable flag is read by every query.
  if (c.pending >= 0 || !stands || (c.in_world && same_pairs)) return;
  _detach(c);
  _queue(id, pose);
}

bool StaticColliders::_pose_of(const StaticCollider& c, btTransform& out) const {
  if (c.pending >= 0) {
    out = _queue_list[size_t(c.pending)].pose;
  } else if (c.cell >= 0) {
    out = _cells[size_t(c.cell)]->compound.getChildTransform(c.child);
  } else if (c.in_world) {
    out = c.alone->getWorldTransform();
  } else {
    return false;
  }
  return true;
}

void StaticColliders::_queue(int id, const btTransform& pose) {
  StaticCollider& c = *at(id);
  if (c.pending >= 0) {
    _queue_list[size_t(c.pending)].pose = pose;
    return;
  }
  c.pending = int(_queue_list.size());
  _queue_list.push_back(Pending{pose, id});
}

void StaticColliders::_detach(StaticCollider& c) {
  if (c.cell >= 0) {
    ColliderCell& cell = *_cells[size_t(c.cell)];
    const int i = c.child;
    // The compound moves its last child into the hole; its tree leaf is told
    // the new index here too, as not every Bullet release does it.
    cell.compound.removeChildShapeByIndex(i);
    cell.members[size_t(i)] = cell.members.back();
    cell.members.pop_back();
    if (size_t(i) < cell.members.size()) {
      cell.members[size_t(i)]->child = i;
      if (btDbvtNode* leaf = cell.compound.getChildList()[i].m_node) leaf->dataAsInt = i;
    }
    cell.refit = true;
    _mark(c.cell);
    c.cell = c.child = -1;
  }
  if (c.in_world) {
    _world.removeCollisionObject(c.alone.get());
    c.in_world = false;
  }
}

int StaticColliders::_open_cell(const ColliderCellKey& key) {
  int& open = _open.try_emplace(key, -1).first->second;
  if (open >= 0 && _cells[size_t(open)]->members.size() < CELL_CAPACITY) return open;
  int index;
  if (!_free_cells.empty()) {
    index = _free_cells.back();
    _free_cells.pop_back();
  } else {
    index = int(_cells.size());
    _cells.emplace_back();
  }
  _cells[size_t(index)] = std::make_unique<ColliderCell>();
  _cells[size_t(index)]->key = key;
  open = index;
  return index;
}

void StaticColliders::_mark(int cell) {
  ColliderCell& c = *_cells[size_t(cell)];
  if (c.dirty) return;
  c.dirty = true;
  _dirty.push_back(cell);
}

void StaticColliders::_place(int id, const btTransform& pose) {
  StaticCollider& c = *at(id);
  if (!c.shape) return;
  // A child of a cell must be convex: a mesh or compound child would give
  // queries its own part numbers in place of the child's.
  if (c.keeps_alone || !c.shape->isConvex()) {
    if (!c.alone) {
      c.alone = std::make_unique<btCollisionObject>();
      c.alone->setUserPointer(&c);
      c.alone->setUserIndex(StaticCollider::TAG);
      c.alone->setCollisionFlags(c.alone->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
      c.alone->setActivationState(ISLAND_SLEEPING);
    }
    c.alone->setCollisionShape(c.shape.get());
    c.alone->setWorldTransform(pose);
    c.alone->setInterpolationWorldTransform(pose);
    _world.addCollisionObject(c.alone.get(), int(c.filter.layer), int(c.filter.mask));
    c.in_world = true;
    return;
  }
  const btVector3& o = pose.getOrigin();
  const int index = _open_cell(ColliderCellKey{c.filter, cell_coord(o.x()), cell_coord(o.y()), cell_coord(o.z())});
  ColliderCell& cell = *_cells[size_t(index)];
  cell.compound.addChildShape(pose, c.shape.get());
  cell.members.push_back(&c);
  c.cell = index;
  c.child = int(cell.members.size()) - 1;
  // A cell already in the world meets its new child in its pairs by the revision Bullet keeps.
  _mark(index);
}

void StaticColliders::flush() {
  if (!_queue_list.empty()) {
    // Taken whole: a world being built queues every block once, and the list goes with the flush.
    std::vector<Pending> queued;
    queued.swap(_queue_list);
    for (const Pending& p : queued) {
      if (p.id < 0) continue;
      at(p.id)->pending = -1;
      _place(p.id, p.pose);
    }
  }
  for (int index : _dirty) {
    ColliderCell& cell = *_cells[size_t(index)];
    cell.dirty = false;
    if (cell.members.empty()) {
      if (cell.in_world) _world.removeCollisionObject(&cell.bt);
      auto open = _open.find(cell.key);
      if (open != _open.end() && open->second == index) _open.erase(open);
      _cells[size_t(index)].reset();
      _free_cells.push_back(index);
      continue;
    }
    if (cell.refit) cell.compound.recalculateLocalAabb();
    cell.refit = false;
    if (!cell.in_world) {
      _world.addCollisionObject(&cell.bt, int(cell.key.filter.layer), int(cell.key.filter.mask));
      cell.in_world = true;
    } else {
      _world.updateSingleAabb(&cell.bt);
    }
  }
  _dirty.clear();
}

}  // namespace engine
