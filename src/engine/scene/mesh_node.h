#pragma once

#include "engine/math/aabb.h"
#include "engine/scene/material.h"
#include "engine/scene/mesh.h"
#include "engine/scene/node3d.h"
#include "engine/scene/render_records.h"

#include <vector>

namespace engine {

class RenderScene;

// A node that shows a mesh. Materials: the whole-node override wins, then the
// per-surface override, then the mesh surface's own material.
class MeshNode : public Node3D {
  Q_OBJECT
public:
  explicit MeshNode(const QString& name = QStringLiteral("MeshInstance3D"));
  ~MeshNode() override;

  const MeshPtr& mesh() const { return _mesh; }
  void set_mesh(const MeshPtr& mesh);

  MaterialPtr surface_override_material(int surface) const;
  void set_surface_override_material(int surface, const MaterialPtr& material);
  int surface_override_count() const { return int(_surface_overrides.size()); }
  const MaterialPtr& material_override() const { return _material_override; }
  void set_material_override(const MaterialPtr& material);
  // What is drawn on that surface.
  MaterialPtr active_material(int surface) const;
  int surface_count() const { return _mesh ? _mesh->surface_count() : 0; }

  // Not drawn farther than this from the camera (0: no limit).
  float visibility_range_end() const { return _range_end; }
  void set_visibility_range_end(float d);
  bool cast_shadow() const { return _cast_shadow; }
  void set_cast_shadow(bool on);

  // The mesh's box in the node's own space (empty without a mesh).
  AABB get_aabb() const;

  // What the renderer draws of this node (its RenderScene asks when synced).
  void write_render_record(MeshRecord& r) const;

protected:
  void enter_tree() override;
  void exit_tree() override;
  void on_global_transform_changed() override;
  void on_visibility_changed() override;

private:
  friend class RenderScene;
  void _unregister();
  void _render_changed();
  // The scene is going and has dropped the record.
  void _scene_gone() {
    _scene = nullptr;
    _slot = -1;
  }

  // First, so that it fits in the space the base class leaves at its end.
  bool _cast_shadow = true;
  MeshPtr _mesh;
  MaterialList _surface_overrides;
  MaterialPtr _material_override;
  // Set while registered; the scene tells the node before it goes.
  RenderScene* _scene = nullptr;
  float _range_end = 0.0f;
  int _slot = -1;
};

}  // namespace engine
