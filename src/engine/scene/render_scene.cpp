#include "engine/scene/render_scene.h"

#include "engine/core/scene_tree.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/label3d.h"
#include "engine/scene/light3d.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/world3d.h"
#include "engine/scene/world_environment.h"

#include <QHash>

namespace engine {

namespace {
QHash<const SceneTree*, RenderScene*>& default_scenes() {
  static QHash<const SceneTree*, RenderScene*> scenes;
  return scenes;
}
}  // namespace

namespace {
quint64 g_next_scene_id = 1;
}

RenderScene::RenderScene(QObject* parent) : QObject(parent), _id(g_next_scene_id++) {}

RenderScene::~RenderScene() {
  for (auto it = default_scenes().begin(); it != default_scenes().end();) {
    if (it.value() == this) it = default_scenes().erase(it);
    else ++it;
  }
}

RenderScene* RenderScene::of(const Node* node) {
  if (!node || !node->tree()) return nullptr;
  for (const Node* p = node->parent_node(); p; p = p->parent_node()) {
    if (auto* w = qobject_cast<const World3D*>(p)) return w->render_scene();
  }
  SceneTree* tree = node->tree();
  auto& scenes = default_scenes();
  auto it = scenes.find(tree);
  if (it != scenes.end()) return it.value();
  auto* scene = new RenderScene(tree);
  scenes.insert(tree, scene);
  return scene;
}

int RenderScene::add_mesh(MeshNode* node) {
  int slot;
  if (!_free.empty()) {
    slot = _free.back();
    _free.pop_back();
  } else {
    slot = int(_items.size());
    _items.emplace_back();
  }
  MeshItem& it = _items[size_t(slot)];
  it = MeshItem();
  it.node = node;
  ++_live;
  mark_dirty(slot);
  return slot;
}

void RenderScene::remove_mesh(int slot) {
  if (slot < 0 || slot >= int(_items.size()) || !_items[size_t(slot)].node) return;
  MeshItem& it = _items[size_t(slot)];
  it = MeshItem();
  it.revision = ++_revision;
  _free.push_back(slot);
  --_live;
}

void RenderScene::mark_dirty(int slot) {
  if (slot < 0 || slot >= int(_items.size())) return;
  MeshItem& it = _items[size_t(slot)];
  if (!it.node || it.dirty) return;
  it.dirty = true;
  _dirty.push_back(slot);
}

void RenderScene::_pull(MeshItem& item) {
  MeshNode* n = item.node;
  item.dirty = false;
  item.revision = ++_revision;
  item.mesh = n->mesh();
  item.transform = n->global_transform();
  item.visibility_range_end = n->visibility_range_end();
  item.cast_shadow = n->cast_shadow();
  const int sc = n->surface_count();
  item.materials.resize(size_t(sc));
  for (int i = 0; i < sc; ++i) item.materials[size_t(i)] = n->active_material(i);
  item.visible = item.mesh && sc > 0 && n->is_visible_in_tree();
  item.world_aabb = item.mesh ? item.mesh->aabb().transformed(item.transform) : AABB();
}

void RenderScene::sync() {
  if (_dirty.empty()) return;
  // A slot may have been freed (and even reused) after being queued.
  for (int slot : _dirty) {
    MeshItem& it = _items[size_t(slot)];
    if (it.node && it.dirty) _pull(it);
  }
  _dirty.clear();
}

int RenderScene::visible_mesh_count() const {
  int n = 0;
  for (const MeshItem& it : _items) n += (it.node && it.visible) ? 1 : 0;
  return n;
}

void RenderScene::add_light(Light3D* light) {
  if (!_lights.contains(light)) _lights.append(light);
  ++_revision;
}

void RenderScene::remove_light(Light3D* light) {
  _lights.removeAll(light);
  ++_revision;
}

void RenderScene::add_label(Label3D* label) {
  if (!_labels.contains(label)) _labels.append(label);
  ++_revision;
}

void RenderScene::remove_label(Label3D* label) {
  _labels.removeAll(label);
  ++_revision;
}

void RenderScene::add_camera(Camera3D* camera) {
  if (_cameras.contains(camera)) return;
  _cameras.append(camera);
  if (!_current) set_current_camera(camera);
}

void RenderScene::remove_camera(Camera3D* camera) {
  _cameras.removeAll(camera);
  if (_current == camera) {
    _current = nullptr;
    if (!_cameras.isEmpty()) _current = _cameras.first();
    Q_EMIT current_camera_changed();
  }
}

Camera3D* RenderScene::current_camera() const { return _current; }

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
  Q_EMIT current_camera_changed();
  if (old) Q_EMIT old->current_changed();
  if (camera) Q_EMIT camera->current_changed();
}

void RenderScene::add_environment(WorldEnvironment* env) {
  _envs.removeAll(env);
  _envs.append(env);
}

void RenderScene::remove_environment(WorldEnvironment* env) { _envs.removeAll(env); }

std::shared_ptr<Environment> RenderScene::environment() const {
  for (int i = int(_envs.size()) - 1; i >= 0; --i) {
    if (_envs[i]->environment()) return _envs[i]->environment();
  }
  return nullptr;
}

}  // namespace engine
