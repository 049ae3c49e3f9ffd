#include "studio/panels/scene_explorer.h"

#include "engine/core/console.h"
#include "engine/core/resources.h"
#include "engine/core/scene_tree.h"
#include "shell/stylesheet.h"
#include "world/component_kinds.h"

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

SceneExplorer::~SceneExplorer() {
  // The rows still in the view too, one level at a time (see _clear_rows).
  _clear_rows();
}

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
  if (_updating || _tree_chunking) {
    _ask_again_while_listing(std::move(on_done));
    return;
  }
  _rebuild_tree_chunked(std::move(on_done));
}

void SceneExplorer::_ask_again_while_listing(std::function<void()> on_done) {
  if (_tree_chunking && (entities != _listing_entities || scripts != _listing_scripts || blocks != _listing_blocks)) {
    _relist_again = true;
  }
  if (on_done) _after_relist.push_back(std::move(on_done));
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
  if (const ComponentKind* k = component_kinds::find(type)) return k->icon;
  return type.toLower();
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

namespace {

// A detached subtree laid out parents before children.
void lay_out_subtree(QTreeWidgetItem* root, QList<QTreeWidgetItem*>& order) {
  order << root;
  for (qsizetype i = order.size() - 1; i < order.size(); ++i) {
    QTreeWidgetItem* row = order[i];
    for (int c = 0; c < row->childCount(); ++c) order << row->child(c);
  }
}

// Frees one row of a laid-out subtree, from the back: its children are
// leaves by then, so taking them off walks nothing below them.
void free_last(QList<QTreeWidgetItem*>& order) {
  QTreeWidgetItem* row = order.takeLast();
  if (row->childCount() > 0) qDeleteAll(row->takeChildren());
  if (!row->parent()) delete row;
}

}  // namespace

void SceneExplorer::_clear_rows() {
  // Every unfolded row is a persistent index the model checks, walking up to
  // the top, on each removal: fold them all away first (the new rows are
  // unfolded once built).
  clearSelection();
  collapseAll();
  _forget_rows();
  _old_rows.clear();  // freed with the rest here
  for (int i = topLevelItemCount() - 1; i >= 0; --i) _doomed << takeTopLevelItem(i);
  _free_doomed();
}

void SceneExplorer::_free_doomed() {
  // Never a deletion that recurses through a deep subtree, nor a removal
  // that walks one.
  while (!_doomed.isEmpty()) lay_out_subtree(_doomed.takeLast(), _freeing_order);
  while (!_freeing_order.isEmpty()) free_last(_freeing_order);
}

void SceneExplorer::_take_rows_out() {
  // Taking ten thousand rows out of the view costs a frame of its own: they
  // are hidden at once and taken out and freed a slice per frame. Folded
  // (hidden first, so that folding lays out nothing), they leave no
  // persistent indexes for each removal to check.
  clearSelection();
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = topLevelItem(i);
    if (_old_rows.contains(row)) continue;
    row->setHidden(true);
    _old_rows << row;
  }
  collapseAll();
  _forget_rows();
  if (!_freeing && !_old_rows.isEmpty()) _free_rows_later();
}

engine::Task<> SceneExplorer::_free_rows_later() {
  _freeing = true;
  engine::SceneTree* tree = engine::SceneTree::instance();
  // Not in the frame that took them out: that one has the new rows to start.
  if (tree) co_await tree->next_frame(this);
  while (!_old_rows.isEmpty() || !_doomed.isEmpty() || !_freeing_order.isEmpty()) {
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
    // Detached subtrees, each laid out once and freed from its deepest rows up.
    while (budget > 0 && (!_doomed.isEmpty() || !_freeing_order.isEmpty())) {
      if (_freeing_order.isEmpty()) {
        lay_out_subtree(_doomed.takeLast(), _freeing_order);
        budget -= int(_freeing_order.size() / 16) + 1;
        continue;
      }
      free_last(_freeing_order);
      --budget;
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

void SceneExplorer::_children_of(const ExplorerIndex& ix, const QTreeWidgetItem* row, std::vector<Entry>& out) {
  out.clear();
  const QString kind = row_kind(row);
  if (kind == QLatin1String("root")) {
    for (int i : ix.child_entities(QString())) out.push_back({Entry::Entity, i});
    for (int i = 0; i < ix.entities.size(); ++i) {
      const ExplorerEntity& e = ix.entities[i];
      if (!e.parent_id.isEmpty() && ix.is_orphan(e)) out.push_back({Entry::Entity, i});
    }
    for (int i : ix.child_blocks(QString())) out.push_back({Entry::Block, i});
    for (int i : ix.child_scripts(QString())) out.push_back({Entry::Script, i});
    return;
  }
  const bool block = kind == QLatin1String("block");
  const QString id = row_id(row);
  // A block without an id holds nothing: an empty parent id names World.
  if ((!block && kind != QLatin1String("entity")) || id.isEmpty()) return;
  for (int i : ix.child_blocks(id)) out.push_back({Entry::Block, i});
  for (int i : ix.child_scripts(id)) out.push_back({Entry::Script, i});
  for (int i : ix.child_entities(id)) {
    if (!block || is_component_type(ix.entities[i].type)) out.push_back({Entry::Entity, i});
  }
}

QTreeWidgetItem* SceneExplorer::_place(const ExplorerIndex& ix, const Entry& e, QTreeWidgetItem* parent) {
  if (e.kind == Entry::Script) return _script_row(ix.scripts[e.index], parent);
  if (e.kind == Entry::Entity) {
    const ExplorerEntity& en = ix.entities[e.index];
    if (en.id.isEmpty() || _placed_entities.contains(en.id)) return nullptr;
    return _entity_row(en, parent);
  }
  const ExplorerBlock& b = ix.blocks[e.index];
  if (!b.node || _placed_blocks[e.index]) return nullptr;
  _placed_blocks[e.index] = true;
  return _block_row(b, parent);
}

void SceneExplorer::_add_subtree(const ExplorerIndex& ix, const Entry& top, QTreeWidgetItem* parent) {
  // A stack of pending entries; children are pushed in reverse so that they
  // come off in their order, each one's whole subtree before the next.
  std::vector<std::pair<Entry, QTreeWidgetItem*>> stack{{top, parent}};
  std::vector<Entry> children;
  while (!stack.empty()) {
    const auto [e, under] = stack.back();
    stack.pop_back();
    QTreeWidgetItem* row = _place(ix, e, under);
    if (!row) continue;
    _children_of(ix, row, children);
    for (auto c = children.rbegin(); c != children.rend(); ++c) stack.emplace_back(*c, row);
  }
}

void SceneExplorer::_rebuild_tree() {
  if (_updating) {
    _ask_again_while_listing(nullptr);
    return;
  }
  if (entities.size() + scripts.size() + blocks.size() > SYNC_REBUILD_LIMIT) {
    _rebuild_tree_chunked(nullptr);
    return;
  }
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
  std::vector<Entry> top;
  _children_of(ix, _world_row, top);
  for (const Entry& e : top) _add_subtree(ix, e, _world_row);
  // Last here; the spread rebuild shows it first.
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
