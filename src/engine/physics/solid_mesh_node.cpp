#include "engine/physics/solid_mesh_node.h"

#include "engine/physics/physics_world.h"

namespace engine {

SolidMeshNode::SolidMeshNode(const QString& name) : MeshNode(name) {}

SolidMeshNode::~SolidMeshNode() { _leave(); }

void SolidMeshNode::set_collision_shape(const Shape& shape) {
  _shape = shape;
  if (_world) _world->_place_static(_collider, _shape, global_transform(), true);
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
    _collider = w->_add_static(this, _shape, global_transform(), _layer, _mask, _pickable);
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
  if (_world) _world->_place_static(_collider, _shape, global_transform(), false);
}

}  // namespace engine
