/*
 * Keeps one record in a RenderScene in step with a scene node. Entering the tree registers the
 * node and yields a slot; the setters and the move and visibility hooks then only queue that slot.
 * The scene calls write_render_record during its sync, which reads the state as it stands then, so
 * several changes cost one write. Leaving the tree or destruction gives the slot back.
 */
#include "engine/scene/mesh_node.h"

#include "engine/scene/render_scene.h"

namespace engine {

MeshNode::MeshNode(const QString& name) : Node3D(name) {}

MeshNode::~MeshNode() { _unregister(); }

// Does nothing without a slot. Changes made before entering the tree are not lost, since
// registering queues a first write.
void MeshNode::_render_changed() {
  if (_scene && _slot >= 0) _scene->mark_dirty(_slot);
}

void MeshNode::set_mesh(const MeshPtr& mesh) {
  if (_mesh == mesh) return;
  _mesh = mesh;
  _render_changed();
  notify_watcher();
}

MaterialPtr MeshNode::surface_override_material(int surface) const {
  if (surface < 0 || surface >= int(_surface_overrides.size())) return nullptr;
  return _surface_overrides[size_t(surface)];
}

void MeshNode::set_surface_override_material(int surface, const MaterialPtr& material) {
  if (surface < 0) return;
  if (surface >= int(_surface_overrides.size())) {
    if (!material) return;
    // Setting surface 2 on an empty list makes three entries; the null ones at 0 and 1 fall
    // through to the mesh's own materials.
    _surface_overrides.resize(size_t(surface) + 1);
  }
  _surface_overrides[size_t(surface)] = material;
  _render_changed();
}

void MeshNode::set_material_override(const MaterialPtr& material) {
  if (_material_override == material) return;
  _material_override = material;
  _render_changed();
}

MaterialPtr MeshNode::active_material(int surface) const {
  if (_material_override) return _material_override;
  if (auto m = surface_override_material(surface)) return m;
  return _mesh ? _mesh->surface_material(surface) : nullptr;
}

void MeshNode::set_visibility_range_end(float d) {
  if (_range_end == d) return;
  _range_end = d;
  _render_changed();
}

void MeshNode::set_cast_shadow(bool on) {
  if (_cast_shadow == on) return;
  _cast_shadow = on;
  _render_changed();
}

AABB MeshNode::get_aabb() const { return _mesh ? _mesh->aabb() : AABB(); }

// Leaves owner and revision alone: the scene sets those.
void MeshNode::write_render_record(MeshRecord& r) const {
  r.mesh = _mesh;
  r.transform = global_transform();
  r.visibility_range_end = _range_end;
  r.cast_shadow = _cast_shadow;
  const int sc = surface_count();
  r.materials.resize(size_t(sc));
  for (int i = 0; i < sc; ++i) r.materials[size_t(i)] = active_material(i);
  r.visible = _mesh && sc > 0 && is_visible_in_tree();
  r.world_aabb = _mesh ? _mesh->aabb().transformed(r.transform) : AABB();
}

void MeshNode::enter_tree() {
  _unregister();
  _scene = RenderScene::of(this);
  if (_scene) _slot = _scene->add_mesh(this);
  Node3D::enter_tree();
}

void MeshNode::exit_tree() {
  _unregister();
  Node3D::exit_tree();
}

void MeshNode::_unregister() {
  if (_scene && _slot >= 0) _scene->remove_mesh(_slot);
  // Clearing both makes a second call do nothing, as when the destructor follows exit_tree.
  _scene = nullptr;
  _slot = -1;
}

void MeshNode::on_global_transform_changed() { _render_changed(); }

void MeshNode::on_visibility_changed() { _render_changed(); }

}  // namespace engine
