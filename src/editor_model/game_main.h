#pragma once

#include "editor_model/block_store.h"
#include "editor_model/component_nodes.h"
#include "editor_model/entity_store.h"
#include "editor_model/project_sync.h"
#include "editor_model/script_store.h"
#include "editor_model/world_changes.h"
#include "editor_model/world_ids.h"
#include "editor_model/world_journal.h"
#include "editor_model/world_snapshots.h"
#include "editor_model/file_interactions.h"
#include "editor_model/model_files.h"
#include "engine/core/node.h"
#include "engine/core/task.h"
#include "engine/math/math.h"
#include "engine/scene/mesh.h"
#include "engine/scene/camera3d.h"
#include "zollua/objects/world_host.h"
#include "zollua/objects/zol_record.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class ProjectManager;
struct ComponentField;

// The Studio's model of the world being edited: the front of its block,
// entity and script stores, its snapshots and its hand-over to the project
// document. Every change raises a revision; the project document takes the
// blocks' file entries from their records when it writes them. It keeps the
// nodes that show lights and components, and is the world host of scripts
// and panels.
class GameMain : public engine::Node, public WorldChanges, public WorldHost {
  Q_OBJECT
public:
  using BlockRef = QPointer<engine::MeshNode>;

  GameMain();
  ~GameMain() override;

  // --- wiring
  void init(engine::Node* hub_node, engine::Camera3D* camera_node, ProjectManager* store, FileInteractions* reader);
  void set_camera(engine::Camera3D* camera_node) { _camera = camera_node; }
  engine::Node* hub() const { return _blocks.hub(); }
  engine::Camera3D* camera() const { return _camera; }
  ProjectManager* project_manager() const { return _sync.store(); }
  FileInteractions* file_io() const { return _file_io; }

  // --- revisions: other parts poll them to notice edits
  qint64 blocks_revision() const { return _sync.blocks_revision(); }
  qint64 entities_revision() const { return _sync.entities_revision(); }
  qint64 scripts_revision() const { return _sync.scripts_revision(); }

  // --- loading
  void load_blocks_from_data(const QVariantMap& document);
  void load_blocks_from_json();
  void _apply_blocks_data(const QVariantList& records);
  engine::MeshNode* apply_block_data(const QVariant& record);
  engine::MeshNode* _create_block_from_entry(const QVariantMap& entry);
  void _clear_blocks();

  // --- blocks (nodes are owned by the model; callers never free them)
  engine::MeshNode* add_block(const QString& shape_name = QStringLiteral("Cube"), const engine::vec3& position = engine::vec3(0.0f));
  engine::MeshNode* add_block_from_metadata(const QVariant& record);
  engine::MeshNode* add_gap_fill_block(const QList<engine::vec3>& points, const QString& color = QStringLiteral("#FF8C00"),
                                       const QString& material = QStringLiteral("Plastic"));
  void update_block_property(engine::MeshNode* block, const QString& key, const QVariant& value);
  void set_block_field(engine::MeshNode* block, BlockRecord::Field field, const QVariant& value);
  void save_block_to_json(engine::MeshNode* block);
  void rename_block(engine::MeshNode* block, const QString& name);
  engine::MeshNode* duplicate_block(engine::MeshNode* block, bool in_place = false,
                                    const engine::vec3& offset = engine::vec3(1.0f, 0.0f, 1.0f));
  void remove_block(engine::MeshNode* block);
  bool remove_block_by_id(const QString& id);
  engine::MeshNode* get_block_by_id(const QString& id) const { return _blocks.by_id(id); }
  int block_id_count(const QString& id) const { return _blocks.id_count(id); }
  double get_shape_half_height(const QString& shape_name) const;
  // The apply step with the given record; the block keeps its own record.
  void _apply_properties_to_block(engine::MeshNode* block, const QVariantMap& record);
  // The apply step with the block's own record (after a change made through it).
  void apply_block_record(engine::MeshNode* block);
  bool _is_sculpture_block(engine::MeshNode* block) const;
  bool _is_negated_block(engine::MeshNode* block) const;
  bool is_alive(engine::MeshNode* block) const { return _blocks.is_alive(block); }
  // Every block, in creation and load order.
  QList<engine::MeshNode*> get_blocks() const { return _blocks.nodes(); }
  int block_count() const { return _blocks.count(); }
  // The block's live record, or null; it stays valid while the block lives.
  const BlockRecord* block_record(engine::MeshNode* block) const { return _blocks.record(block); }
  // The block's live record in the internal spelling, key by key: panels and
  // scripts write straight into the model. An empty record for a node that is
  // no block of the model.
  std::shared_ptr<ZolRecord> get_block_metadata(engine::MeshNode* block) const;
  // The block's live record as script objects read and write it; null for an unknown id.
  std::shared_ptr<ZolRecord> live_block_record(const QString& id) const;

  // --- records (the conversions of the block record forms)
  static QVariantMap _metadata_from_entry(const QVariantMap& entry);
  QVariantMap _block_entry(engine::MeshNode* block) const { return _blocks.entry(block); }
  static QVariantList& _sanitize_blocks_data(QVariantList& records);

  // --- notifications and saving
  void _sync_blocks_to_project() override;
  void _flush_blocks_to_project() { _sync.flush_blocks(); }
  void _sync_entities_to_project() override;
  void _sync_scripts_to_project() override;
  void _sync_parts_to_project(bool blocks, bool entities, bool scripts) override;
  void begin_bulk_sync() { _sync.begin_bulk(); }
  void end_bulk_sync();
  bool is_bulk_syncing() const { return _sync.in_bulk(); }
  bool save_project();

  // --- ids
  QString _generate_unique_id() { return _ids.next(); }

  // --- scripts
  // The live list.
  QList<QVariantMap>& get_scripts() { return _scripts.list(); }
  // The scripts as the file, the game and the explorer take them.
  QVariantList script_entries() {
    QVariantList out;
    for (const QVariantMap& s : _scripts.list()) out.append(s);
    return out;
  }
  // The live record, or null.
  QVariantMap* get_script_by_id(const QString& id) { return _scripts.find(id); }
  QVariantMap& add_script(const QString& name, const QString& parent_id = QString(), const QString& source = QString());
  bool update_script(const QString& id, const QVariantMap& changes) { return _scripts.update(id, changes); }
  bool rename_script(const QString& id, const QString& name);
  bool remove_script(const QString& id);
  void load_scripts_from_data(const QVariantMap& document);
  QVariantList _duplicate_scripts() const { return _scripts.copies(); }
  bool copy_script_to_clipboard(const QString& id) { return _scripts.copy_to_clipboard(id); }
  bool cut_script_to_clipboard(const QString& id);
  bool has_script_clipboard() const { return _scripts.has_clipboard(); }
  QString paste_script_from_clipboard(const QString& target_parent_id = QString()) { return _scripts.paste(target_parent_id); }
  QString duplicate_script(const QString& id) { return _scripts.duplicate(id); }

  // --- entities (the store's side)
  // The live record, or null.
  QVariantMap* get_entity_by_id(const QString& id) { return _entities.find(id); }
  void load_entities_from_data(const QVariantMap& document) { _entities.load(document); }
  void apply_entities_and_scripts(const QVariantList& new_entities, const QVariantList& new_scripts);
  QVariantList entities_data() const { return _entities.copies(); }

  // --- entities: making, lookup, editing (records handed out are copies)
  QVariantMap add_entity(const QString& type, const QString& name = QString(), const QString& parent_id = QString());
  QVariantMap get_entity(const QString& id) override;
  QVariantList get_entities() const { return entities_data(); }
  void rename_entity(const QString& id, const QString& name) { _entities.rename(id, name); }
  QString get_object_name(const QString& id);
  void remove_entity(const QString& id) { _entities.remove(id); }
  // target_type: "", "block" or "entity".
  bool set_parent(const QString& target_id, const QString& parent_id, const QString& target_type = QString());
  bool set_primary_part(const QString& model_id, const QString& block_id);
  QString get_project_path() const;

  // --- entities: hierarchy
  QStringList get_entity_member_ids(const QString& entity_id) { return _entities.member_ids(entity_id); }
  QStringList get_direct_entity_member_ids(const QString& entity_id) { return _entities.direct_member_ids(entity_id); }
  QString get_primary_part(const QString& entity_id) { return _entities.primary_part(entity_id); }
  engine::vec3 get_entity_pivot(const QString& entity_id) { return _entities.pivot(entity_id); }
  engine::vec3 get_primary_origin(const QString& entity_id) { return get_entity_pivot(entity_id); }
  engine::vec3 get_entity_center(const QString& entity_id) { return _entities.center(entity_id); }
  engine::vec3 get_entity_rotation_ref(const QString& entity_id, const QMap<QString, engine::vec3>& start_rotations) {
    return _entities.rotation_ref(entity_id, start_rotations);
  }
  QString get_root_entity_id(const QString& id) { return _entities.root_entity_id(id); }
  QString get_nearest_entity_id(const QString& id) { return _entities.nearest_entity_id(id); }
  bool _is_entity_id(const QString& id) { return _entities.contains(id); }
  static bool _component_needs_block(const QString& type);
  engine::vec3 _pivot_from_positions(const QString& entity_id, const QMap<QString, engine::vec3>& start_positions) {
    return _entities.pivot_from_positions(entity_id, start_positions);
  }
  bool _is_inside_entity(const QString& id, const QString& container_id) { return _entities.is_inside(id, container_id); }
  QString _first_block_in_entity(const QString& entity_id) { return _entities.first_block_in(entity_id); }
  void _normalize_component_parents() { _entities.normalize_component_parents(); }

  // --- entities: turning
  void rotate_entity(const QString& entity_id, const engine::vec3& axis, double angle,
                     const QMap<QString, engine::vec3>& start_rotations, const QMap<QString, engine::vec3>& start_positions,
                     const QMap<QString, engine::vec3>& start_scales = {}) {
    _entities.rotate(entity_id, axis, angle, start_rotations, start_positions, start_scales);
  }
  void rotate_block_around_pivot(const QString& block_id, const engine::vec3& pivot, double angle,
                                 const engine::vec3& axis = engine::vec3(0.0f, 1.0f, 0.0f));

  // --- snapshots
  QVariantMap get_world_snapshot() { return _snapshots.take(); }
  // The same snapshot for a crash backup: nothing of it is kept.
  BackupWorld get_world_backup() { return _snapshots.take_for_backup(); }
  void restore_world_snapshot(const QVariantMap& snapshot) { _snapshots.restore(snapshot); }
  // The same, typed: the file spelling is made nowhere.
  WorldSnapshot take_world() { return _snapshots.take_typed(); }
  void restore_world(WorldSnapshot snapshot) { _snapshots.restore(std::move(snapshot)); }
  // What undo steps record changes through.
  UndoJournal* undo_journal() { return &_journal; }
  void _restore_blocks_reconcile(const QVariantList& records) { _blocks.reconcile(records); }
  QVariantList get_all_blocks_data() const { return _blocks.entries(); }
  QVariantMap get_block_data(const QString& id) const { return _blocks.entry(get_block_by_id(id)); }

  // --- component and light nodes (game_main_components.cpp)
  void sync_light_node(const QVariantMap& record) { _nodes.sync_light_node(record); }
  void sync_sound_node(const QVariantMap& record) { _nodes.sync_sound_node(record); }
  void sync_text_node(const QVariantMap& record) { _nodes.sync_text_node(record); }
  void sync_click_node(const QVariantMap& record) { _nodes.sync_click_node(record); }
  void sync_decal_node(const QVariantMap& record) { _nodes.sync_decal_node(record); }
  void _rebuild_light_nodes() override { _nodes.rebuild_light_nodes(); }
  void _rebuild_component_nodes() override { _nodes.rebuild_component_nodes(); }
  // Every node now, or once at the end of an open bulk sync.
  void _sync_component_nodes();
  void _refresh_component_nodes() override { _sync_component_nodes(); }
  void _flush_component_nodes() { _nodes.flush_component_nodes(); }
  engine::Task<> _flush_component_nodes_chunked() { return _nodes.flush_component_nodes_chunked(this); }
  void _sync_entity_node(const QString& id) override;
  void _remove_entity_nodes(const QString& id, const QString& type) override;
  void _remove_component_entity(const QString& id, const QString& type) { _nodes.remove_component_entity(id, type); }
  void _attach_component_to_parent(engine::Node3D* node, const QVariantMap& record) {
    _nodes.attach_component_to_parent(node, record);
  }
  engine::vec3 _light_anchor_position(const QVariantMap& record) { return _nodes.light_anchor_position(record); }
  void refresh_component_fit_for_block(const QString& block_id) { _nodes.refresh_component_fit_for_block(block_id); }
  engine::Node3D* get_entity_node(const QString& id) const { return _nodes.get_entity_node(id); }
  engine::vec3 get_light_anchor(const QString& id) { return _nodes.get_light_anchor(id); }
  engine::vec3 get_light_facing_dir(const QString& id) { return _nodes.get_light_facing_dir(id); }
  const ComponentNodes& component_nodes() const { return _nodes; }
  // A refresh of all nodes was asked for inside the open bulk sync.
  bool is_component_refresh_pending() const { return _component_refresh_queued; }
  void clear_component_refresh_pending() { _component_refresh_queued = false; }

  // --- the world host (game_main_host.cpp)
  std::optional<QVariantMap> zollua_get_instance(const QString& id) override;
  std::optional<QStringList> zollua_get_children(const QString& id) override;
  engine::Node* zollua_get_block_node(const QString& id) override { return get_block_by_id(id); }
  std::shared_ptr<ZolRecord> zollua_get_block_meta(const QString& id) override;
  std::optional<Changed> zollua_block_changed(const QString& id) override;
  bool refresh_block_from_meta(engine::Node* node) override;
  engine::MeshNode* get_block_by_node(engine::Node* node) const;
  QString get_light_entity_for_parent(const QString& parent_id) override;
  QString get_sound_entity_for_parent(const QString& parent_id) override;
  QString get_text_entity_for_parent(const QString& parent_id) override;
  QString get_click_entity_for_parent(const QString& parent_id) override;
  QString get_physicsmove_entity_for_parent(const QString& parent_id) override;
  QString get_weld_entity_for_parent(const QString& parent_id) override;
  QString get_value_entity_for_parent(const QString& parent_id) override;
  // The first component of the type on the parent; "" when none.
  QString component_under(const QString& type, const QString& parent_id) { return _first_of_type_under(type, parent_id); }
  // A field of any component kind, by the record's own type; false for no
  // component. The typed updates below are the script host's.
  bool update_component_property(const QString& id, const QString& key, const QVariant& value);
  // One field of a component record, as its kind describes it; false when
  // the id names no component whose kind has the field.
  bool set_component_field(const QString& id, const ComponentField& field, const QVariant& value);
  bool update_light_property(const QString& id, const QString& key, const QVariant& value) override;
  bool update_sound_property(const QString& id, const QString& key, const QVariant& value) override;
  bool update_text_property(const QString& id, const QString& key, const QVariant& value) override;
  bool update_click_property(const QString& id, const QString& key, const QVariant& value) override;
  bool update_decal_property(const QString& id, const QString& key, const QVariant& value);
  bool update_physicsmove_property(const QString& id, const QString& key, const QVariant& value) override;
  bool update_weld_property(const QString& id, const QString& key, const QVariant& value) override;
  bool update_value_property(const QString& id, const QString& key, const QVariant& value) override;
  // A Light's stored value; invalid for a missing key or another type.
  QVariant get_light_property(const QString& id, const QString& key);
  bool sound_play(const QString& id) override;
  bool sound_preview(const QString& id);
  bool sound_stop(const QString& id) override;
  bool sound_is_playing(const QString& id) override;
  // The project-relative path of the copy ("sounds/<name>"), or "".
  QString import_sound_file(const QString& source_path);
  static QString _normalize_value_type(const QVariant& type) { return WorldHost::normalize_value_type(type); }
  static QVariant _coerce_value(const QVariant& value, const QString& type) { return WorldHost::convert_value(value, type); }

  // --- models as units (game_main_models.cpp); none of these opens an undo step
  // Blocks an import creates between two frames.
  static constexpr int MODEL_IMPORT_CHUNK = 96;
  using ImportProgress = std::function<void(int done, int total)>;
  // The copy's id, "" for no entity. It stands where the source stands.
  QString duplicate_entity(const QString& id, bool top_level = false);
  QString _duplicate_entity_impl(const QString& id, bool top_level);
  // The entity with everything under it, as a dictionary; empty for no entity.
  QVariantMap _serialize_entity(const QString& id);
  // Fresh ids for every entity and block id of the tree not yet in the map.
  void _assign_serialized_ids(const QVariantMap& tree, QHash<QString, QString>& ids);
  QString _deserialize_entity(const QVariantMap& tree, const QString& parent_id, const glm::dvec3& base_offset,
                              QHash<QString, QString>& ids);
  bool copy_entity_to_clipboard(const QString& id);
  bool has_entity_clipboard() const { return !entity_clipboard.isEmpty(); }
  bool is_component_clipboard() const;
  QString paste_entity_from_clipboard(const QString& target_block_id = QString());
  static QVariantMap read_model_data(const QString& path) { return ModelFiles::read_model_data(path); }
  static glm::dvec3 _serialized_pivot(const QVariantMap& payload) { return ModelFiles::_serialized_pivot(payload); }
  std::optional<ModelPlacement> get_model_placement_info(const QString& path, const QVariantMap& data = {});
  // Runs across frames; the caller awaits it and starts no second one meanwhile.
  engine::Task<QString> import_model_data(QVariantMap data, glm::dvec3 base_offset = glm::dvec3(0.0),
                                          QString parent_id = QString(), ImportProgress on_progress = {});
  engine::Task<QString> import_model_file(QString path, glm::dvec3 base_offset = glm::dvec3(0.0), QString parent_id = QString(),
                                          QVariantMap data = {}, ImportProgress on_progress = {});
  bool export_entity_model(const QString& id, const QString& path);
  QVariantMap build_object_json_data(const QString& root_id);
  bool export_object_json(const QString& root_id, const QString& path);
  bool delete_entity(const QString& id);
  bool ungroup_entity(const QString& id);
  // Explorer ids: block ids, "E:" and an entity id, or bare entity ids.
  QString group_blocks(const QStringList& ids);
  QString group_to_folder(const QString& target_id);

  // The copied entity tree (a snapshot), empty until the first copy.
  QVariantMap entity_clipboard;
  // How many pastes the next paste is away from the copy.
  int _entity_paste_offset = 1;

  // --- the mannequin and accessory models (game_main_mannequin.cpp)
  static inline const QString MANNEQUIN_FACE_TEXTURE = QStringLiteral("textures/happy_smiley.png");
  static inline const QString MANNEQUIN_MODEL = QStringLiteral("Player.zvproj");
  // Lowers the player model so that its feet stand on the floor.
  static constexpr double MANNEQUIN_FOOT_Y = 1.0;
  bool is_mannequin_visible() const;
  void set_mannequin_visible(bool on);
  bool toggle_mannequin();
  glm::dvec3 accessory_anchor(const QString& category) const;
  // The first entity on the id's parent chain, the id itself included, or "".
  QString find_entity_for_block(const QString& id);
  // Empty for an unknown entity or one without a usable block.
  QVariantMap build_accessory_zvmodel(const QString& entity_id, const QString& category);
  void _add_mannequin_face(const engine::vec3& head_position, const engine::vec3& head_size);

  // Display only: its parts have no ids, are not in the block list and are never saved.
  QPointer<engine::Node3D> mannequin_root;
  QHash<QString, glm::dvec3> _mannequin_parts;

  // --- sculptures (game_main_sculpting.cpp)
  // {id} of the sculpture, or empty when nothing was united; waits for the bake.
  engine::Task<QVariantMap> sculpt_union_selected(QStringList ids);
  // How many blocks were newly negated.
  int sculpt_negate_selected(const QStringList& ids);
  // {removed, restored}: the first sculpture of the ids back as its blocks, or empty.
  QVariantMap sculpt_separate_selected(const QStringList& ids);
  void _set_block_negated(engine::MeshNode* block, bool negated);
  // Queues a rebuild; queued rebuilds run one at a time, a frame apart.
  void _deferred_rebuild_sculpture(const QString& id);
  engine::Task<> _process_sculpt_rebuild_queue();
  engine::Task<> _rebuild_sculpture_one(QString id);
  bool is_sculpt_rebuild_running() const { return _sculpt_rebuild_running; }
  // True when the node shows the mesh of its record's current operands; the
  // record is the block's own. serial >= 0: a later queued rebuild wins.
  engine::Task<bool> _rebuild_sculpture_geometry(engine::MeshNode* block, int serial = -1);
  // `owner`: the block baked for; a later bake for it supersedes this one.
  engine::Task<engine::MeshPtr> _bake_sculpture_mesh(QVariantList ops, bool single_color, glm::dvec3 pivot,
                                                     const void* owner = nullptr);
  QVariantMap _sculpture_snapshot_block(engine::MeshNode* block) const;
  static QVariantMap _sculpture_operand_from_snapshot(const QVariantMap& snapshot, const QString& op);
  static QVariantList _sculpture_rebase_ops(const QVariantList& ops, const glm::dvec3& from, const glm::dvec3& to,
                                            const glm::dmat3& from_basis, const glm::dmat3& to_basis);
  static QString _sculpture_mesh_key(const QVariantList& ops, bool single_color, const glm::dvec3& pivot);
  static engine::MeshPtr _mesh_to_local(const engine::MeshPtr& mesh, const glm::dvec3& pivot);
  void _apply_sculpture_mesh(engine::MeshNode* block, const engine::MeshPtr& mesh, bool per_surface);
  static glm::dvec3 _sculpture_center(const QVariantList& ops);

  // --- project notifications
  void _on_project_loaded(const QVariantMap& document);
  void _on_project_saved(const QVariantMap& document);

Q_SIGNALS:
  // A sculpture's geometry is to be rebuilt after the current frame.
  void sculpture_rebuild_requested(const QString& block_id);
  // Blocks, entities or scripts changed (a load counts too; the shell tells
  // edits from loads).
  void world_changed();

private:
  void _load_blocks_document(const QVariantMap& document, const QString& source);
  void _call_deferred(std::function<void()> fn);
  // A block change that waits for the next notification or save.
  void _count_block_change();
  // Stores key and value on the entity of that type and re-syncs its node.
  bool _update_component(const QString& type, const QString& id, const QString& key, const QVariant& value);
  QString _first_of_type_under(const QString& type, const QString& parent_id);

  WorldIds _ids;
  BlockStore _blocks;
  ScriptStore _scripts;
  EntityStore _entities;
  WorldSnapshots _snapshots;
  WorldJournal _journal;
  ProjectSync _sync;
  ComponentNodes _nodes;
  QPointer<engine::Camera3D> _camera;
  QPointer<FileInteractions> _file_io;
  bool _component_refresh_queued = false;
  QStringList _sculpt_rebuild_queue;
  bool _sculpt_rebuild_running = false;

public:
  // Every block in creation and load order, live (read-only; the stores change it).
  const QList<BlockRef>& blocks;
};
