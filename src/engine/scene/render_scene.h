#pragma once

#include "engine/scene/record_table.h"
#include "engine/scene/render_records.h"

#include <QList>
#include <QObject>
#include <memory>
#include <vector>

namespace engine {

class Node;
class MeshNode;
class Camera3D;
class Light3D;
class Label3D;
class Environment;

// What a 3D world shows: one record per mesh instance, light, label and
// camera, and the environment in force. Nodes register in enter_tree and
// leave in exit_tree; a change (move, visibility in tree, parameters) only
// queues the node, and sync() has every queued node write its record once
// per frame. A renderer calls sync() and then reads the records only; headless
// runs have a scene and no renderer.
class RenderScene : public QObject {
  Q_OBJECT
public:
  explicit RenderScene(QObject* parent = nullptr);
  ~RenderScene() override;

  // The scene a node belongs to: its nearest World3D ancestor's, else the
  // default scene of its tree. Null outside a tree.
  static RenderScene* of(const Node* node);

  // --- registrations (called by the nodes); each returns the node's slot
  int add_mesh(MeshNode* node);
  void remove_mesh(int slot);
  void mark_dirty(int slot);
  int add_light(Light3D* light);
  void remove_light(int slot);
  void mark_light_dirty(int slot);
  int add_label(Label3D* label);
  void remove_label(int slot);
  void mark_label_dirty(int slot);
  int add_camera(Camera3D* camera);
  void remove_camera(Camera3D* camera, int slot);
  void mark_camera_dirty(int slot);
  // Environments by their node; the most recently added one that has an
  // environment is in force.
  void add_environment(const void* owner, const std::shared_ptr<Environment>& env);
  void set_environment(const void* owner, const std::shared_ptr<Environment>& env);
  void remove_environment(const void* owner);

  // The camera that draws this scene: the one made current last, or the first
  // registered when none was made current.
  Camera3D* current_camera() const;
  void set_current_camera(Camera3D* camera);
  std::shared_ptr<Environment> environment() const;

  // Has every queued node write its record; a renderer calls it before drawing.
  void sync();

  // --- the records (read after sync())
  const std::vector<MeshRecord>& mesh_records() const { return _meshes.records(); }
  const std::vector<LightRecord>& light_records() const { return _lights.records(); }
  const std::vector<LabelRecord>& label_records() const { return _labels.records(); }
  // The current camera's record, or null.
  const CameraRecord* current_camera_record() const;
  int mesh_count() const { return _meshes.live(); }
  // Instances that sync() found visible (headless checks).
  int visible_mesh_count() const;
  int light_count() const { return _lights.live(); }
  int label_count() const { return _labels.live(); }
  int camera_count() const { return int(_cameras.size()); }

  // Moves with every change; a renderer skips work while it stands still.
  quint64 revision() const { return _revision; }
  // Moves whenever a node pushes a change (queued, added, removed, camera or
  // environment swapped): a view that drew at this count need not draw again.
  quint64 change_count() const { return _changes; }
  // Unique in the process, never reused (renderers key their caches by it).
  quint64 id() const { return _id; }

Q_SIGNALS:
  void current_camera_changed();

private:
  struct EnvironmentEntry {
    const void* owner;
    std::shared_ptr<Environment> env;
  };

  RecordTable<MeshRecord, MeshNode> _meshes;
  RecordTable<LightRecord, Light3D> _lights;
  RecordTable<LabelRecord, Label3D> _labels;
  RecordTable<CameraRecord, Camera3D> _camera_records;
  QList<Camera3D*> _cameras;  // in registration order, for hand-over
  std::vector<EnvironmentEntry> _envs;
  Camera3D* _current = nullptr;
  quint64 _light_order = 0;
  quint64 _revision = 1;
  quint64 _changes = 1;
  quint64 _id;
};

}  // namespace engine
