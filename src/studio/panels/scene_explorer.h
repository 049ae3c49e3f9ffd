#pragma once

#include "engine/core/task.h"
#include "studio/panels/explorer_index.h"
#include "studio/panels/explorer_records.h"
#include "studio/panels/explorer_rename_popup.h"
#include "studio/viewport/explorer_view.h"

#include <QHash>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTreeWidget>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

struct ComponentKind;
class QMenu;

// The Studio's Explorer: the edited world as a tree under a "World" row, with
// "Lighting" beside its objects. It never reads the world model: it is handed
// lists and rebuilds its rows from them, at once or spread over frames, keeping
// folded rows folded and the search filter applied across rebuilds. It changes
// nothing in the world either: clicks, the context menu, the inline rename and
// drops leave it as signals, and the rest of the Studio selects rows through
// calls that never emit.
class SceneExplorer : public QTreeWidget, public ExplorerView {
  Q_OBJECT
public:
  // Row metadata, one role each.
  enum Role {
    ROLE_TYPE = Qt::UserRole + 1,  // "root", "entity", "block", "script", "lighting"
    ROLE_ENTITY_ID,
    ROLE_ENTITY_TYPE,
    ROLE_BLOCK_ID,
    ROLE_SCRIPT_ID,
    ROLE_PARENT_BLOCK_ID,
    ROLE_RAW_NAME,
    ROLE_ROW_ID,  // first non-empty of entity, block and script id
  };

  static constexpr int TREE_CHUNK = 40;
  // Inputs read, and old rows freed, per frame while a chunked rebuild runs.
  static constexpr int READ_SLICE = 800;
  static constexpr int FREE_SLICE = 1000;
  // Rows nested deeper than this start folded and are not unfolded by a
  // search or a focus: the tree control lays out unfolded rows recursively,
  // one stack frame per level.
  static constexpr int MAX_UNFOLDED_DEPTH = 1000;
  // A rebuild asked for at once over more objects than this is spread over
  // frames, so that no frame builds tens of thousands of rows.
  static constexpr int SYNC_REBUILD_LIMIT = 20000;
  // A spread rebuild over more objects than this shows its progress.
  static constexpr int PROGRESS_FROM = 2000;
  static constexpr int ICON_SIZE = 16;
  // A press this close to the left of a row's fold arrow is the arrow's.
  static constexpr int FOLD_ZONE = 18;

  // Context menu ids.
  enum MenuId {
    M_COPY = 10,
    M_PASTE = 11,
    M_CUT = 12,
    M_RENAME = 14,
    M_REMOVE = 15,
    M_SAVE_JSON = 16,
    M_SELECT_CHILDREN = 17,
    M_SELECT_PARENT = 18,
    M_COPY_PASTE = 20,
    M_COPY_PASTE_ORIGINAL = 21,
    M_UNGROUP = 22,
    M_GROUP = 23,
    M_DUPLICATE = 24,
    M_NEW_SCRIPT = 30,
    M_EXPORT = 33,
    M_ADD_SCRIPT = 40,
    M_ADD_SHAPE = 41,  // plus the position in ADD_SHAPES
    M_ADD_MODEL = 50,
    // Plus the kind's place among the menu ids (component_item_id).
    M_ADD_COMPONENT = 52,
  };
  static const QStringList ADD_SHAPES;
  // The Add Element item of a component kind.
  static int component_item_id(const ComponentKind& kind);

  explicit SceneExplorer(QWidget* parent = nullptr);
  ~SceneExplorer() override;

  // --- inputs; a caller may assign one and then ask for a rebuild
  QVariantList entities;
  QVariantList scripts;
  BlockList blocks;

  // --- remembered selection, used to re-select rows after a rebuild
  QString selected_id;
  mutable QString selected_script_id;  // also set by reading the current script row
  QString selected_entity_id() const override { return _selected_entity_id; }
  void set_selected_entity_id(const QString& id) { _selected_entity_id = id; }

  // Trimmed and lower case; empty means no filter.
  QString search_query;
  // Ids of folded rows; outlives every rebuild and is never pruned.
  QSet<QString> _collapsed_persist;
  bool _updating = false;
  bool _tree_chunking = false;

  // --- rebuilding
  void update_blocks(const BlockList& new_blocks) override;
  void update_entities(const QVariantList& new_entities) override;
  void update_scripts(const QVariantList& new_scripts) override;
  void update_all(const QVariantList& new_entities, const QVariantList& new_scripts,
                  const BlockList& new_blocks) override;
  void update_all_chunked(const QVariantList& new_entities, const QVariantList& new_scripts,
                          const BlockList& new_blocks, std::function<void()> on_done = nullptr) override;
  bool update_named(const QVariantList& new_entities, const QVariantList& new_scripts, const BlockList& new_blocks,
                    const QStringList& ids) override;
  bool offers(const char* operation) const override;

  // --- selection from the rest of the Studio: never emits; ignored while a
  // rebuild runs. No unfolding, no scrolling.
  void select_block(const QString& block_id) override;
  void select_entity(const QString& entity_id) override;
  void select_ids(const QStringList& ids) override;
  void deselect_all() override;
  bool focus_object(const QString& focus_id, bool need_scroll = true, bool expand_parents = true) override;
  void set_search_query(const QString& q) override;
  void refresh_theme() override;

  // --- queries
  bool is_rebuilding() const { return _updating || _tree_chunking; }
  // Rows of an earlier rebuild are still being taken out and freed.
  bool is_freeing_rows() const { return _freeing; }
  // The row of a block, entity or script id, or null.
  QTreeWidgetItem* row_of(const QString& id) const { return _rows.value(id); }
  bool came_from_explorer_click() const override { return _came_from_explorer_click; }
  // Selected block and entity rows, in row order.
  QStringList get_raw_selected_ids() const override;
  // The current row's script id (remembered), or "".
  QString get_selected_script_id() const override;
  QList<DeleteTarget> selected_delete_targets() const;
  // Selected rows in row order (old rows of a rebuild left out).
  QList<QTreeWidgetItem*> selected_rows() const;
  // The current row when it belongs to the tree shown.
  QTreeWidgetItem* current_row() const;
  // "E:" + id, "S:" + id or the block id; "" for World and Lighting.
  static QString explorer_id_of(const QTreeWidgetItem* row);

  // --- context state, set by every right press on a row
  QTreeWidgetItem* context_item() const { return _alive(_context_item); }
  QString _context_item_type;
  QString _context_item_id;
  QString _context_parent_id;
  // Applies the enabling rules for a row and opens the menu at a screen point.
  void open_context_menu(QTreeWidgetItem* row, const QPoint& global_pos);
  // A menu entry chosen (also the menu's own handler).
  void _on_context_menu_id_pressed(int id);
  QMenu* context_menu() const { return _context_menu; }
  // The entry of a menu id (in either submenu too), or null.
  QAction* menu_action(int id) const { return _menu_actions.value(id); }

  // --- inline rename
  // Refused while an edit is open, for a gone row and for rows other than
  // block, script and entity rows.
  bool start_rename(QTreeWidgetItem* row);
  void _confirm_rename();
  // Ends an edit without a signal (Escape, Cancel, focus loss, a rebuild).
  void _cancel_rename();
  ExplorerRenamePopup* rename_popup() const { return _rename_popup; }
  QTreeWidgetItem* rename_item() const { return _alive(_rename_item); }
  bool _editing = false;

  // --- drag and drop
  // The ids a drag starting over the row carries, in row order; empty: no drag.
  QStringList drag_ids_for(QTreeWidgetItem* row) const;
  static QString drag_preview_text(int count) { return QStringLiteral("%1 object(s)").arg(count); }
  // Whether a drop of that data from that source is taken.
  bool accepts_drop(const QMimeData* mime, const QObject* source) const;
  // A drop of a payload onto a row (null: empty space).
  void drop_payload(const ExplorerDragPayload& payload, QTreeWidgetItem* row);
  // The parent a drop onto the row gives.
  QString drop_parent_for(QTreeWidgetItem* row) const;

  // --- guards against the tree control's own selection notification
  bool _suppress_item_selected_signals = false;
  bool _skip_single_emit = false;
  bool _multi_selecting = false;
  bool _came_from_explorer_click = false;
  // A plain press on a member of a multiple selection, waiting for the release.
  QTreeWidgetItem* press_item() const { return _alive(_press_item); }
  bool _press_was_multi = false;

Q_SIGNALS:
  void block_selected(const QString& block_id);
  void entity_selected(const QString& entity_id);
  void script_selected(const QString& script_id);
  void lighting_selected();
  void multi_objects_selected(const QStringList& ids);
  void block_copy_requested(const QString& block_id);
  void block_cut_requested(const QString& block_id);
  void block_paste_requested();
  void block_duplicate_requested(const QString& block_id, bool at_original);
  void block_remove_requested(const QString& block_id);
  void object_save_json_requested(const QString& object_id);
  void block_add_requested(const QString& shape_name, const QString& parent_id);
  void script_new_requested(const QString& parent_block_id);
  void script_delete_requested(const QString& script_id);
  void script_copy_requested(const QString& script_id);
  void script_cut_requested(const QString& script_id);
  void script_paste_requested(const QString& parent_id);
  void script_duplicate_requested(const QString& script_id);
  void entity_add_requested(const QString& entity_type);
  void entity_remove_requested(const QString& entity_id);
  void entity_duplicate_requested(const QString& entity_id);
  void entity_export_requested(const QString& entity_id);
  void entity_ungroup_requested(const QString& entity_id);
  void group_selection_requested();
  void reparent_requested(const QStringList& ids, const QString& parent_id);
  void block_rename_inline_requested(const QString& block_id, const QString& new_name);
  void script_rename_inline_requested(const QString& script_id, const QString& new_name);
  void entity_rename_inline_requested(const QString& entity_id, const QString& new_name);
  // Declared for the shell's rename dialog; renaming always goes through the
  // inline popup, so it is never emitted.
  void block_rename_requested(const QString& block_id);

public:

  // --- rows
  // One object of the index, as the rows place it.
  struct Entry {
    enum Kind : quint8 { Entity, Block, Script } kind;
    int index;
  };
  QTreeWidgetItem* world_row() const { return _world_row; }
  QTreeWidgetItem* lighting_row() const { return _lighting_row; }
  static QString row_id(const QTreeWidgetItem* row);
  static QString row_kind(const QTreeWidgetItem* row);
  // The icon file name of a block's shape, and of an entity's type.
  static QString shape_icon_name(const QString& shape);
  static QString entity_icon_name(const QString& type);
  // icons/<name>.svg drawn at ICON_SIZE; none when the file is missing.
  static QIcon load_icon(const QString& name);
  // Whether a selection change now comes from the explorer itself (a rebuild
  // or a focus), so that no selection signal may leave it.
  bool selection_quiet() const { return _quiet > 0; }
  // Typing over the tree does not jump to rows.
  void keyboardSearch(const QString&) override {}

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  // Holds selection notifications back while the explorer itself changes rows.
  struct QuietSelection {
    SceneExplorer* e;
    explicit QuietSelection(SceneExplorer* explorer) : e(explorer) { ++e->_quiet; }
    ~QuietSelection() { --e->_quiet; }
  };
  struct Job;

  void _rebuild_tree();
  engine::Task<> _rebuild_tree_chunked(std::function<void()> on_done);
  void _forget_rows();
  void _clear_rows();
  // Hides the rows at once and takes them out and frees them over frames.
  void _take_rows_out();
  engine::Task<> _free_rows_later();
  // Frees the detached subtrees in _doomed now.
  void _free_doomed();
  void _start_world_row();
  QTreeWidgetItem* _make_lighting_row();

  // What a row holds in a full listing, in its order: under World the
  // top-level and orphan models, then the blocks, then the scripts; under a
  // model its blocks, scripts and models; under a block its blocks, scripts
  // and components. Both rebuilds and the named update place by it.
  static void _children_of(const ExplorerIndex& ix, const QTreeWidgetItem* row, std::vector<Entry>& out);
  // The row of an object under the parent, unless it has one from this
  // rebuild already (an id listed twice): null then.
  QTreeWidgetItem* _place(const ExplorerIndex& ix, const Entry& e, QTreeWidgetItem* parent);
  // Subtrees of the synchronous rebuild.
  // Depth first, in the order of the containment rules; without recursion,
  // so that no nesting depth can exhaust the stack.
  void _add_subtree(const ExplorerIndex& ix, const Entry& top, QTreeWidgetItem* parent);
  // One row each, remembered for re-selection, fold state and lookups.
  QTreeWidgetItem* _entity_row(const ExplorerEntity& e, QTreeWidgetItem* parent);
  QTreeWidgetItem* _block_row(const ExplorerBlock& b, QTreeWidgetItem* parent);
  QTreeWidgetItem* _script_row(const ExplorerScript& s, QTreeWidgetItem* parent);
  QTreeWidgetItem* _new_row(QTreeWidgetItem* parent, const QString& text, const QString& icon);

  // Fold state and the filter (scene_explorer_fold.cpp, scene_explorer_search.cpp).
  void _collect_fold_state();
  void _apply_fold_state(const QSet<QString>& folded);
  void _apply_search_filter();
  bool _filter_row(QTreeWidgetItem* row);
  void _show_all_rows();
  void _reselect_rows();

  // Selection (scene_explorer_selection.cpp).
  void _emit_single(QTreeWidgetItem* row);
  void _emit_multi();
  void _remember_row(QTreeWidgetItem* row);
  void _select_only(const QList<QTreeWidgetItem*>& rows);
  void _select_alone(QTreeWidgetItem* row);
  void _on_item_selected();
  // Clears a flag at the end of the frame.
  void _clear_at_frame_end(bool SceneExplorer::*flag);
  QTreeWidgetItem* _first_row_of(const QString& id, const QString& kind) const;
  // Input (scene_explorer_input.cpp).
  void _left_press(QMouseEvent* event, bool double_click);
  void _input_arrived() { _suppress_item_selected_signals = false; }
  void _on_activated();
  // A left press handed to the tree control (the fold arrows); its release follows it.
  bool _press_to_control = false;
  void _start_drag(QTreeWidgetItem* row);
  // Menu (scene_explorer_menu.cpp).
  void _build_context_menu();
  void _apply_menu_enabling(QTreeWidgetItem* row);
  bool _group_allowed(QTreeWidgetItem* row) const;
  QList<QTreeWidgetItem*> _selectable_children(QTreeWidgetItem* row) const;
  static bool _is_selectable(const QTreeWidgetItem* row);
  void _run_row_command(int id, QTreeWidgetItem* row);
  // A remembered row, or null once it is gone or belongs to rows a rebuild
  // took out.
  QTreeWidgetItem* _alive(const QPersistentModelIndex& ref) const;
  QPersistentModelIndex _ref(QTreeWidgetItem* row) const;
  bool _in_tree(const QTreeWidgetItem* row) const;

  QPersistentModelIndex _context_item;
  QPersistentModelIndex _press_item;
  QPersistentModelIndex _rename_item;
  QPoint _press_pos;
  QPersistentModelIndex _drag_origin;
  QMenu* _context_menu = nullptr;
  QHash<int, QAction*> _menu_actions;
  QPointer<ExplorerRenamePopup> _rename_popup;

  QString _selected_entity_id;
  QTreeWidgetItem* _world_row = nullptr;
  QTreeWidgetItem* _lighting_row = nullptr;
  // Rows created by the running or last rebuild, for re-selection.
  QList<QTreeWidgetItem*> _to_select;
  QSet<QString> _placed_entities;
  QVector<bool> _placed_blocks;  // by position in the index: a block gets one row
  // Every row that has an id.
  QHash<QString, QTreeWidgetItem*> _rows;
  // The index of the lists the rows show; an edit that names its ids reads
  // only those again.
  std::shared_ptr<ExplorerIndex> _index;
  // Raised by every clearing of the rows, so that a chunked rebuild whose
  // rows were cleared under it stops.
  int _generation = 0;
  int _quiet = 0;
  // Old top-level rows, hidden, still in the view; rows taken out, still to be freed.
  QList<QTreeWidgetItem*> _old_rows;
  QList<QTreeWidgetItem*> _doomed;
  // The subtree being freed, parents before children, freed from the back.
  QList<QTreeWidgetItem*> _freeing_order;
  bool _freeing = false;
  // The lists the running spread rebuild reads. Lists asked for meanwhile
  // that differ from them get another rebuild after it; what the askers
  // wait for runs once the rows show their lists.
  QVariantList _listing_entities;
  QVariantList _listing_scripts;
  BlockList _listing_blocks;
  bool _relist_again = false;
  std::vector<std::function<void()>> _after_relist;
  void _ask_again_while_listing(std::function<void()> on_done);
};
