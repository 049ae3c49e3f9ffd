#include "engine/physics/solid_mesh_node.h"

#include "engine/physics/physics_world.h"

#include <iterator>

namespace engine {

namespace {

// A world of blocks has a handful of shapes among many thousand nodes: the
// last few made on this thread are handed out again. Triangle meshes are kept
// apart, so a dropped sculpture's mesh does not stay alive here.
std::shared_ptr<const Shape> shared_shape(const Shape& shape) {
  if (shape.type() == Shape::Type::TriangleMesh) return std::make_shared<const Shape>(shape);
  thread_local std::shared_ptr<const Shape> recent[8];
  thread_local size_t next = 0;
  for (const auto& s : recent) {
    if (s && *s == shape) return s;
  }
  auto made = std::make_shared<const Shape>(shape);
  recent[next++ % std::size(recent)] = made;
  return made;
}

const Shape& no_shape() {
  static const Shape none;
  return none;
}

}  // namespace

SolidMeshNode::SolidMeshNode(const QString& name) : MeshNode(name) {}

const Shape& SolidMeshNode::collision_shape() const { return _shape ? *_shape : no_shape(); }

SolidMeshNode::~SolidMeshNode() { _leave(); }

void SolidMeshNode::set_collision_shape(const Shape& shape) {
  _shape = shared_shape(shape);
  if (_world) _world->_place_static(_collider, *_shape, global_transform(), true);
}

void SolidMeshNode::set_collision_layer(uint32_t layer) {
  _layer = layer;
  _push_filter();
}

void SolidMeshNode::set_collision_mask(uint32_t mask) {
  _mask = mask;
  _push_filter();
}

void SolidMeshNode::set_ray_pickable(bool on) {
  _pickable = on;
  _push_filter();
}

void SolidMeshNode::_push_filter() {
  if (_world) _world->_filter_static(_collider, _layer, _mask, _pickable);
}

void SolidMeshNode::enter_tree() {
  MeshNode::enter_tree();
  _leave();
  if (PhysicsWorld* w = PhysicsWorld::find(this)) {
    _world = w;
    _collider = w->_add_static(this, collision_shape(), global_transform(), _layer, _mask, _pickable);
  }
}

void SolidMeshNode::exit_tree() {
  _leave();
  MeshNode::exit_tree();
}

void SolidMeshNode::_leave() {
  if (_world) _world->_remove_static(_collider);
  _world_gone();
}

void SolidMeshNode::on_global_transform_changed() {
  MeshNode::on_global_transform_changed();
  if (_world) _world->_place_static(_collider, collision_shape(), global_transform(), false);
}

}  // namespace engine
