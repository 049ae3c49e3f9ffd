/*
 * Routes edits of the world to the block, entity and script stores, and then tells the project
 * side and listeners what changed. A change made here usually goes to a store first and then to
 * _sync, which keeps the revisions, and world_changed is emitted after that. Loading replaces the
 * blocks before the entities, and the scripts are loaded separately. The stores share one id
 * source and hold references to each other, while init supplies the hub, camera, project store and
 * file reader they work with.
 */
#include "editor_model/game_main.h"

#include "editor_model/entity_records.h"
#include "editor_model/file_interactions.h"
#include "editor_model/project_manager.h"
#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/core/variant_util.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_node.h"
#include "world/block_keys.h"
#include "world/block_shapes.h"
#include "world/live_block_record.h"

#include <cmath>

using engine::MeshNode;
using engine::print;
using engine::vec3;

namespace {

const QString K_BLOCKS = QStringLiteral("blocks");
const QString K_SCRIPTS = QStringLiteral("scripts");

// A missing key and a value that is no list both give an empty list, so a malformed document loads
// as having no entries instead of failing.
QVariantList list_or_empty(const QVariantMap& m, const QString& key) {
  auto it = m.constFind(key);
  return (it != m.constEnd() && engine::is_list(*it)) ? it->toList() : QVariantList();
}

}  // namespace

// C++ builds the members in the order the header declares them, not in the order written here. The
// stores take references to the ones before them, so _ids and _blocks must stay declared ahead of
// their users. The lambdas only capture this and read the stores when they are called later.
GameMain::GameMain()
    : engine::Node(QStringLiteral("GameMain")),
      _blocks(_ids),
      _scripts(_ids, *this),
      _entities(_ids, _blocks, _scripts, *this),
      _snapshots(_blocks, _entities, _scripts, *this),
      _journal(_blocks, _entities, _scripts, _snapshots, *this),
      _sync(ProjectSync::Sources{
          // Made from the records when the document writes them, cleaned
          // as _sanitize_blocks_data cleans.
          [this] { return _blocks.document_entries(); },
          // Qt's shared copies: a later edit of ours detaches, so the
          // project's list stays as handed over without copying every record.
          [this] {
            QVariantList out;
            out.reserve(_entities.size());
            // std::as_const makes the loop iterate the list as const, so walking it does not
            // detach a shared list and copy it.
            for (const QVariantMap& e : std::as_const(_entities.list())) out.append(e);
            return out;
          },
          [this] { return _scripts.copies(); },
          [this](std::function<void()> fn) { _call_deferred(std::move(fn)); },
      }),
      _nodes(_blocks, _entities, [this] { return get_project_path(); }),
      blocks(_blocks.refs()) {
  // The rebuild is put off through the tree, and the model may be destroyed before the call runs;
  // the QPointer then reads null and nothing is emitted. Capturing a bare this would leave the
  // delayed call with a dangling pointer.
  _blocks.set_sculpture_rebuild([this](const QString& id) {
    QPointer<GameMain> self(this);
    _call_deferred([self, id] {
      if (self) Q_EMIT self->sculpture_rebuild_requested(id);
    });
  });
  // The model answers its own signal, so a request raised by the block store and one emitted
  // elsewhere take the same path into the rebuild queue.
  connect(this, &GameMain::sculpture_rebuild_requested, this, &GameMain::_deferred_rebuild_sculpture);
}

GameMain::~GameMain() = default;

// ---------------------------------------------------------------- wiring

void GameMain::init(engine::Node* hub_node, engine::Camera3D* camera_node, ProjectManager* store, FileInteractions* reader) {
  _blocks.set_hub(hub_node);
  _camera = camera_node;
  _file_io = reader;
  // A null store is looked up by type below the root, in the model's own tree first and otherwise
  // in the global one. When none is found, store stays null and the model works without a project
  // document.
  if (!store) {
    engine::SceneTree* t = tree() ? tree() : engine::SceneTree::instance();
    if (t && t->root()) {
      if (auto* found = t->root()->find_child_of_type<ProjectManager>(true)) {
        store = found;
        print(QStringLiteral("✅ GameMain: ProjectManager found by self-search"));
      }
    }
  }
  _sync.set_store(store);
  // Without a reader from the caller the model makes its own and adds it as a child, which ties it
  // to this node.
  if (!_file_io) {
    auto* own = new FileInteractions();
    add_child(own);
    _file_io = own;
  }
  if (store) {
    connect(store, &ProjectManager::project_loaded, this, &GameMain::_on_project_loaded);
    connect(store, &ProjectManager::project_saved, this, &GameMain::_on_project_saved);
  }
}

void GameMain::_call_deferred(std::function<void()> fn) {
  // A node outside any tree falls back on the global tree. With no tree at all, fn runs at once,
  // before this method returns, so callers must not count on the delay.
  engine::SceneTree* t = tree() ? tree() : engine::SceneTree::instance();
  if (t) t->call_deferred(std::move(fn), this);
  else fn();
}

// ---------------------------------------------------------------- records

QVariantMap GameMain::_metadata_from_entry(const QVariantMap& entry) { return BlockRecord::read(entry).to_metadata(); }

QVariantList& GameMain::_sanitize_blocks_data(QVariantList& records) { return BlockRecord::clean_numbers(records); }

// The wrapper shares ownership of the record. A node without a record gets an empty map record
// instead of null, so callers can read and write the result without a check.
std::shared_ptr<ZolRecord> GameMain::get_block_metadata(MeshNode* block) const {
  std::shared_ptr<BlockRecord> r = _blocks.live_record(block);
  if (!r) return std::make_shared<ZolMapRecord>();
  return std::make_shared<LiveBlockRecord>(std::move(r));
}

// Here an unknown id gives null, unlike get_block_metadata, so a caller can tell a missing block
// from an empty record.
std::shared_ptr<ZolRecord> GameMain::live_block_record(const QString& id) const {
  MeshNode* block = get_block_by_id(id);
  return block ? get_block_metadata(block) : nullptr;
}

// ---------------------------------------------------------------- blocks

void GameMain::_apply_properties_to_block(MeshNode* block, const QVariantMap& record) { _blocks.apply(block, record); }

void GameMain::apply_block_record(MeshNode* block) { _blocks.reapply(block); }

bool GameMain::_is_sculpture_block(MeshNode* block) const {
  return is_alive(block) && block->get_meta(BlockKeys::TYPE).toString() == QLatin1String("Sculpture");
}

// Either source is enough: a true tag on the node decides at once, while a missing or false tag
// leaves it to the record, whose flag counts only if the record holds that field. The is_alive
// test comes first because the record is then used without a null check.
bool GameMain::_is_negated_block(MeshNode* block) const {
  if (!is_alive(block)) return false;
  if (engine::to_bool(block->get_meta(BlockKeys::SCULPT_NEGATE), false)) return true;
  const BlockRecord* r = _blocks.record(block);
  return r->holds(BlockRecord::SculptNegate) && r->sculpt_negate;
}

double GameMain::get_shape_half_height(const QString& shape_name) const { return BlockShapes::get_half_height(shape_name); }

MeshNode* GameMain::_create_block_from_entry(const QVariantMap& entry) { return _blocks.create_from_entry(entry); }

void GameMain::_clear_blocks() { _blocks.clear(); }

void GameMain::_apply_blocks_data(const QVariantList& records) { _blocks.replace_all(records); }

void GameMain::load_blocks_from_data(const QVariantMap& document) {
  print(QStringLiteral("load_blocks_from_data called"));
  _load_blocks_document(document, QStringLiteral("ProjectManager"));
}

// Records that _sync already holds for this document are preferred to reading the raw list again.
// A document with neither these nor a "blocks" key is refused before anything is replaced, so the
// current world stays. A "blocks" value that is no list counts as an empty one. Scripts are not
// part of this step; _on_project_loaded loads them afterwards.
void GameMain::_load_blocks_document(const QVariantMap& document, const QString& source) {
  if (const LoadedBlocks* loaded = _sync.loaded_blocks(document)) {
    // Only the number of skipped items is known here, so the same warning is printed once for
    // each.
    for (qsizetype i = 0; i < loaded->skipped; ++i) print(QStringLiteral("WARNING: Skipping non-dictionary item"));
    _blocks.replace_all(loaded->records);
  } else if (!document.contains(K_BLOCKS)) {
    print(QStringLiteral("ERROR: Unknown data format"));
    return;
  } else {
    _apply_blocks_data(list_or_empty(document, K_BLOCKS));
  }
  _sync.blocks_loaded();
  load_entities_from_data(document);
  print(QStringLiteral("Loaded %1 blocks from %2").arg(block_count()).arg(source));
}

void GameMain::load_blocks_from_json() {
  print(QStringLiteral("load_blocks_from_json called"));
  if (!_file_io) {
    print(QStringLiteral("ERROR: FileIO is null!"));
    return;
  }
  const QVariantMap doc = _file_io->load_json();
  // An empty map stands for a failed read as well as an empty file; both leave the current world
  // as it is.
  if (doc.isEmpty()) {
    print(QStringLiteral("No data loaded from JSON"));
    return;
  }
  _load_blocks_document(doc, QStringLiteral("JSON"));
}

MeshNode* GameMain::apply_block_data(const QVariant& record) { return _blocks.upsert(record); }

MeshNode* GameMain::add_block(const QString& shape_name, const vec3& position) {
  MeshNode* node = _blocks.add_new(shape_name, position);
  _sync_blocks_to_project();
  return node;
}

// Anything but a map is turned away before the store is touched, so no change is announced for it.
MeshNode* GameMain::add_block_from_metadata(const QVariant& record) {
  if (!engine::is_map(record)) return nullptr;
  MeshNode* node = _blocks.add_from_metadata(record.toMap());
  _sync_blocks_to_project();
  return node;
}

// The store may make no block from the points; the result is then null and no change is announced.
MeshNode* GameMain::add_gap_fill_block(const QList<vec3>& points, const QString& color, const QString& material) {
  MeshNode* node = _blocks.add_gap_fill(points, color, material);
  if (!node) return nullptr;
  _sync_blocks_to_project();
  print(QStringLiteral("🔺 GapFill created: %1").arg(_blocks.record(node)->id));
  return node;
}

// A change is counted only when the store reports one, so a refused write raises no revision and
// no signal.
void GameMain::update_block_property(MeshNode* block, const QString& key, const QVariant& value) {
  if (_blocks.set_field(block, key, value)) _count_block_change();
}

// The field is turned into its text key so that typed and text edits share one path and one way of
// counting.
void GameMain::set_block_field(MeshNode* block, BlockRecord::Field field, const QVariant& value) {
  update_block_property(block, BlockRecord::metadata_key(field), value);
}

// No file is written here. The store takes the node's transform into the block's record, and the
// project document is later made from the records.
void GameMain::save_block_to_json(MeshNode* block) {
  if (_blocks.keep_transform(block)) _count_block_change();
}

void GameMain::rename_block(MeshNode* block, const QString& name) {
  if (_blocks.rename(block, name)) _sync_blocks_to_project();
}

// The copy starts from the full record with a fresh id, so both blocks can be told apart. With the
// default offset (1, 0, 1) a block at (2, 5, 3) gets a copy at (3, 5, 4); in_place leaves the
// position alone.
MeshNode* GameMain::duplicate_block(MeshNode* block, bool in_place, const vec3& offset) {
  if (!is_alive(block)) return nullptr;
  QVariantMap r = _blocks.record(block)->to_metadata();
  r.insert(BlockKeys::ID, _generate_unique_id());
  if (!in_place) {
    const BlockRecord* source = _blocks.record(block);
    r.insert(QStringLiteral("x"), source->x + offset.x);
    r.insert(QStringLiteral("y"), source->y + offset.y);
    r.insert(QStringLiteral("z"), source->z + offset.z);
  }
  const QString old_id = _blocks.record(block)->id;
  MeshNode* made = add_block_from_metadata(r);
  // Without an id on the source, no script or component can be matched to it as its parent, so the
  // block alone is copied.
  if (!made || old_id.isEmpty()) return made;
  const QString new_id = _blocks.record(made)->id;

  // The children are copied once the new block exists, because they are stored under its id.
  _scripts.copy_children(old_id, new_id);
  _entities.copy_components(old_id, new_id);
  _sync_scripts_to_project();
  _sync_entities_to_project();
  _sync_component_nodes();
  print(QStringLiteral("📋 Block duplicated: %1 -> %2").arg(old_id, new_id));
  return made;
}

void GameMain::remove_block(MeshNode* block) {
  if (!is_alive(block)) return;
  // The components go first: their parent id is read from the block's record, which must still be
  // there, and the node rebuilds below run while the block still exists.
  const EntityStore::Dropped dropped = _entities.drop_components_of(_blocks.record(block)->id);
  if (dropped.lights) _rebuild_light_nodes();
  if (dropped.components) _rebuild_component_nodes();
  _blocks.remove(block);
  // The entities changed only when the block's lights or components went with it.
  _sync_parts_to_project(true, dropped.lights || dropped.components, false);
}

bool GameMain::remove_block_by_id(const QString& id) {
  MeshNode* b = get_block_by_id(id);
  if (!b) return false;
  remove_block(b);
  return true;
}

// The angle is in radians. With pivot (2, 0, 0), the default Y axis and a quarter turn, a block at
// (3, 0, 0) has the offset (1, 0, 0), which turns to (0, 0, -1), so it lands at (2, 0, -1).
void GameMain::rotate_block_around_pivot(const QString& block_id, const vec3& pivot, double angle, const vec3& axis) {
  // The finite test is needed besides the comparison, since NaN compares false with everything and
  // would pass as a real turn.
  if (!std::isfinite(angle) || std::abs(angle) < 0.0001) return;
  MeshNode* b = get_block_by_id(block_id);
  if (!b) return;
  const engine::Transform3D g = b->global_transform();
  auto finite = [](const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
  // Normalising an axis of almost no length would divide by nearly zero and spread NaN into the
  // transform.
  if (!finite(g.origin) || !finite(axis) || glm::length(axis) < 0.0001f) return;
  const engine::mat3 r = engine::mat3(glm::rotate(glm::mat4(1.0f), float(angle), glm::normalize(axis)));
  const vec3 pos = pivot + r * (g.origin - pivot);
  if (!finite(pos)) return;
  // Multiplying the turn from the left applies it in world space and keeps the scale held in the
  // basis.
  b->set_global_transform({r * g.basis, pos});
  // Without this the node would stand turned while its record, from which the project entries are
  // made, kept the old place.
  save_block_to_json(b);
}

// ---------------------------------------------------------------- notifications

void GameMain::_count_block_change() {
  _sync.count_block_change();
  Q_EMIT world_changed();
}

void GameMain::_sync_blocks_to_project() { _sync_parts_to_project(true, false, false); }

void GameMain::_sync_entities_to_project() { _sync_parts_to_project(false, true, false); }

void GameMain::_sync_scripts_to_project() { _sync_parts_to_project(false, false, true); }

void GameMain::_sync_parts_to_project(bool blocks, bool entities, bool scripts) {
  // Each flag raises its own part, but the signal goes out once for the whole call, so removing a
  // block together with its light is announced as one change. With no flag set nothing is emitted.
  if (blocks) _sync.blocks_changed();
  if (entities) _sync.entities_changed();
  if (scripts) _sync.scripts_changed();
  if (blocks || entities || scripts) Q_EMIT world_changed();
}

void GameMain::end_bulk_sync() {
  // Nothing is announced unless the sync reports that the bulk has really ended.
  if (!_sync.end_bulk()) return;
  // One change for the whole burst: each notice would ask for a crash backup.
  _sync.blocks_changed();
  _sync.entities_changed();
  _sync.scripts_changed();
  Q_EMIT world_changed();
  // However often a refresh was asked for during the burst, the flag leads to a single flush. It
  // is cleared first so that it cannot carry over into the next burst.
  if (_component_refresh_queued) {
    _component_refresh_queued = false;
    _flush_component_nodes();
  }
}

bool GameMain::save_project() { return _sync.save(block_count()); }

void GameMain::_on_project_loaded(const QVariantMap& document) {
  print(QStringLiteral("Project loaded in GameMain"));
  // The mark in the document says that its contents are already in the model; loading them again
  // would replace the world a second time.
  if (engine::to_bool(document.value(QStringLiteral("_loaded_by_connector")), false)) {
    print(QStringLiteral("GameMain: project already loaded by Connector, skipping"));
    return;
  }
  load_blocks_from_data(document);
  // This runs even if the blocks were refused, so a document without a "blocks" key still replaces
  // the scripts.
  load_scripts_from_data(document);
}

void GameMain::_on_project_saved(const QVariantMap&) { print(QStringLiteral("Project saved in GameMain")); }

// ---------------------------------------------------------------- scripts

QVariantMap& GameMain::add_script(const QString& name, const QString& parent_id, const QString& source) {
  return _scripts.add(name, parent_id, source);
}

bool GameMain::rename_script(const QString& id, const QString& name) {
  return update_script(id, {{QStringLiteral("Name"), name}});
}

bool GameMain::remove_script(const QString& id) {
  if (!_scripts.remove(id)) {
    // The lookups only choose the warning. An id that belongs to a block or an entity is reported
    // as such, and that object is left alone.
    if (get_block_by_id(id))
      print(QStringLiteral("⚠️ remove_script: %1 — this is a block, not a script. The object was NOT deleted.").arg(id));
    else if (get_entity_by_id(id))
      print(QStringLiteral("⚠️ remove_script: %1 — this is a entity, not a script. The object was NOT deleted.").arg(id));
    else
      print(QStringLiteral("⚠️ remove_script: script %1 not found").arg(id));
    return false;
  }
  print(QStringLiteral("🗑️ Script removed: %1").arg(id));
  return true;
}

void GameMain::load_scripts_from_data(const QVariantMap& document) { _scripts.load(list_or_empty(document, K_SCRIPTS)); }

bool GameMain::cut_script_to_clipboard(const QString& id) {
  // The copy must succeed before the script is removed, so a failed copy loses nothing.
  if (!copy_script_to_clipboard(id)) return false;
  return remove_script(id);
}

// ---------------------------------------------------------------- entities

void GameMain::apply_entities_and_scripts(const QVariantList& new_entities, const QVariantList& new_scripts) {
  // Both lists are replaced before the nodes are rebuilt, so the lights and components are made
  // from the new records, and the change is announced only after that.
  _entities.replace(new_entities);
  _scripts.load(new_scripts);
  _rebuild_light_nodes();
  _rebuild_component_nodes();
  _sync_entities_to_project();
  // The scripts go to the project store directly, as copies, and only when there is one.
  if (ProjectManager* store = project_manager()) store->update_scripts(_duplicate_scripts());
}

QVariantMap GameMain::add_entity(const QString& type, const QString& name, const QString& parent_id) {
  return _entities.add(type, name, parent_id);
}

QVariantMap GameMain::get_entity(const QString& id) {
  const QVariantMap* e = get_entity_by_id(id);
  // A deep copy keeps the caller's edits, nested values included, away from the live record. An
  // unknown id gives an empty map.
  return e ? engine::deep_copy(*e) : QVariantMap();
}

// Entities are searched before blocks. "?" means that the object exists but has no name, while an
// empty string means that the id is unknown.
QString GameMain::get_object_name(const QString& id) {
  if (const QVariantMap* e = get_entity_by_id(id)) {
    return e->contains(QStringLiteral("Name")) ? e->value(QStringLiteral("Name")).toString() : QStringLiteral("?");
  }
  // A block's name tag, set when it was made, loaded or renamed.
  if (MeshNode* b = get_block_by_id(id)) {
    return b->has_meta(BlockKeys::NAME) ? b->get_meta(BlockKeys::NAME).toString() : QStringLiteral("?");
  }
  return QString();
}

bool GameMain::set_parent(const QString& target_id, const QString& parent_id, const QString& target_type) {
  return _entities.set_parent(target_id, parent_id, target_type);
}

bool GameMain::set_primary_part(const QString& model_id, const QString& block_id) {
  return _entities.set_primary_part(model_id, block_id);
}

// The store is asked anew on each call, so the component nodes, which were handed this lookup in
// the constructor, also see a store that init sets later.
QString GameMain::get_project_path() const { return project_manager() ? project_manager()->get_project_path() : QString(); }

bool GameMain::_component_needs_block(const QString& type) { return EntityRecords::needs_block(type); }
