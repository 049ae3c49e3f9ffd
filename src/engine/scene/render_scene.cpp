/*
 * Collects what a renderer draws from the nodes of one world or tree. Nodes register for a slot
 * and mark it when they change; sync then has each marked node write its record and stamps it with
 * a new _revision. That counter is shared by all four tables and the environments, while _changes
 * also moves on a mere mark, before anything is written. The current camera and the environment
 * are chosen here from the registered ones.
 */
#include "engine/scene/render_scene.h"

#include "engine/core/scene_tree.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/label3d.h"
#include "engine/scene/light3d.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/world3d.h"

#include <QHash>

namespace engine {

namespace {
QHash<const SceneTree*, RenderScene*>& default_scenes() {
  static QHash<const SceneTree*, RenderScene*> scenes;
  return scenes;
}

quint64 g_next_scene_id = 1;
}  // namespace

RenderScene::RenderScene(QObject* parent) : QObject(parent), _id(g_next_scene_id++) {}

RenderScene::~RenderScene() {
  for (int slot = 0; slot < int(_meshes.records().size()); ++slot) {
    if (MeshNode* n = _meshes.source(slot)) n->_scene_gone();
  }
  for (auto it = default_scenes().begin(); it != default_scenes().end();) {
    // Drops the map entry, or of() could return a deleted scene. erase already yields the next
    // position, so only the other branch advances.
    if (it.value() == this) it = default_scenes().erase(it);
    else ++it;
  }
}

RenderScene* RenderScene::of(const Node* node) {
  if (!node || !node->tree()) return nullptr;
  // Starts at the parent, so a World3D itself belongs to the scene around it. The nearest
  // enclosing world wins; without one the tree's default scene is used, made on first demand.
  for (const Node* p = node->parent_node(); p; p = p->parent_node()) {
    if (auto* w = qobject_cast<const World3D*>(p)) return w->render_scene();
  }
  SceneTree* tree = node->tree();
  auto& scenes = default_scenes();
  auto it = scenes.find(tree);
  if (it != scenes.end()) return it.value();
  // Owned by the tree as its QObject parent, and so deleted along with it.
  auto* scene = new RenderScene(tree);
  scenes.insert(tree, scene);
  return scene;
}

// --- meshes

int RenderScene::add_mesh(MeshNode* node) {
  ++_changes;
  return _meshes.add(node, node->instance_id());
}

void RenderScene::remove_mesh(int slot) {
  ++_changes;
  _meshes.remove(slot, ++_revision);
}

void RenderScene::mark_dirty(int slot) {
  ++_changes;
  _meshes.mark(slot);
}

// Counts the records as last synced: a mesh just added is not counted until sync has written it.
int RenderScene::visible_mesh_count() const {
  int n = 0;
  for (const MeshRecord& r : _meshes.records()) n += (r.owner && r.visible) ? 1 : 0;
  return n;
}

// --- lights and labels

int RenderScene::add_light(Light3D* light) {
  ++_changes;
  const int slot = _lights.add(light, light->instance_id());
  // Slots are reused, so they don't show age. If the light in slot 0 (order 1) goes and a new one
  // takes the slot, it gets a higher order than the light in slot 1, which is now the first.
  _lights.at(slot).order = ++_light_order;
  ++_revision;
  return slot;
}

void RenderScene::remove_light(int slot) {
  ++_changes;
  _lights.remove(slot, ++_revision);
}

void RenderScene::mark_light_dirty(int slot) {
  ++_changes;
  _lights.mark(slot);
}

int RenderScene::add_label(Label3D* label) {
  ++_changes;
  const int slot = _labels.add(label, label->instance_id());
  ++_revision;
  return slot;
}

void RenderScene::remove_label(int slot) {
  ++_changes;
  _labels.remove(slot, ++_revision);
}

void RenderScene::mark_label_dirty(int slot) {
  ++_changes;
  _labels.mark(slot);
}

// --- cameras

int RenderScene::add_camera(Camera3D* camera) {
  ++_changes;
  if (!_cameras.contains(camera)) _cameras.append(camera);
  const int slot = _camera_records.add(camera, camera->instance_id());
  // The camera must be in _cameras by now, since set_current_camera ignores unlisted ones.
  if (!_current) set_current_camera(camera);
  return slot;
}

void RenderScene::remove_camera(Camera3D* camera, int slot) {
  ++_changes;
  _camera_records.remove(slot, ++_revision);
  _cameras.removeAll(camera);
  if (_current == camera) {
    _current = nullptr;
    // The leaving camera is already off the list, so this picks the earliest added of those left.
    if (!_cameras.isEmpty()) _current = _cameras.first();
    Q_EMIT current_camera_changed();
  }
}

void RenderScene::mark_camera_dirty(int slot) {
  ++_changes;
  _camera_records.mark(slot);
}

Camera3D* RenderScene::current_camera() const { return _current; }

// Points into the table's vector, so don't keep it across add_camera, which may move the records.
// Its values are those of the last sync.
const CameraRecord* RenderScene::current_camera_record() const {
  if (!_current) return nullptr;
  for (int slot = 0; slot < int(_camera_records.records().size()); ++slot) {
    if (_camera_records.source(slot) == _current) return _camera_records.record(slot);
  }
  return nullptr;
}

// With cameras A and B and A current, passing null selects B. With A alone no other is found, and
// the current camera becomes null.
void RenderScene::set_current_camera(Camera3D* camera) {
  if (camera && !_cameras.contains(camera)) return;
  if (!camera && !_cameras.isEmpty()) {
    // Clearing the current camera hands over to another one, as when it leaves.
    for (Camera3D* c : _cameras) {
      if (c != _current) {
        camera = c;
        break;
      }
    }
  }
  if (_current == camera) return;
  Camera3D* old = _current;
  _current = camera;
  ++_revision;
  ++_changes;
  Q_EMIT current_camera_changed();
  if (old) Q_EMIT old->current_changed();
  if (camera) Q_EMIT camera->current_changed();
}

// --- environments

void RenderScene::add_environment(const void* owner, const std::shared_ptr<Environment>& env) {
  // An owner has one entry at most; adding it again moves it to the end, where it takes
  // precedence. set_environment keeps its place.
  remove_environment(owner);
  _envs.push_back({owner, env});
  ++_revision;
  ++_changes;
}

void RenderScene::set_environment(const void* owner, const std::shared_ptr<Environment>& env) {
  for (EnvironmentEntry& e : _envs) {
    if (e.owner == owner) {
      e.env = env;
      ++_revision;
      ++_changes;
      return;
    }
  }
}

void RenderScene::remove_environment(const void* owner) {
  for (auto it = _envs.begin(); it != _envs.end(); ++it) {
    if (it->owner == owner) {
      _envs.erase(it);
      ++_revision;
      ++_changes;
      return;
    }
  }
}

// The latest added entry with an environment wins. Entries holding null are passed over, so an
// earlier owner's shows through.
std::shared_ptr<Environment> RenderScene::environment() const {
  for (auto it = _envs.rbegin(); it != _envs.rend(); ++it) {
    if (it->env) return it->env;
  }
  return nullptr;
}

// --- sync

void RenderScene::sync() {
  // Stamped after each write with a number of its own, so a reader can compare revisions to find
  // the records that changed. A write must not mark slots of the table being synced, as that would
  // grow the queue while it is walked.
  auto stamp = [this](auto& record) { record.revision = ++_revision; };
  _meshes.sync([&](const MeshNode& n, MeshRecord& r) {
    n.write_render_record(r);
    stamp(r);
  });
  _lights.sync([&](const Light3D& n, LightRecord& r) {
    n.write_render_record(r);
    stamp(r);
  });
  _labels.sync([&](const Label3D& n, LabelRecord& r) {
    n.write_render_record(r);
    stamp(r);
  });
  _camera_records.sync([&](const Camera3D& n, CameraRecord& r) {
    n.write_render_record(r);
    stamp(r);
  });
}

}  // namespace engine
