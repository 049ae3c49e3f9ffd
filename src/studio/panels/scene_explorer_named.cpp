// An edit that names its ids, applied to the rows of those ids alone: each
// parent whose children it may change gets its child list put in the order a
// full listing gives, reusing the rows it keeps (their subtrees move along),
// so an undo in a large world costs about what it changed.

#include "engine/core/console.h"
#include "studio/panels/scene_explorer.h"
#include "studio/panels/scene_explorer_rows.h"

#include <QElapsedTimer>
#include <algorithm>
#include <deque>

using engine::print;

using explorer_rows::depth_of;
using explorer_rows::K_BLOCK;
using explorer_rows::K_ENTITY;
using explorer_rows::K_SCRIPT;
using explorer_rows::walk_rows;

namespace {


using Child = SceneExplorer::Entry;
const QString* const KINDS[] = {&K_ENTITY, &K_BLOCK, &K_SCRIPT};

bool is_below(const QTreeWidgetItem* row, const QTreeWidgetItem* top) {
  for (const QTreeWidgetItem* up = row; up; up = up->parent()) {
    if (up == top) return true;
  }
  return false;
}


}  // namespace

bool SceneExplorer::update_named(const QVariantList& new_entities, const QVariantList& new_scripts,
                                 const BlockList& new_blocks, const QStringList& ids) {
  if (is_rebuilding() || !_world_row || !_lighting_row) return false;
  QElapsedTimer timer;
  timer.start();
  const QSet<QString> named(ids.begin(), ids.end());
  // The index of the rows shown, read again only where the edit named ids.
  std::shared_ptr<ExplorerIndex> index = _index;
  if (index && index.use_count() == 2 && index->read_whole()) {
    index->reread(new_entities, new_scripts, new_blocks, named);
  } else {
    index = std::make_shared<ExplorerIndex>(ExplorerIndex::build(new_entities, new_scripts, new_blocks));
  }
  _index = index;
  const ExplorerIndex& ix = *index;
  // The index no longer tells the rows' lists: the next edit reads it whole.
  auto refuse = [&] {
    index->_whole = false;
    return false;
  };
  // Rows are found by id: ids missing or shared leave it to a full listing.
  qsizetype object_ids = 0;
  for (const ExplorerBlock& b : ix.blocks) {
    if (b.id.isEmpty()) return refuse();
    ++object_ids;
  }
  for (const ExplorerEntity& e : ix.entities) object_ids += e.id.isEmpty() ? 0 : 1;
  if (object_ids != ix._all_object_ids.size()) return refuse();
  QSet<QString> script_ids;
  for (const ExplorerScript& s : ix.scripts) {
    if (s.id.isEmpty() || script_ids.contains(s.id) || ix._all_object_ids.contains(s.id)) return refuse();
    script_ids.insert(s.id);
  }

  entities = new_entities;
  scripts = new_scripts;
  blocks = new_blocks;
  _cancel_rename();
  QuietSelection quiet(this);

  // The parents whose children to put in order, each once.
  std::deque<QTreeWidgetItem*> work;
  QSet<QTreeWidgetItem*> queued;
  auto want = [&](QTreeWidgetItem* row) {
    if (row && !queued.contains(row)) {
      queued.insert(row);
      work.push_back(row);
    }
  };
  // Where a named object stood; its own children follow their own ids.
  for (const QString& id : ids) {
    if (QTreeWidgetItem* row = _rows.value(id)) want(row->parent());
  }
  // Where it stands now. An entity whose parent is named may move between
  // World (as an orphan) and that parent.
  QHash<QString, Child> found;
  auto parent_row = [&](const QString& parent, bool entity) -> QTreeWidgetItem* {
    if (parent.isEmpty()) return _world_row;
    if (!ix._all_object_ids.contains(parent)) return entity ? _world_row : nullptr;
    return _rows.value(parent);
  };
  for (int i = 0; i < ix.blocks.size(); ++i) {
    const ExplorerBlock& b = ix.blocks[i];
    if (!named.contains(b.id)) continue;
    found.insert(b.id, {Child::Block, i});
    want(parent_row(b.parent_id, false));
  }
  bool orphans_move = false;
  for (int i = 0; i < ix.entities.size(); ++i) {
    const ExplorerEntity& e = ix.entities[i];
    if (named.contains(e.parent_id)) {
      orphans_move = true;
      want(_world_row);
    }
    if (!named.contains(e.id)) continue;
    found.insert(e.id, {Child::Entity, i});
    want(parent_row(e.parent_id, true));
  }
  for (int i = 0; i < ix.scripts.size(); ++i) {
    const ExplorerScript& s = ix.scripts[i];
    if (!named.contains(s.id)) continue;
    found.insert(s.id, {Child::Script, i});
    want(parent_row(s.parent_id, false));
  }

  // Rows out of the tree for now; those no parent takes back go at the end.
  // A row taken out loses its fold: what it was is noted first.
  QList<QTreeWidgetItem*> parked;
  QSet<QTreeWidgetItem*> fold_noted;
  QList<QTreeWidgetItem*> placed;
  auto note_fold = [&](QTreeWidgetItem* top) {
    walk_rows(top, [&](QTreeWidgetItem* row) {
      if (fold_noted.contains(row)) return;
      fold_noted.insert(row);
      if (row->childCount() == 0) return;
      const QString id = row_id(row);
      if (row->isExpanded()) _collapsed_persist.remove(id);
      else _collapsed_persist.insert(id);
    });
  };
  auto park = [&](QTreeWidgetItem* parent, int i) {
    note_fold(parent->child(i));
    parked << parent->takeChild(i);
  };
  auto take_out = [&](QTreeWidgetItem* row) {
    if (QTreeWidgetItem* up = row->parent()) {
      note_fold(row);
      up->removeChild(row);
    }
  };
  auto make_row = [&](const Child& c) -> QTreeWidgetItem* {
    QTreeWidgetItem* row = nullptr;
    if (c.kind == Child::Entity) row = _entity_row(ix.entities[c.index], nullptr);
    else if (c.kind == Child::Block) row = _block_row(ix.blocks[c.index], nullptr);
    else row = _script_row(ix.scripts[c.index], nullptr);
    fold_noted.insert(row);
    return row;
  };
  auto id_of = [&](const Child& c) -> const QString& {
    if (c.kind == Child::Entity) return ix.entities[c.index].id;
    if (c.kind == Child::Block) return ix.blocks[c.index].id;
    return ix.scripts[c.index].id;
  };

  std::vector<Child> expected;
  QSet<QTreeWidgetItem*> grew;
  bool refused = false;

  // Blocks that only came or went, with nothing below them, under parents
  // that stay: each row goes, or comes right after the row of the block
  // before it in the list, without walking the parent's other rows.
  auto alone = [&]() -> bool {
    if (orphans_move) return false;
    std::vector<int> came;
    for (const QString& id : ids) {
      QTreeWidgetItem* row = _rows.value(id);
      const auto f = found.constFind(id);
      if (f == found.cend()) {
        if (!row || row->childCount() > 0 || !row->parent()) return false;
        continue;
      }
      if (row || f->kind != Child::Block) return false;
      const ExplorerBlock& b = ix.blocks[f->index];
      if (!ix.child_blocks(b.id).isEmpty() || !ix.child_scripts(b.id).isEmpty() || !ix.child_entities(b.id).isEmpty()) {
        return false;
      }
      came.push_back(f->index);
    }
    std::sort(came.begin(), came.end());
    const QSet<QString> coming = [&] {
      QSet<QString> out;
      for (int i : came) out.insert(ix.blocks[i].id);
      return out;
    }();
    // Each new row's parent is shown and the block before it has a row
    // there (or comes before it here).
    QList<std::pair<QTreeWidgetItem*, int>> before;  // parent, and the list place before (-1: none)
    for (int i : came) {
      const ExplorerBlock& b = ix.blocks[i];
      QTreeWidgetItem* parent = parent_row(b.parent_id, false);
      if (!parent || !_in_tree(parent)) return false;
      const QString kind = row_kind(parent);
      if (parent != _world_row && kind != K_BLOCK && kind != K_ENTITY) return false;
      const QVector<int>& siblings = ix.child_blocks(b.parent_id);
      const auto at = std::lower_bound(siblings.begin(), siblings.end(), i);
      int prev = -1;
      if (at != siblings.begin()) {
        prev = *(at - 1);
        const QString& prev_id = ix.blocks[prev].id;
        QTreeWidgetItem* prev_row = _rows.value(prev_id);
        const bool there = prev_row && prev_row->parent() == parent && !named.contains(prev_id);
        if (!there && !coming.contains(prev_id)) return false;
      }
      before.append({parent, prev});
    }
    for (const QString& id : ids) {
      if (found.contains(id)) continue;
      QTreeWidgetItem* row = _rows.value(id);
      parked << row->parent()->takeChild(row->parent()->indexOfChild(row));
    }
    for (size_t n = 0; n < came.size(); ++n) {
      QTreeWidgetItem* parent = before[qsizetype(n)].first;
      const int prev = before[qsizetype(n)].second;
      int at = 0;
      if (prev >= 0) {
        at = parent->indexOfChild(_rows.value(ix.blocks[prev].id)) + 1;
      } else if (parent == _world_row) {
        // The first block under World: after Lighting when it stands first, and the models.
        at = parent->indexOfChild(_lighting_row) == 0 ? 1 : 0;
        while (at < parent->childCount() && row_kind(parent->child(at)) == K_ENTITY) ++at;
      }
      if (parent->childCount() == 0) grew.insert(parent);
      QTreeWidgetItem* row = make_row({Child::Block, came[n]});
      parent->insertChild(at, row);
      placed << row;
    }
    return true;
  };
  if (alone()) work.clear();
  while (!work.empty() && !refused) {
    QTreeWidgetItem* parent = work.front();
    work.pop_front();
    const bool world = parent == _world_row;
    _children_of(ix, parent, expected);
    const int had = parent->childCount();
    // World keeps its Lighting row where the rebuild put it, first or last.
    int i = world && parent->indexOfChild(_lighting_row) == 0 ? 1 : 0;
    for (const Child& c : expected) {
      // The listings leave out a model without an id.
      if (id_of(c).isEmpty()) continue;
      QTreeWidgetItem* row = _rows.value(id_of(c));
      // An id that now names an object of another kind gets a row of its own.
      if (row && row_kind(row) != *KINDS[c.kind]) row = nullptr;
      if (row && row->parent() == parent) {
        // Rows before it that are not where they belong leave for now.
        while (parent->child(i) != row) park(parent, i);
        ++i;
        continue;
      }
      if (!row) {
        row = make_row(c);
        // A new row's children come from wherever they stand now.
        want(row);
      } else if (is_below(parent, row)) {
        refused = true;  // a loop of parents: the full listing shows neither
        break;
      } else {
        take_out(row);
      }
      parent->insertChild(i++, row);
      placed << row;
    }
    while (i < parent->childCount()) {
      if (parent->child(i) == _lighting_row) ++i;
      else park(parent, i);
    }
    if (had == 0 && parent->childCount() > 0) grew.insert(parent);
  }
  if (refused) {
    // The caller lists the world again; these rows go with the rest.
    for (QTreeWidgetItem* row : std::as_const(parked)) {
      if (!row->parent()) _doomed << row;
    }
    print(QStringLiteral("[PERF] SceneExplorer.update_named: refused (a loop of parents)"));
    return refuse();
  }

  // Rows named again keep their text and kind up to date.
  for (auto it = found.constBegin(); it != found.constEnd(); ++it) {
    QTreeWidgetItem* row = _rows.value(it.key());
    const Child& c = it.value();
    if (!row || row_kind(row) != *KINDS[c.kind]) continue;
    if (c.kind == Child::Block) {
      const ExplorerBlock& b = ix.blocks[c.index];
      row->setText(0, b.name);
      row->setIcon(0, load_icon(shape_icon_name(b.type)));
      row->setData(0, ROLE_RAW_NAME, b.name);
    } else if (c.kind == Child::Entity) {
      const ExplorerEntity& e = ix.entities[c.index];
      row->setText(0, e.name);
      row->setIcon(0, load_icon(entity_icon_name(e.type)));
      row->setData(0, ROLE_ENTITY_TYPE, e.type);
      row->setData(0, ROLE_RAW_NAME, e.name);
    } else {
      const ExplorerScript& s = ix.scripts[c.index];
      row->setText(0, s.name);
      row->setData(0, ROLE_PARENT_BLOCK_ID, s.parent_id);
      row->setData(0, ROLE_RAW_NAME, s.name);
    }
  }

  // Rows no parent took back go, with what is still below them.
  int gone = 0;
  for (QTreeWidgetItem* top : std::as_const(parked)) {
    if (top->parent()) continue;
    walk_rows(top, [&](QTreeWidgetItem* row) {
      const QString id = row_id(row);
      if (!id.isEmpty() && _rows.value(id) == row) _rows.remove(id);
      ++gone;
    });
    _doomed << top;
  }
  if (!_freeing) _free_doomed();

  // Folds as a full listing sets them: a row placed here (and all below it)
  // and a parent with its first children are unfolded unless noted folded;
  // below a folded row the listing goes no further, so rows there stay folded.
  scheduleDelayedItemsLayout();
  auto hidden = [&](const QTreeWidgetItem* row) {
    for (const QTreeWidgetItem* up = row->parent(); up && up != _world_row; up = up->parent()) {
      if (!up->isExpanded()) return true;
    }
    return false;
  };
  auto fold = [&](QTreeWidgetItem* row, int depth, bool under_fold) {
    if (row->childCount() == 0) return;
    row->setExpanded(!under_fold && depth < MAX_UNFOLDED_DEPTH && !_collapsed_persist.contains(row_id(row)));
  };
  for (QTreeWidgetItem* parent : std::as_const(grew)) {
    if (parent->parent() || parent == _world_row) fold(parent, depth_of(parent), hidden(parent));
  }
  for (QTreeWidgetItem* top : std::as_const(placed)) {
    if (!_in_tree(top)) continue;
    const int base = depth_of(top);
    struct Walk {
      QTreeWidgetItem* row;
      int depth;
      bool under_fold;
    };
    std::vector<Walk> stack{{top, base, hidden(top)}};
    while (!stack.empty()) {
      const Walk w = stack.back();
      stack.pop_back();
      fold(w.row, w.depth, w.under_fold);
      const bool below = w.under_fold || !w.row->isExpanded();
      for (int c = 0; c < w.row->childCount(); ++c) stack.push_back({w.row->child(c), w.depth + 1, below});
    }
  }
  _world_row->setExpanded(true);

  // The selection a full listing gives: the rows of the remembered ids.
  _to_select.clear();
  clearSelection();
  for (const auto& [id, kind] : {std::pair{selected_id, K_BLOCK}, std::pair{_selected_entity_id, K_ENTITY},
                                 std::pair{selected_script_id, K_SCRIPT}}) {
    QTreeWidgetItem* row = id.isEmpty() ? nullptr : _rows.value(id);
    if (row && row_kind(row) == kind) row->setSelected(true);
  }
  if (!search_query.isEmpty()) _apply_search_filter();
  print(QStringLiteral("[PERF] SceneExplorer.update_named: ids=%1 placed=%2 gone=%3 blocks=%4 ms=%5")
            .arg(ids.size())
            .arg(placed.size())
            .arg(gone)
            .arg(ix.blocks.size())
            .arg(QString::number(timer.nsecsElapsed() / 1e6, 'f', 1)));
  return true;
}
