#pragma once

#include "engine/core/node.h"
#include "engine/math/math.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/node3d.h"
#include "engine/scene/standard_material.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "editor_model/file_interactions.h"
#include "editor_model/project_manager.h"

// The Studio's model of the world being edited: block nodes with their live
// records, entities and scripts. Every change raises a revision; block records
// reach the project document once per frame, however many changes came.
class GameMain : public engine::Node {
  Q_OBJECT
public:
  using BlockRef = QPointer<engine::MeshNode>;

  GameMain();
  ~GameMain() override;

  // --- state other parts read directly
  QPointer<engine::Node> hub;  // every block node is its direct child
  QPointer<engine::Camera3D> camera;
  QList<BlockRef> blocks;  // creation and load order
  QHash<engine::MeshNode*, QVariantMap> block_metadata;
  QList<QVariantMap> entities;
  QList<QVariantMap> scripts;
  QPointer<ProjectManager> project_manager;
  QPointer<FileInteractions> file_io;
  qint64 blocks_revision = 0;
  qint64 entities_revision = 0;
  qint64 scripts_revision = 0;
  // One copied script, or empty; never emptied once filled.
  QVariantMap script_clipboard;

  // --- wiring
  void init(engine::Node* hub_node, engine::Camera3D* camera_node, ProjectManager* store, FileInteractions* reader);
  void set_camera(engine::Camera3D* camera_node) { camera = camera_node; }

  // --- loading
  void load_blocks_from_data(const QVariantMap& document);
  void load_blocks_from_json();
  void _apply_blocks_data(const QVariantList& records);
  engine::MeshNode* apply_block_data(const QVariant& record);
  engine::MeshNode* _create_block_from_entry(const QVariantMap& entry);
  void _clear_blocks();

  // --- blocks
  engine::MeshNode* add_block(const QString& shape_name = QStringLiteral("Cube"), const engine::vec3& position = engine::vec3(0.0f));
  engine::MeshNode* add_block_from_metadata(const QVariant& record);
  engine::MeshNode* add_gap_fill_block(const QList<engine::vec3>& points, const QString& color = QStringLiteral("#FF8C00"),
                                       const QString& material = QStringLiteral("Plastic"));
  void update_block_property(engine::MeshNode* block, const QString& key, const QVariant& value);
  void save_block_to_json(engine::MeshNode* block);
  void rename_block(engine::MeshNode* block, const QString& name);
  engine::MeshNode* duplicate_block(engine::MeshNode* block, bool in_place = false,
                                    const engine::vec3& offset = engine::vec3(1.0f, 0.0f, 1.0f));
  void remove_block(engine::MeshNode* block);
  bool remove_block_by_id(const QString& id);
  engine::MeshNode* get_block_by_id(const QString& id) const;
  double get_shape_half_height(const QString& shape_name) const;
  void _apply_properties_to_block(engine::MeshNode* block, const QVariantMap& record);
  bool _is_sculpture_block(engine::MeshNode* block) const;
  bool _is_negated_block(engine::MeshNode* block) const;
  bool is_alive(engine::MeshNode* block) const;

  // --- records (the conversions of the block record forms)
  static QVariantMap _metadata_from_entry(const QVariantMap& entry);
  QVariantMap _block_entry(engine::MeshNode* block) const;
  static QVariantList& _sanitize_blocks_data(QVariantList& records);

  // --- notifications and saving
  void _sync_blocks_to_project();
  void _flush_blocks_to_project();
  void _sync_entities_to_project();
  void _sync_scripts_to_project();
  void begin_bulk_sync();
  void end_bulk_sync();
  bool is_bulk_syncing() const { return _bulk_depth > 0; }
  bool save_project();

  // --- ids
  QString _generate_unique_id();

  // --- scripts
  QList<QVariantMap>& get_scripts() { return scripts; }
  // The live record, or null.
  QVariantMap* get_script_by_id(const QString& id);
  QVariantMap& add_script(const QString& name, const QString& parent_id = QString(), const QString& source = QString());
  bool update_script(const QString& id, const QVariantMap& changes);
  bool rename_script(const QString& id, const QString& name);
  bool remove_script(const QString& id);
  void load_scripts_from_data(const QVariantMap& document);
  QVariantList _duplicate_scripts() const;
  bool copy_script_to_clipboard(const QString& id);
  bool cut_script_to_clipboard(const QString& id);
  bool has_script_clipboard() const { return !script_clipboard.isEmpty(); }
  QString paste_script_from_clipboard(const QString& target_parent_id = QString());
  QString duplicate_script(const QString& id);

  // --- entities (the store's side)
  QVariantMap* get_entity_by_id(const QString& id);
  void load_entities_from_data(const QVariantMap& document);
  void apply_entities_and_scripts(const QVariantList& new_entities, const QVariantList& new_scripts);
  QVariantList entities_data() const;

  // --- entities: making, lookup, editing (records handed out are copies)
  QVariantMap add_entity(const QString& type, const QString& name = QString(), const QString& parent_id = QString());
  QVariantMap get_entity(const QString& id);
  QVariantList get_entities() const;
  void rename_entity(const QString& id, const QString& name);
  QString get_object_name(const QString& id);
  void remove_entity(const QString& id);
  // target_type: "", "block" or "entity".
  bool set_parent(const QString& target_id, const QString& parent_id, const QString& target_type = QString());
  bool set_primary_part(const QString& model_id, const QString& block_id);
  QString get_project_path() const;

  // --- entities: hierarchy
  QStringList get_entity_member_ids(const QString& entity_id);
  QStringList get_direct_entity_member_ids(const QString& entity_id);
  QString get_primary_part(const QString& entity_id);
  engine::vec3 get_entity_pivot(const QString& entity_id);
  engine::vec3 get_primary_origin(const QString& entity_id) { return get_entity_pivot(entity_id); }
  engine::vec3 get_entity_center(const QString& entity_id);
  engine::vec3 get_entity_rotation_ref(const QString& entity_id, const QMap<QString, engine::vec3>& start_rotations);
  QString get_root_entity_id(const QString& id);
  QString get_nearest_entity_id(const QString& id);
  bool _is_entity_id(const QString& id);
  static bool _component_needs_block(const QString& type);
  engine::vec3 _pivot_from_positions(const QString& entity_id, const QMap<QString, engine::vec3>& start_positions);
  bool _is_inside_entity(const QString& id, const QString& container_id);
  QString _first_block_in_entity(const QString& entity_id);
  void _normalize_component_parents();

  // --- entities: turning
  void rotate_entity(const QString& entity_id, const engine::vec3& axis, double angle,
                     const QMap<QString, engine::vec3>& start_rotations, const QMap<QString, engine::vec3>& start_positions,
                     const QMap<QString, engine::vec3>& start_scales = {});
  void rotate_block_around_pivot(const QString& block_id, const engine::vec3& pivot, double angle,
                                 const engine::vec3& axis = engine::vec3(0.0f, 1.0f, 0.0f));

  // --- snapshots
  QVariantMap get_world_snapshot();
  void restore_world_snapshot(const QVariantMap& snapshot);
  void _restore_blocks_reconcile(const QVariantList& records);
  QVariantList get_all_blocks_data() const;
  QVariantMap get_block_data(const QString& id) const;

  // --- component and light nodes (built by the component code; these are the
  // model's calls into it)
  void _rebuild_light_nodes();
  void _rebuild_component_nodes();
  void _refresh_component_nodes();

  // --- project notifications
  void _on_project_loaded(const QVariantMap& document);
  void _on_project_saved(const QVariantMap& document);

Q_SIGNALS:
  // A sculpture's geometry is to be rebuilt after the current frame.
  void sculpture_rebuild_requested(const QString& block_id);
  // The component and light nodes are to follow the entity list.
  void light_nodes_rebuild_requested();
  void component_nodes_rebuild_requested();
  void component_nodes_refresh_requested();

private:
  engine::MeshNode* _build_block_node(const QString& type, const engine::vec3& position);
  void _append_block(engine::MeshNode* node);
  void _forget_block(engine::MeshNode* node);
  void _index_block(engine::MeshNode* node);
  void _unindex_block(engine::MeshNode* node);
  void _reindex_blocks();
  bool _id_in_use(const QString& id) const;
  void _queue_sculpture_rebuild(engine::MeshNode* node, const QVariantMap& record);
  engine::StandardMaterialPtr _material_for(const QVariantMap& record);
  void _load_blocks_document(const QVariantMap& document, const QString& source);
  static int _record_index(const QList<QVariantMap>& records, QHash<QString, int>& at, const QString& id);
  int _script_index(const QString& id);
  int _entity_index(const QString& id);
  // The parent of any id: a block's parent tag, else an entity's ParentId, else "".
  QString _parent_of(const QString& id);
  void _resync_entity_node(const QString& type);
  void _call_deferred(std::function<void()> fn);

  QHash<QString, engine::StandardMaterialPtr> _material_cache;
  // First block per id (in `blocks` order), and how many blocks carry each id.
  QHash<QString, BlockRef> _block_index;
  QHash<QString, int> _block_id_count;
  QHash<QString, int> _script_at;
  QHash<QString, int> _entity_at;
  int _bulk_depth = 0;
  bool _block_copy_queued = false;
  bool _block_copy_scheduled = false;
  bool _component_refresh_queued = false;
  qint64 _id_counter = 0;
  quint64 _node_counter = 0;
};
