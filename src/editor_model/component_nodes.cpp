/*
 * Keeps one scene node per entity record for lights, sounds, text labels, click detectors and
 * decals. sync_entity_node picks the sync step by the record's Type; that step reuses the live
 * node in its map or makes one, places it and applies the record. A node whose ParentId names a
 * block hangs under that block, any other goes under the block store's hub at a computed anchor.
 * The maps hold guarded pointers, and a node already queued for deletion counts as absent, so a
 * replacement can be made in the same frame. Without a hub the sync steps make nothing.
 */
#include "editor_model/component_nodes.h"

#include "editor_model/block_store.h"
#include "editor_model/entity_store.h"
#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/core/variant_util.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/omni_light.h"
#include "engine/scene/spot_light.h"
#include "world/click_detector_node.h"
#include "world/decal_node.h"
#include "world/light_placement.h"
#include "world/sound_node.h"
#include "world/text_label_node.h"

#include <utility>

using engine::MeshNode;
using engine::Node3D;
using engine::print;
using engine::vec3;

namespace {

const QString S_ID = QStringLiteral("Id");
const QString S_TYPE = QStringLiteral("Type");
const QString S_PARENT = QStringLiteral("ParentId");

QString id_of(const QVariantMap& r) { return r.value(S_ID).toString(); }
QString type_of(const QVariantMap& r) { return r.value(S_TYPE).toString(); }
// A missing key reads as an empty string, so a record without ParentId simply has no parent.
QString parent_of(const QVariantMap& r) { return r.value(S_PARENT).toString(); }

// An unknown id, a node already freed and a node waiting to be freed all give null, so callers
// need one check only.
template <class T> T* live(const QHash<QString, QPointer<T>>& map, const QString& id) {
  T* n = map.value(id).data();
  return n && !n->is_queued_for_deletion() ? n : nullptr;
}

// A new node for the id, or the live one the map holds.
template <class T, class Make> T* node_for(QHash<QString, QPointer<T>>& map, const QString& id, Make make) {
  if (T* n = live(map, id)) return n;
  T* n = make();
  // Insert overwrites the entry of a node that is gone or queued under the same id.
  map.insert(id, n);
  return n;
}

// The size before the block's scale, in the block's own space: callers multiply by scale() where
// they need the full size.
vec3 mesh_size(const MeshNode* block) { return block->get_aabb().size; }

}  // namespace

engine::Node* ComponentNodes::_root() const { return _blocks.hub(); }

// Null counts as retired, which lets callers pass a lookup result on unchecked.
bool ComponentNodes::_retired(const engine::Node* node) { return !node || node->is_queued_for_deletion(); }

// Does nothing for a node already queued, so its name gets the suffix once. The map entry is left
// to the caller to drop.
void ComponentNodes::_retire(engine::Node* node) {
  if (_retired(node)) return;
  // The replacement made this frame takes the name while this one waits.
  node->set_name(node->name() + QStringLiteral("_old"));
  node->queue_free();
}

engine::Light3D* ComponentNodes::light_node(const QString& id) const { return live(_lights, id); }
SoundNode* ComponentNodes::sound_node(const QString& id) const { return live(_sounds, id); }
TextLabelNode* ComponentNodes::text_node(const QString& id) const { return live(_texts, id); }
ClickDetectorNode* ComponentNodes::click_node(const QString& id) const { return live(_clicks, id); }
DecalNode* ComponentNodes::decal_node(const QString& id) const { return live(_decals, id); }

// ---------------------------------------------------------------- placement

vec3 ComponentNodes::light_anchor_position(const QVariantMap& record) {
  const QString parent = parent_of(record);
  if (parent.isEmpty()) return ROOT_ANCHOR;
  if (MeshNode* b = _blocks.by_id(parent)) return b->global_position();
  if (!_entities.contains(parent)) return ROOT_ANCHOR;
  // The parent is an entity, not a block, so the anchor is the mean of its member blocks'
  // positions: members at x 0 and x 6 give x 3. Ids without a block are not counted, and with none
  // left ROOT_ANCHOR is returned instead of dividing by zero.
  vec3 sum(0.0f);
  int n = 0;
  for (const QString& bid : _entities.member_ids(parent)) {
    if (MeshNode* b = _blocks.by_id(bid)) {
      sum += b->global_position();
      ++n;
    }
  }
  return n ? sum / float(n) : ROOT_ANCHOR;
}

// False means there is no such block and the node was not touched; the caller then has to place it
// under the root.
bool ComponentNodes::_hang_on_block(Node3D* node, const QString& parent_id) {
  MeshNode* block = parent_id.isEmpty() ? nullptr : _blocks.by_id(parent_id);
  if (!block) return false;
  if (node->parent_node() != block) {
    if (node->parent_node()) node->parent_node()->remove_child(node);
    block->add_child(node);
  }
  // Puts the node at the block's origin on every call, even when the parent did not change. An
  // offset from there has to be set afterwards.
  node->set_position(vec3(0.0f));
  return true;
}

void ComponentNodes::attach_component_to_parent(Node3D* node, const QVariantMap& record) {
  if (!node || _hang_on_block(node, parent_of(record))) return;
  engine::Node* root = _root();
  if (!root) return;
  if (node->parent_node() != root) {
    if (node->parent_node()) node->parent_node()->remove_child(node);
    root->add_child(node);
  }
  // Set after the move to the root, so the world position is resolved against the final parent.
  node->set_global_position(light_anchor_position(record));
}

void ComponentNodes::refresh_component_fit_for_block(const QString& block_id) {
  MeshNode* block = block_id.isEmpty() ? nullptr : _blocks.by_id(block_id);
  if (!block || !block->mesh()) return;
  const vec3 size = mesh_size(block) * block->scale();
  // This walks the store's own list rather than a copy, so nothing in the loop may add or remove
  // entities.
  for (const QVariantMap& e : std::as_const(_entities.list())) {
    if (parent_of(e) != block_id) continue;
    const QString type = type_of(e);
    if (type == QLatin1String("TextLabel")) {
      if (TextLabelNode* n = text_node(id_of(e))) {
        n->set_block_size(size);
        // A label is applied again after its new size, while a decal below takes the size alone.
        n->apply(e);
      }
    } else if (type == QLatin1String("Decal")) {
      if (DecalNode* n = decal_node(id_of(e))) n->set_block_size(size);
    }
  }
}

// ---------------------------------------------------------------- lights

QVariantMap* ComponentNodes::_light_record(const QString& id) {
  QVariantMap* e = id.isEmpty() ? nullptr : _entities.find(id);
  return e && type_of(*e) == QLatin1String("Light") ? e : nullptr;
}

// Turns a direction in block space into the world. For an entity parent the first member that has
// a block decides; with no block at all the direction is taken as a world one unchanged.
vec3 ComponentNodes::_light_facing_dir(const QVariantMap& record, const vec3& local_dir) {
  const QString parent = parent_of(record);
  if (parent.isEmpty()) return local_dir;
  MeshNode* block = _blocks.by_id(parent);
  if (!block && _entities.contains(parent)) {
    for (const QString& bid : _entities.member_ids(parent)) {
      if ((block = _blocks.by_id(bid))) break;
    }
  }
  return block ? block->global_transform().basis * local_dir : local_dir;
}

void ComponentNodes::sync_light_node(const QVariantMap& record) {
  if (type_of(record) != QLatin1String("Light")) return;
  const QString id = id_of(record);
  engine::Node* root = _root();
  if (!root) {
    print(QStringLiteral("⚠️ sync_light_node: parent is null, skipping light %1").arg(id));
    return;
  }
  const QString type = LightPlacement::light_type(record);
  engine::Light3D* light = light_node(id);
  // The light's class depends on its type, so a node tagged with another type cannot be updated in
  // place and is replaced.
  if (light && light->get_meta(LightPlacement::TYPE_TAG).toString() != type) {
    _retire(light);
    _lights.remove(id);
    light = nullptr;
  }
  if (!light) {
    if (LightPlacement::is_spot(type)) light = new engine::SpotLight(QStringLiteral("Light_") + id);
    else light = new engine::OmniLight(QStringLiteral("Light_") + id);
    light->set_meta(LightPlacement::TYPE_TAG, type);
    _lights.insert(id, light);
    root->add_child(light);
  }
  LightPlacement::apply_settings(light, record);
  // Loops over a copy of the child list, so the walk stays valid whatever retiring a child does to
  // the list.
  for (engine::Node* child : std::vector<engine::Node*>(light->children())) {
    if (qobject_cast<MeshNode*>(child) || child->name() == QLatin1String("Bulb") || child->name() == QLatin1String("LightBulb")) {
      _retire(child);
    }
  }

  const QString parent = parent_of(record);
  const bool on_block = _hang_on_block(light, parent);
  if (!on_block) {
    if (light->parent_node() != root) {
      if (light->parent_node()) light->parent_node()->remove_child(light);
      root->add_child(light);
    }
    light->set_global_position(light_anchor_position(record));
  }

  const QString facing = engine::vget_string(record, QStringLiteral("Facing"), QStringLiteral("Top"));
  vec3 dir = LightPlacement::facing_local_dir(facing);
  // On a block the light inherits the block's rotation, so its direction stays local; turning it
  // here too would rotate it twice. Off a block nothing is inherited, and the direction of an
  // entity parent's block has to be worked in.
  if (!on_block) dir = _light_facing_dir(record, dir);
  const double rot_x = engine::vget_double(record, QStringLiteral("RotX"), 0.0);
  const double rot_y = engine::vget_double(record, QStringLiteral("RotY"), 0.0);
  // Compares the squared length: a direction no longer than 0.01 gives no usable orientation, and
  // the light keeps the basis it has.
  if (glm::dot(dir, dir) > 0.0001f) light->set_basis(LightPlacement::orientation(dir, rot_x, rot_y));
  // A spot light moves from the block's centre, where _hang_on_block put it, out to a face; other
  // lights stay at the centre. This needs the basis set just above. Half the unscaled mesh size is
  // right because the position is local and the block's scale applies on top: a mesh 2 high gives
  // 1.
  if (on_block && qobject_cast<engine::SpotLight*>(light)) {
    // The cast holds because on_block means _hang_on_block made a MeshNode the parent.
    auto* block = static_cast<MeshNode*>(light->parent_node());
    light->set_position(LightPlacement::face_offset_local(light->basis(), mesh_size(block) * 0.5f));
  }

  const engine::Color c = light->color();
  print(QStringLiteral("[LIGHT] %1 %2: color=(%3, %4, %5) dir=%6 facing=%7 rot=(%8, %9) pos=%10 parent=%11")
            .arg(type, id)
            .arg(double(c.r), 0, 'g', 3)
            .arg(double(c.g), 0, 'g', 3)
            .arg(double(c.b), 0, 'g', 3)
            .arg(LightPlacement::vec_text(dir), facing)
            .arg(rot_x)
            .arg(rot_y)
            .arg(LightPlacement::vec_text(light->global_position()),
                 light->parent_node() ? light->parent_node()->name() : QStringLiteral("null")));
}

vec3 ComponentNodes::get_light_anchor(const QString& id) {
  const QVariantMap* e = _light_record(id);
  return e ? light_anchor_position(*e) : ROOT_ANCHOR;
}

vec3 ComponentNodes::get_light_facing_dir(const QString& id) {
  const QVariantMap* e = _light_record(id);
  // Straight down when the id is empty, unknown or not a light's.
  if (!e) return vec3(0.0f, -1.0f, 0.0f);
  return _light_facing_dir(*e, LightPlacement::record_facing(*e));
}

void ComponentNodes::remove_light_node(const QString& id) {
  // The lookup needs the map entry, so the node is retired before the entry goes.
  _retire(light_node(id));
  _lights.remove(id);
}

// ---------------------------------------------------------------- components

void ComponentNodes::sync_sound_node(const QVariantMap& record) {
  if (type_of(record) != QLatin1String("Sound")) return;
  const QString id = id_of(record);
  if (!_root()) {
    print(QStringLiteral("⚠️ sync_sound_node: parent is null, skipping %1").arg(id));
    return;
  }
  SoundNode* n = node_for(_sounds, id, [&] { return new SoundNode(QStringLiteral("Sound_") + id); });
  n->project_path = _project_path ? _project_path() : QString();
  n->editor_mode = true;
  attach_component_to_parent(n, record);
  n->apply(record);
}

void ComponentNodes::sync_text_node(const QVariantMap& record) {
  if (type_of(record) != QLatin1String("TextLabel") || !_root()) return;
  const QString id = id_of(record);
  TextLabelNode* n = node_for(_texts, id, [&] { return new TextLabelNode(QStringLiteral("TextLabel_") + id); });
  attach_component_to_parent(n, record);
  if (MeshNode* b = _blocks.by_id(parent_of(record))) {
    // The half size is in the block's space, the block size includes its scale: a mesh of 1 at
    // scale 4 gives 0.5 and 4. Without a parent block both keep their earlier values.
    n->set_parent_half(mesh_size(b) * 0.5f);
    n->set_block_size(mesh_size(b) * b->scale());
  }
  n->set_editor_mode(true);
  n->apply(record);
}

void ComponentNodes::sync_decal_node(const QVariantMap& record) {
  if (type_of(record) != QLatin1String("Decal") || !_root()) return;
  const QString id = id_of(record);
  DecalNode* n = node_for(_decals, id, [&] { return new DecalNode(QStringLiteral("Decal_") + id); });
  attach_component_to_parent(n, record);
  if (MeshNode* b = _blocks.by_id(parent_of(record))) {
    n->set_parent_half(mesh_size(b) * 0.5f);
    // A mirrored block has a negative scale; abs keeps the size positive, so scale -2 on a mesh of
    // 1 gives 2.
    n->set_block_size(mesh_size(b) * glm::abs(b->scale()));
  }
  n->set_editor_mode(true);
  n->apply(record);
}

void ComponentNodes::sync_click_node(const QVariantMap& record) {
  if (type_of(record) != QLatin1String("ClickDetector") || !_root()) return;
  const QString id = id_of(record);
  ClickDetectorNode* n = node_for(_clicks, id, [&] {
    auto* made = new ClickDetectorNode();
    made->set_name(QStringLiteral("ClickDetector_") + id);
    return made;
  });
  attach_component_to_parent(n, record);
  // Takes ParentId as it stands, even when it names an entity or nothing.
  n->parent_block_id = parent_of(record);
  n->apply(record);
  n->set_editor_mode(true);
}

// Records of other types are ignored. A new component type needs a branch here, in
// remove_component_entity and in get_entity_node, and its map cleared in rebuild_component_nodes.
void ComponentNodes::sync_entity_node(const QVariantMap& record) {
  const QString type = type_of(record);
  if (type == QLatin1String("Light")) sync_light_node(record);
  else if (type == QLatin1String("Sound")) sync_sound_node(record);
  else if (type == QLatin1String("TextLabel")) sync_text_node(record);
  else if (type == QLatin1String("ClickDetector")) sync_click_node(record);
  else if (type == QLatin1String("Decal")) sync_decal_node(record);
}

// The type comes from the caller, so this works after the record is gone. Lights are not handled
// here: remove_light_node takes them.
void ComponentNodes::remove_component_entity(const QString& id, const QString& type) {
  if (type == QLatin1String("Sound")) _retire(sound_node(id)), _sounds.remove(id);
  else if (type == QLatin1String("TextLabel")) _retire(text_node(id)), _texts.remove(id);
  else if (type == QLatin1String("ClickDetector")) _retire(click_node(id)), _clicks.remove(id);
  else if (type == QLatin1String("Decal")) _retire(decal_node(id)), _decals.remove(id);
}

// The first map with a live node for the id wins; null when none has one.
Node3D* ComponentNodes::get_entity_node(const QString& id) const {
  if (Node3D* n = text_node(id)) return n;
  if (Node3D* n = decal_node(id)) return n;
  if (Node3D* n = light_node(id)) return n;
  if (Node3D* n = sound_node(id)) return n;
  return click_node(id);
}

// ---------------------------------------------------------------- all entities

void ComponentNodes::rebuild_light_nodes() {
  // Retires the nodes of deleted records too, as it goes by the map and not by the list. With the
  // map cleared, no old node is reused below.
  for (const QPointer<engine::Light3D>& n : std::as_const(_lights)) _retire(n.data());
  _lights.clear();
  const QList<QVariantMap> records = _entities.list();
  for (const QVariantMap& e : records) sync_light_node(e);
}

void ComponentNodes::rebuild_component_nodes() {
  for (const QPointer<SoundNode>& n : std::as_const(_sounds)) _retire(n.data());
  for (const QPointer<TextLabelNode>& n : std::as_const(_texts)) _retire(n.data());
  for (const QPointer<ClickDetectorNode>& n : std::as_const(_clicks)) _retire(n.data());
  for (const QPointer<DecalNode>& n : std::as_const(_decals)) _retire(n.data());
  _sounds.clear();
  _texts.clear();
  _clicks.clear();
  _decals.clear();
  const QList<QVariantMap> records = _entities.list();
  for (const QVariantMap& e : records) {
    // Lights are left to rebuild_light_nodes, whose map is not cleared here.
    if (type_of(e) != QLatin1String("Light")) sync_entity_node(e);
  }
}

// Updates live nodes in place and makes the absent ones; unlike the rebuilds it retires no node
// merely because its record is gone.
void ComponentNodes::flush_component_nodes() {
  const QList<QVariantMap> records = _entities.list();
  for (const QVariantMap& e : records) sync_entity_node(e);
}

engine::Task<> ComponentNodes::flush_component_nodes_chunked(QObject* context) {
  // Only ids are kept across frames, since the list may change while this waits. A record removed
  // meanwhile is skipped, and one added meanwhile is not visited.
  QStringList ids;
  for (const QVariantMap& e : std::as_const(_entities.list())) ids.append(id_of(e));
  engine::SceneTree* tree = engine::SceneTree::instance();
  QPointer<QObject> guard(context);
  int counted = 0;
  for (const QString& id : std::as_const(ids)) {
    // Edits made between two frames win: every step reads the record anew.
    const QVariantMap* e = _entities.find(id);
    if (!e) continue;
    const QVariantMap record = *e;
    sync_entity_node(record);
    // Every light ends the frame's work. The counter is not reached for lights, so it counts the
    // other records alone: with a chunk of 4 they pause after the 4th, the 8th and so on.
    const bool wait = type_of(record) == QLatin1String("Light") || ++counted % MODEL_COMPONENT_CHUNK == 0;
    // Without a scene tree there is no frame to wait for, and all records are done in one go.
    if (wait && tree) co_await tree->next_frame(context);
    // Stops once the context is destroyed, which may happen during the wait. A null context
    // therefore ends the run after the first record synced.
    if (!guard) co_return;
  }
}
