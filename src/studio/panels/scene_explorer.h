#pragma once

#include "engine/core/task.h"
#include "studio/panels/explorer_index.h"
#include "studio/viewport/explorer_view.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QTreeWidget>
#include <QVariantList>
#include <functional>
#include <memory>

// The Studio's Explorer: the edited world as a tree under a "World" row, with
// "Lighting" beside its objects. It never reads the world model: it is handed
// lists and rebuilds its rows from them, at once or spread over frames, keeping
// folded rows folded and the search filter applied across rebuilds.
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
  static constexpr int ICON_SIZE = 16;

  explicit SceneExplorer(QWidget* parent = nullptr);
  ~SceneExplorer() override;

  // --- inputs; a caller may assign one and then ask for a rebuild
  QVariantList entities;
  QVariantList scripts;
  BlockList blocks;

  // --- remembered selection, used to re-select rows after a rebuild
  QString selected_id;
  QString selected_script_id;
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
  bool offers(const char* operation) const override;

  bool focus_object(const QString& focus_id, bool need_scroll = true, bool expand_parents = true) override;
  void set_search_query(const QString& q) override;
  void refresh_theme() override;

  // --- rows
  QTreeWidgetItem* world_row() const { return _world_row; }
  QTreeWidgetItem* lighting_row() const { return _lighting_row; }
  static QString row_id(const QTreeWidgetItem* row);
  static QString row_kind(const QTreeWidgetItem* row);
  // The icon file name of a block's shape, and of an entity's type.
  static QString shape_icon_name(const QString& shape);
  static QString entity_icon_name(const QString& type);
  // Whether a selection change now comes from the explorer itself (a rebuild
  // or a focus), so that no selection signal may leave it.
  bool selection_quiet() const { return _quiet > 0; }
  // Typing over the tree does not jump to rows.
  void keyboardSearch(const QString&) override {}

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
  void _start_world_row();
  QTreeWidgetItem* _make_lighting_row();

  // Subtrees of the synchronous rebuild.
  void _add_entity_subtree(const ExplorerIndex& ix, int entity, QTreeWidgetItem* parent);
  void _add_block_subtree(const ExplorerIndex& ix, int block, QTreeWidgetItem* parent);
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

  QString _selected_entity_id;
  QTreeWidgetItem* _world_row = nullptr;
  QTreeWidgetItem* _lighting_row = nullptr;
  // Rows created by the running or last rebuild, for re-selection.
  QList<QTreeWidgetItem*> _to_select;
  QSet<QString> _placed_entities;
  QVector<bool> _placed_blocks;  // by position in the index: a block gets one row
  // Every row that has an id.
  QHash<QString, QTreeWidgetItem*> _rows;
  std::shared_ptr<const ExplorerIndex> _index;
  // Raised by every clearing of the rows, so that a chunked rebuild whose
  // rows were cleared under it stops.
  int _generation = 0;
  int _quiet = 0;
  // Old top-level rows, hidden, still in the view; rows taken out, still to be freed.
  QList<QTreeWidgetItem*> _old_rows;
  QList<QTreeWidgetItem*> _doomed;
  bool _freeing = false;
};
