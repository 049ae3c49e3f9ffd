#pragma once

#include "engine/math/aabb.h"
#include "engine/math/math.h"
#include "engine/scene/material.h"
#include "engine/scene/mesh.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

namespace engine {

class Node;
class MeshNode;
class Camera3D;
class Light3D;
class Label3D;
class WorldEnvironment;
class Environment;

// What a 3D world shows: the render instances its nodes registered. A
// renderer reads it; headless runs have one and no renderer. Nodes register
// in enter_tree and leave in exit_tree; moves and visibility changes only mark
// an instance dirty, and sync() pulls the new state once per frame.
class RenderScene : public QObject {
  Q_OBJECT
public:
  // One mesh node's instance. Slots are reused after removal.
  struct MeshItem {
    MeshNode* node = nullptr;  // null for a free slot
    MeshPtr mesh;
    std::vector<MaterialPtr> materials;  // effective material per surface (may be null)
    Transform3D transform;               // global
    AABB world_aabb;
    float visibility_range_end = 0.0f;  // 0: no limit
    bool visible = false;               // visible in tree and has a mesh
    bool cast_shadow = true;
    bool dirty = false;
    quint64 revision = 0;  // scene revision of the last change
  };

  explicit RenderScene(QObject* parent = nullptr);
  ~RenderScene() override;

  // The scene a node belongs to: its nearest World3D ancestor's, else the
  // default scene of its tree. Null outside a tree.
  static RenderScene* of(const Node* node);

  // --- mesh instances (called by MeshNode)
  int add_mesh(MeshNode* node);
  void remove_mesh(int slot);
  void mark_dirty(int slot);

  // --- other registrations (read directly from the nodes by a renderer)
  void add_light(Light3D* light);
  void remove_light(Light3D* light);
  void add_label(Label3D* label);
  void remove_label(Label3D* label);
  void add_camera(Camera3D* camera);
  void remove_camera(Camera3D* camera);
  void add_environment(WorldEnvironment* env);
  void remove_environment(WorldEnvironment* env);

  // The camera that draws this scene: the one made current last, or the first
  // registered when none was made current.
  Camera3D* current_camera() const;
  void set_current_camera(Camera3D* camera);
  // The environment of the most recently added environment node, or null.
  std::shared_ptr<Environment> environment() const;

  // Pulls the state of every dirty instance; a renderer calls it before drawing.
  void sync();

  const std::vector<MeshItem>& mesh_items() const { return _items; }
  int mesh_count() const { return _live; }
  // Instances that sync() found visible (headless checks).
  int visible_mesh_count() const;
  const QList<Light3D*>& lights() const { return _lights; }
  const QList<Label3D*>& labels() const { return _labels; }
  const QList<Camera3D*>& cameras() const { return _cameras; }

  // Moves with every change; a renderer skips work while it stands still.
  quint64 revision() const { return _revision; }
  // Unique in the process, never reused (renderers key their caches by it).
  quint64 id() const { return _id; }

Q_SIGNALS:
  void current_camera_changed();

private:
  void _pull(MeshItem& item);

  std::vector<MeshItem> _items;
  std::vector<int> _free;
  std::vector<int> _dirty;
  int _live = 0;
  QList<Light3D*> _lights;
  QList<Label3D*> _labels;
  QList<Camera3D*> _cameras;
  QList<WorldEnvironment*> _envs;
  Camera3D* _current = nullptr;
  quint64 _revision = 1;
  quint64 _id;
};

}  // namespace engine
