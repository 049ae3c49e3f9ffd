#include "studio/panels/scene_explorer.h"

#include "engine/core/console.h"
#include "engine/core/resources.h"
#include "engine/core/scene_tree.h"
#include "shell/stylesheet.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

using engine::print;

namespace {

// Icons are drawn once per name; a name without a shipped file has none.
QIcon row_icon(const QString& name) {
  static QHash<QString, QIcon> cache;
  auto it = cache.constFind(name);
  if (it != cache.constEnd()) return *it;
  QIcon icon;
  const QString path = engine::Resources::path(QStringLiteral("icons/%1.svg").arg(name));
  if (!name.isEmpty() && !path.isEmpty()) {
    QSvgRenderer renderer(path);
    if (renderer.isValid()) {
      QPixmap pm(SceneExplorer::ICON_SIZE, SceneExplorer::ICON_SIZE);
      pm.fill(Qt::transparent);
      QPainter p(&pm);
      p.setRenderHint(QPainter::Antialiasing);
      renderer.render(&p, QRectF(0, 0, SceneExplorer::ICON_SIZE, SceneExplorer::ICON_SIZE));
      p.end();
      icon.addPixmap(pm);
    }
  }
  cache.insert(name, icon);
  return icon;
}

}  // namespace

QIcon SceneExplorer::load_icon(const QString& name) { return row_icon(name); }

SceneExplorer::SceneExplorer(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QStringLiteral("SceneExplorer"));
  setColumnCount(1);
  setHeaderHidden(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setIconSize(QSize(ICON_SIZE, ICON_SIZE));
  setUniformRowHeights(true);
  setFocusPolicy(Qt::ClickFocus);
  // Drags are started by the explorer itself, with its own payload.
  setDragEnabled(false);
  setContextMenuPolicy(Qt::PreventContextMenu);
  viewport()->setContextMenuPolicy(Qt::PreventContextMenu);
  connect(this, &QTreeWidget::itemSelectionChanged, this, &SceneExplorer::_on_item_selected);
  connect(this, &QTreeWidget::itemActivated, this, [this] { _on_activated(); });
  _build_context_menu();
  refresh_theme();
}

SceneExplorer::~SceneExplorer() { qDeleteAll(_doomed); }  // the old rows still in the view go with it

bool SceneExplorer::offers(const char* operation) const {
  static const QSet<QByteArray> ops = {"update_blocks",    "update_entities",      "update_scripts",
                                       "update_all",       "update_all_chunked",   "focus_object",
                                       "set_search_query", "refresh_theme",        "select_block",
                                       "select_entity",    "select_ids",           "deselect_all",
                                       "get_raw_selected_ids", "get_selected_script_id",
                                       "came_from_explorer_click"};
  return ops.contains(QByteArray(operation));
}

void SceneExplorer::refresh_theme() {
  using S = Stylesheet;
  const QString bg = S::css(S::TREE_BG);
  const QString hover = S::css(S::TREE_HOVER);
  const QString selected = S::css(S::TREE_SELECTED);
  const QString text = S::css(S::TREE_TEXT);
  const QString strong = S::css(S::BUTTON_TEXT_HOVER);
  setStyleSheet(QStringLiteral("QTreeWidget { background-color: %1; color: %4; border: none; outline: 0; }"
                               "QTreeWidget::item { background-color: %1; color: %4; border: none; }"
                               "QTreeWidget::item:hover { background-color: %2; color: %5; }"
                               "QTreeWidget::item:selected, QTreeWidget::item:selected:active,"
                               " QTreeWidget::item:selected:!active, QTreeWidget::item:selected:hover"
                               " { background-color: %3; color: %5; }")
                    .arg(bg, hover, selected, text, strong));
  viewport()->update();
}

// --- requests

void SceneExplorer::update_blocks(const BlockList& new_blocks) {
  blocks = new_blocks;
  _rebuild_tree();
}

void SceneExplorer::update_entities(const QVariantList& new_entities) {
  entities = new_entities;
  _rebuild_tree();
}

void SceneExplorer::update_scripts(const QVariantList& new_scripts) {
  scripts = new_scripts;
  _rebuild_tree();
}

void SceneExplorer::update_all(const QVariantList& new_entities, const QVariantList& new_scripts,
                               const BlockList& new_blocks) {
  entities = new_entities;
  scripts = new_scripts;
  blocks = new_blocks;
  _rebuild_tree();
}

void SceneExplorer::update_all_chunked(const QVariantList& new_entities, const QVariantList& new_scripts,
                                       const BlockList& new_blocks, std::function<void()> on_done) {
  entities = new_entities;
  scripts = new_scripts;
  blocks = new_blocks;
  print(QStringLiteral("[PERF] SceneExplorer.update_all_chunked: entities=%1 scripts=%2 blocks=%3")
            .arg(entities.size())
            .arg(scripts.size())
            .arg(blocks.size()));
  // A request during a rebuild keeps only its lists; its on_done never runs.
  if (_updating || _tree_chunking) return;
  _rebuild_tree_chunked(std::move(on_done));
}

// --- rows

QString SceneExplorer::row_id(const QTreeWidgetItem* row) {
  return row ? row->data(0, ROLE_ROW_ID).toString() : QString();
}

QString SceneExplorer::row_kind(const QTreeWidgetItem* row) {
  return row ? row->data(0, ROLE_TYPE).toString() : QString();
}

QString SceneExplorer::shape_icon_name(const QString& shape) {
  static const QSet<QString> shapes = {QStringLiteral("cube"),       QStringLiteral("sphere"),
                                       QStringLiteral("cylinder"),   QStringLiteral("wedge"),
                                       QStringLiteral("torus"),      QStringLiteral("sculpture"),
                                       QStringLiteral("spawnblock"), QStringLiteral("seatblock")};
  const QString lower = shape.toLower();
  return shapes.contains(lower) ? lower : QStringLiteral("cube");
}

QString SceneExplorer::entity_icon_name(const QString& type) {
  const QString lower = type.toLower();
  return lower == QLatin1String("touchdetector") ? QStringLiteral("clickdetector") : lower;
}

QTreeWidgetItem* SceneExplorer::_new_row(QTreeWidgetItem* parent, const QString& text, const QString& icon) {
  auto* row = new QTreeWidgetItem();
  row->setText(0, text);  // names from project files stay plain text
  if (!icon.isEmpty()) {
    const QIcon pic = row_icon(icon);
    if (!pic.isNull()) row->setIcon(0, pic);
  }
  if (parent) parent->addChild(row);
  return row;
}

QTreeWidgetItem* SceneExplorer::_entity_row(const ExplorerEntity& e, QTreeWidgetItem* parent) {
  QTreeWidgetItem* row = _new_row(parent, e.name, entity_icon_name(e.type));
  row->setData(0, ROLE_TYPE, QStringLiteral("entity"));
  row->setData(0, ROLE_ENTITY_ID, e.id);
  row->setData(0, ROLE_ENTITY_TYPE, e.type);
  row->setData(0, ROLE_RAW_NAME, e.name);
  row->setData(0, ROLE_ROW_ID, e.id);
  _placed_entities.insert(e.id);
  _rows.insert(e.id, row);
  if (!e.id.isEmpty() && e.id == _selected_entity_id) _to_select << row;
  return row;
}

QTreeWidgetItem* SceneExplorer::_block_row(const ExplorerBlock& b, QTreeWidgetItem* parent) {
  QTreeWidgetItem* row = _new_row(parent, b.name, shape_icon_name(b.type));
  row->setData(0, ROLE_TYPE, QStringLiteral("block"));
  row->setData(0, ROLE_BLOCK_ID, b.id);
  row->setData(0, ROLE_RAW_NAME, b.name);
  row->setData(0, ROLE_ROW_ID, b.id);
  if (!b.id.isEmpty()) {
    _rows.insert(b.id, row);
    if (b.id == selected_id) _to_select << row;
  }
  return row;
}

QTreeWidgetItem* SceneExplorer::_script_row(const ExplorerScript& s, QTreeWidgetItem* parent) {
  QTreeWidgetItem* row = _new_row(parent, s.name, QStringLiteral("script"));
  row->setData(0, ROLE_TYPE, QStringLiteral("script"));
  row->setData(0, ROLE_SCRIPT_ID, s.id);
  row->setData(0, ROLE_PARENT_BLOCK_ID, s.parent_id);
  row->setData(0, ROLE_RAW_NAME, s.name);
  row->setData(0, ROLE_ROW_ID, s.id);
  if (!s.id.isEmpty()) {
    _rows.insert(s.id, row);
    if (s.id == selected_script_id) _to_select << row;
  }
  return row;
}

QTreeWidgetItem* SceneExplorer::_make_lighting_row() {
  QTreeWidgetItem* row = _new_row(_world_row, QStringLiteral("Lighting"), QStringLiteral("light"));
  row->setData(0, ROLE_TYPE, QStringLiteral("lighting"));
  return row;
}

void SceneExplorer::_forget_rows() {
  ++_generation;
  _rows.clear();
  _to_select.clear();
  _placed_entities.clear();
  _world_row = nullptr;
  _lighting_row = nullptr;
}

void SceneExplorer::_clear_rows() {
  _forget_rows();
  _old_rows.clear();  // deleted with the rest by clear()
  clear();
}

void SceneExplorer::_take_rows_out() {
  // Taking ten thousand rows out of the view costs a frame of its own: they
  // are hidden at once and taken out and freed a slice per frame.
  clearSelection();
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = topLevelItem(i);
    if (_old_rows.contains(row)) continue;
    row->setHidden(true);
    _old_rows << row;
  }
  _forget_rows();
  if (!_freeing && !_old_rows.isEmpty()) _free_rows_later();
}

engine::Task<> SceneExplorer::_free_rows_later() {
  _freeing = true;
  engine::SceneTree* tree = engine::SceneTree::instance();
  // Not in the frame that took them out: that one has the new rows to start.
  if (tree) co_await tree->next_frame(this);
  while (!_old_rows.isEmpty() || !_doomed.isEmpty()) {
    int budget = FREE_SLICE;
    while (budget > 0 && !_old_rows.isEmpty()) {
      QTreeWidgetItem* old = _old_rows.last();
      if (old->childCount() == 0) {
        _old_rows.removeLast();
        delete takeTopLevelItem(indexOfTopLevelItem(old));
      } else {
        _doomed << old->takeChild(old->childCount() - 1);
      }
      budget -= 4;  // taking a row out of the view costs about what freeing a few does
    }
    // Detached rows: children are taken off first, so that each deletion frees one row.
    for (; budget > 0 && !_doomed.isEmpty(); --budget) {
      QTreeWidgetItem* row = _doomed.takeLast();
      if (row->childCount() > 0) _doomed.append(row->takeChildren());
      delete row;
    }
    if (tree) co_await tree->next_frame(this);
  }
  _freeing = false;
}

void SceneExplorer::_start_world_row() {
  _world_row = new QTreeWidgetItem();
  _world_row->setText(0, QStringLiteral("World"));
  _world_row->setData(0, ROLE_TYPE, QStringLiteral("root"));
}

void SceneExplorer::_reselect_rows() {
  for (QTreeWidgetItem* row : std::as_const(_to_select)) row->setSelected(true);
  _to_select.clear();
}

// --- the synchronous rebuild

void SceneExplorer::_add_entity_subtree(const ExplorerIndex& ix, int entity, QTreeWidgetItem* parent) {
  const ExplorerEntity& e = ix.entities[entity];
  if (e.id.isEmpty() || _placed_entities.contains(e.id)) return;
  QTreeWidgetItem* row = _entity_row(e, parent);
  for (int b : ix.child_blocks(e.id)) _add_block_subtree(ix, b, row);
  for (int s : ix.child_scripts(e.id)) _script_row(ix.scripts[s], row);
  for (int c : ix.child_entities(e.id)) _add_entity_subtree(ix, c, row);
}

void SceneExplorer::_add_block_subtree(const ExplorerIndex& ix, int block, QTreeWidgetItem* parent) {
  const ExplorerBlock& b = ix.blocks[block];
  if (!b.node || _placed_blocks[block]) return;
  _placed_blocks[block] = true;
  QTreeWidgetItem* row = _block_row(b, parent);
  if (b.id.isEmpty()) return;
  for (int c : ix.child_blocks(b.id)) _add_block_subtree(ix, c, row);
  for (int s : ix.child_scripts(b.id)) _script_row(ix.scripts[s], row);
  for (int c : ix.child_entities(b.id)) {
    if (is_component_type(ix.entities[c].type)) _add_entity_subtree(ix, c, row);
  }
}

void SceneExplorer::_rebuild_tree() {
  if (_updating) return;
  _cancel_rename();
  QElapsedTimer timer;
  timer.start();
  _updating = true;
  QuietSelection quiet(this);

  _collect_fold_state();
  const QSet<QString> folded = _collapsed_persist;
  _clear_rows();
  auto index = std::make_shared<ExplorerIndex>(ExplorerIndex::build(entities, scripts, blocks));
  _index = index;
  const ExplorerIndex& ix = *index;
  _placed_blocks = QVector<bool>(ix.blocks.size(), false);

  // Built apart from the view and attached whole: one insertion instead of one per row.
  _start_world_row();
  for (int i : ix.child_entities(QString())) _add_entity_subtree(ix, i, _world_row);
  for (int i = 0; i < ix.entities.size(); ++i) {
    if (ix.is_orphan(ix.entities[i])) _add_entity_subtree(ix, i, _world_row);
  }
  for (int i : ix.child_blocks(QString())) _add_block_subtree(ix, i, _world_row);
  for (int i : ix.child_scripts(QString())) _script_row(ix.scripts[i], _world_row);
  _lighting_row = _make_lighting_row();
  addTopLevelItem(_world_row);
  _reselect_rows();

  _apply_fold_state(folded);
  if (!search_query.isEmpty()) _apply_search_filter();
  _updating = false;
  print(QStringLiteral("[PERF] SceneExplorer._rebuild_tree: blocks=%1 entities=%2 scripts=%3 ms=%4")
            .arg(blocks.size())
            .arg(entities.size())
            .arg(scripts.size())
            .arg(QString::number(timer.nsecsElapsed() / 1e6, 'f', 1)));
}
