// The world model's operations on an entity with everything under it: in-place
// copies, the entity clipboard, model files and the object export, and the
// structural edits (delete, ungroup, group).

#include "editor_model/entity_records.h"
#include "editor_model/game_main.h"
#include "editor_model/member_walk.h"
#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/core/variant_util.h"
#include "engine/scene/mesh_node.h"
#include "world/block_keys.h"

#include <QElapsedTimer>
#include <QSet>
#include <optional>

using engine::MeshNode;
using engine::print;
using dvec3 = glm::dvec3;

namespace {

// Entity and script records spell their keys with capitals, block metadata in lower case. The
// wrong set still compiles and just reads empty values.
const QString S_ID = QStringLiteral("Id");
const QString S_TYPE = QStringLiteral("Type");
const QString S_NAME = QStringLiteral("Name");
const QString S_PARENT = QStringLiteral("ParentId");
const QString S_PRIMARY = QStringLiteral("PrimaryPart");
const QString S_C0 = QStringLiteral("C0");
const QString S_C1 = QStringLiteral("C1");
const QString S_MODEL = QStringLiteral("Model");
const QString K_ENTITY = QStringLiteral("entity");
const QString K_BLOCKS = QStringLiteral("blocks");
const QString K_NESTED = QStringLiteral("nested");
const QString K_SCRIPTS = QStringLiteral("scripts");
const QString B_ID = QStringLiteral("id");
const QString B_PARENT = QStringLiteral("parent_id");
const QString B_X = QStringLiteral("x");
const QString B_Y = QStringLiteral("y");
const QString B_Z = QStringLiteral("z");
const QString S_OFFSET = QStringLiteral("Offset");
// Repeated pastes of a component onto its block stand off the face this far apart.
constexpr double COMPONENT_PASTE_STEP = 0.08;
// Taken as the starting distance when a copied component has no Offset of its own.
constexpr double DEFAULT_COMPONENT_OFFSET = 0.02;

// An empty string counts as missing here, so a record with a blank type or name gets the fallback
// too.
QString text_or(const QVariantMap& m, const QString& key, const QString& fallback) {
  const QString v = m.value(key).toString();
  return v.isEmpty() ? fallback : v;
}

// A text link (PrimaryPart, C0, C1) through the id map; "" when it leads out of the copy.
QVariant mapped_link(const QVariant& v, const QHash<QString, QString>& ids) {
  // A value that is not text cannot be an id and passes through unchanged.
  if (v.typeId() != QMetaType::QString) return v;
  return ids.value(v.toString(), QString());
}

}  // namespace

// ---------------------------------------------------------------- duplicate

QString GameMain::duplicate_entity(const QString& id, bool top_level) {
  // The bulk bracket sits here so that an early return in the implementation cannot leave it open.
  begin_bulk_sync();
  const QString made = _duplicate_entity_impl(id, top_level);
  end_bulk_sync();
  return made;
}

// Copies an entity record, its blocks, its child entities and then the scripts and components on
// those blocks, calling itself for each child. Weld ends are redirected last, when the ids of
// every copied block are known. An unknown id gives an empty string.
QString GameMain::_duplicate_entity_impl(const QString& id, bool top_level) {
  // Every block the whole copy makes, so that its welds can follow (a nested
  // copy's weld may join blocks of the outer model).
  struct Copy {
    // Source block id to copied block id, gathered over all levels of the copy.
    QHash<QString, QString> blocks;
    QStringList welds;
  };
  Copy copy;
  // The source's blocks by parent, taken once: copies go under new ids that no source names.
  const auto under = member_walk::blocks_by_parent(_blocks);
  std::function<QString(const QString&, bool, int)> dup = [&](const QString& src_id, bool top, int depth) -> QString {
    // The depth limit stops the recursion when parent links form a loop.
    const QVariantMap* src = get_entity_by_id(src_id);
    if (!src || depth > 256) return QString();
    // Copied before the append below, which may move the list's storage and leave src pointing at
    // freed memory.
    const QVariantMap source = engine::deep_copy(*src);
    const QString new_id = _generate_unique_id();
    QVariantMap rec = source;
    // The copy starts without a primary part, while C0 and C1 keep the source's ids until the weld
    // pass at the end.
    rec.remove(S_PRIMARY);
    rec.insert(S_ID, new_id);
    rec.insert(S_TYPE, text_or(source, S_TYPE, S_MODEL));
    rec.insert(S_NAME, text_or(source, S_NAME, S_MODEL));
    // A nested copy names the source's parent for now, and the caller moves it under the new
    // parent with set_parent. For the outermost entity, false keeps the copy beside the source and
    // true makes it parentless.
    rec.insert(S_PARENT, top ? QString() : source.value(S_PARENT).toString());
    _entities.list().append(rec);
    if (rec.value(S_TYPE).toString() == QLatin1String("Weld")) copy.welds.append(new_id);

    const QStringList members = member_walk::members(src_id, under);
    QHash<QString, QString> map;
    // All ids are made before any block is copied, since a block's parent may come later in the
    // list.
    for (const QString& b : members) map.insert(b, _generate_unique_id());
    for (const QString& b : members) {
      MeshNode* node = get_block_by_id(b);
      if (!node) continue;
      QVariantMap md = _blocks.record(node)->to_metadata();
      const QString parent = md.value(B_PARENT).toString();
      md.insert(B_ID, map.value(b));
      // With block A under the source and B under A, the copy of A goes under new_id and the copy
      // of B under the copy of A. A parent outside the members becomes empty.
      md.insert(B_PARENT, parent == src_id ? new_id : map.value(parent, QString()));
      add_block_from_metadata(md);
    }
    copy.blocks.insert(map);

    // Gathered before any child is copied: the recursion appends to this same list, and a fresh
    // child copy still names src_id as its parent, so a live loop would pick it up as well.
    QStringList children;
    for (const QVariantMap& e : std::as_const(_entities.list())) {
      const QString eid = e.value(S_ID).toString();
      if (e.value(S_PARENT).toString() == src_id && eid != new_id) children.append(eid);
    }
    for (const QString& child : children) {
      const QString c = dup(child, false, depth + 1);
      if (!c.isEmpty()) set_parent(c, new_id, QStringLiteral("entity"));
    }

    for (const QString& b : members) {
      const QString nb = map.value(b);
      _scripts.copy_children(b, nb);
      // Collected first and appended afterwards, because appending to the list during the loop
      // over it would break the iteration.
      QList<QVariantMap> made;
      for (const QVariantMap& e : std::as_const(_entities.list())) {
        if (e.value(S_PARENT).toString() != b || !EntityRecords::is_component(e.value(S_TYPE).toString())) continue;
        QVariantMap c = engine::deep_copy(e);
        c.insert(S_ID, _generate_unique_id());
        c.insert(S_PARENT, nb);
        made.append(c);
      }
      for (const QVariantMap& c : std::as_const(made)) {
        _entities.list().append(c);
        if (c.value(S_TYPE).toString() == QLatin1String("Weld")) copy.welds.append(c.value(S_ID).toString());
      }
    }
    return new_id;
  };
  const QString made = dup(id, top_level, 0);
  if (made.isEmpty()) return made;
  // Records were appended straight to the list, so remembered places are dropped before the welds
  // are looked up by id.
  _entities.forget_places();
  // A copied weld joins the copied blocks, not the source's.
  for (const QString& w : std::as_const(copy.welds)) {
    QVariantMap* e = get_entity_by_id(w);
    if (!e) continue;
    for (const QString& key : {S_C0, S_C1}) {
      const QString old = e->value(key).toString();
      // An end outside the copied blocks keeps its id, so a weld to a neighbouring block still
      // joins the copy to that neighbour.
      if (copy.blocks.contains(old)) e->insert(key, copy.blocks.value(old));
    }
  }
  _sync_entities_to_project();
  _sync_blocks_to_project();
  _sync_scripts_to_project();
  _sync_component_nodes();
  return made;
}

// ---------------------------------------------------------------- serialise

QVariantMap GameMain::_serialize_entity(const QString& id) {
  const QHash<QString, QStringList> under = member_walk::blocks_by_parent(_blocks);
  QSet<QString> seen;
  std::function<QVariantMap(const QVariantMap&)> tree_of = [&](const QVariantMap& record) -> QVariantMap {
    const QString eid = record.value(S_ID).toString();
    // Marked before going down, so that a loop in the parent links cannot bring the recursion back
    // to this entity.
    seen.insert(eid);
    const QStringList members = member_walk::members(eid, under);
    // Member blocks and the entity itself together count as parents, so a script or component hung
    // on a block is stored with the entity that holds the block.
    QSet<QString> set(members.begin(), members.end());
    set.insert(eid);
    QVariantList blocks;
    for (const QString& b : members) {
      if (MeshNode* node = get_block_by_id(b)) blocks.append(_blocks.record(node)->to_metadata());
    }
    QVariantList scripts;
    for (const QVariantMap& s : std::as_const(get_scripts())) {
      if (set.contains(s.value(S_PARENT).toString())) scripts.append(engine::deep_copy(s));
    }
    QList<QVariantMap> children;
    for (const QVariantMap& e : std::as_const(_entities.list())) {
      const QString cid = e.value(S_ID).toString();
      if (cid != eid && !seen.contains(cid) && set.contains(e.value(S_PARENT).toString())) children.append(e);
    }
    QVariantList nested;
    for (const QVariantMap& c : std::as_const(children)) {
      // Tested again, because the tree of an earlier sibling may have taken this child in since
      // the list was gathered.
      if (!seen.contains(c.value(S_ID).toString())) nested.append(tree_of(c));
    }
    return {{S_ID, eid},
            {S_TYPE, text_or(record, S_TYPE, S_MODEL)},
            {S_NAME, text_or(record, S_NAME, S_MODEL)},
            {S_PARENT, record.value(S_PARENT).toString()},
            {K_ENTITY, engine::deep_copy(record)},
            {K_BLOCKS, blocks},
            {K_NESTED, nested},
            {K_SCRIPTS, scripts}};
  };
  const QVariantMap* e = get_entity_by_id(id);
  if (!e) return {};
  return tree_of(*e);
}

// Fills the map for the whole tree before anything is created, so that a link to a later entity or
// block can already be resolved. Entries already present are kept, and an id that occurs twice
// gets one new id. Script ids are not mapped; each script gets a fresh one when it is made.
void GameMain::_assign_serialized_ids(const QVariantMap& tree, QHash<QString, QString>& ids) {
  for (const QVariantMap& t : ModelFiles::trees_preorder(tree)) {
    const QString eid = t.value(S_ID).toString();
    if (!eid.isEmpty() && !ids.contains(eid)) ids.insert(eid, _generate_unique_id());
    for (const QVariant& b : t.value(K_BLOCKS).toList()) {
      const QString bid = b.toMap().value(B_ID).toString();
      if (!bid.isEmpty() && !ids.contains(bid)) ids.insert(bid, _generate_unique_id());
    }
  }
}

namespace {

// Steps shared by paste and import: the new record, its extras, its scripts
// and its blocks, with ids through the map.
struct TreeParts {
  // A parent given by the caller wins. Otherwise the stored parent goes through the map, and one
  // from outside the tree is kept as it is, which lets a paste land beside the original.
  static QString parent_of(const QVariantMap& tree, const QString& parent_arg, const QHash<QString, QString>& ids) {
    if (!parent_arg.isEmpty()) return parent_arg;
    const QString p = tree.value(S_PARENT).toString();
    return ids.contains(p) ? ids.value(p) : p;
  }
  // With a full record under "entity", every key but the four identity keys is carried over, since
  // the caller has set those already. Without it only the three links are looked for, directly on
  // the tree.
  static void apply_extras(QVariantMap& rec, const QVariantMap& tree, const QHash<QString, QString>& ids) {
    const QVariant inner = tree.value(K_ENTITY);
    if (engine::is_map(inner)) {
      const QVariantMap e = inner.toMap();
      for (auto it = e.constBegin(); it != e.constEnd(); ++it) {
        const QString& k = it.key();
        if (k == S_ID || k == S_TYPE || k == S_NAME || k == S_PARENT) continue;
        rec.insert(k, (k == S_PRIMARY || k == S_C0 || k == S_C1) ? mapped_link(it.value(), ids) : engine::deep_copy(it.value()));
      }
      return;
    }
    for (const QString& k : {S_PRIMARY, S_C0, S_C1}) {
      if (tree.contains(k)) rec.insert(k, mapped_link(tree.value(k), ids));
    }
  }
  // Gives a block record ready to be added: new id, position moved by shift, parent translated.
  // With shift.x = 1, a block at x 2 comes out at 3. The source map is left untouched.
  static QVariantMap block_of(const QVariantMap& src, const QString& tree_id, const QString& new_id,
                              const QHash<QString, QString>& ids, const dvec3& shift) {
    QVariantMap b = engine::deep_copy(src);
    const QString old = b.value(B_ID).toString();
    if (!old.isEmpty()) b.insert(B_ID, ids.value(old));
    else b.remove(B_ID);
    b.insert(B_X, engine::to_double(b.value(B_X)) + shift.x);
    b.insert(B_Y, engine::to_double(b.value(B_Y)) + shift.y);
    b.insert(B_Z, engine::to_double(b.value(B_Z)) + shift.z);
    const QString parent = b.value(B_PARENT).toString();
    // A parent found neither as the tree nor in the map becomes empty. The test on tree_id keeps a
    // parentless block from matching a tree that has no id, as both would be empty strings.
    b.insert(B_PARENT, parent == tree_id && !tree_id.isEmpty() ? new_id : ids.value(parent, QString()));
    return b;
  }
  static QVariantMap script_of(const QVariantMap& src, const QString& tree_id, const QString& new_id,
                               const QHash<QString, QString>& ids, const QString& fresh) {
    QVariantMap s = engine::deep_copy(src);
    s.insert(S_ID, fresh);
    const QString parent = s.value(S_PARENT).toString();
    if (parent == tree_id && !tree_id.isEmpty()) s.insert(S_PARENT, new_id);
    else if (ids.contains(parent)) s.insert(S_PARENT, ids.value(parent));
    return s;
  }
};

}  // namespace

// Recreates a serialised tree in the world and returns the id of its top entity. The same id map
// is handed down through the recursion: the outermost call fills it when it comes in empty, and
// the nested calls resolve their links with it.
QString GameMain::_deserialize_entity(const QVariantMap& tree, const QString& parent_id, const dvec3& base_offset,
                                      QHash<QString, QString>& ids) {
  if (ids.isEmpty()) _assign_serialized_ids(tree, ids);
  const QString tree_id = tree.value(S_ID).toString();
  const QString new_id = ids.contains(tree_id) ? ids.value(tree_id) : _generate_unique_id();
  QVariantMap rec{{S_ID, new_id},
                  {S_TYPE, text_or(tree, S_TYPE, S_MODEL)},
                  {S_NAME, text_or(tree, S_NAME, S_MODEL)},
                  {S_PARENT, TreeParts::parent_of(tree, parent_id, ids)}};
  TreeParts::apply_extras(rec, tree, ids);
  _entities.list().append(rec);
  _entities.forget_places();

  const double n = double(_entity_paste_offset);
  // The paste counter moves the blocks on X and Z only, so repeated copies step aside diagonally
  // and keep their height: with a counter of 2 and no base offset the shift is (2, 0, 2).
  const dvec3 shift(n + base_offset.x, base_offset.y, n + base_offset.z);
  for (const QVariant& v : tree.value(K_BLOCKS).toList()) {
    if (!engine::is_map(v)) continue;
    add_block_from_metadata(TreeParts::block_of(v.toMap(), tree_id, new_id, ids, shift));
  }
  for (const QVariant& v : tree.value(K_SCRIPTS).toList()) {
    if (!engine::is_map(v)) continue;
    _scripts.list().append(TreeParts::script_of(v.toMap(), tree_id, new_id, ids, _generate_unique_id()));
  }
  for (const QVariant& v : tree.value(K_NESTED).toList()) {
    // The empty parent makes parent_of use each child's own stored link, so a child hung on a
    // block finds the new block and not simply this entity.
    if (engine::is_map(v)) _deserialize_entity(v.toMap(), QString(), base_offset, ids);
  }
  _sync_entities_to_project();
  _sync_blocks_to_project();
  _sync_scripts_to_project();
  _sync_component_nodes();
  return new_id;
}

// ---------------------------------------------------------------- clipboard

bool GameMain::copy_entity_to_clipboard(const QString& id) {
  const QVariantMap tree = _serialize_entity(id);
  if (tree.isEmpty()) return false;
  // Starting at 1 moves the first paste of a model off the original.
  _entity_paste_offset = 1;
  entity_clipboard = tree;
  return true;
}

bool GameMain::is_component_clipboard() const {
  return has_entity_clipboard() && EntityRecords::needs_block(entity_clipboard.value(S_TYPE).toString());
}

QString GameMain::paste_entity_from_clipboard(const QString& target_block_id) {
  if (!has_entity_clipboard()) return QString();
  QVariantMap tree = entity_clipboard;
  QString parent;
  if (is_component_clipboard()) {
    // An empty target falls through to the stored parent in parent_of, which puts the component
    // back on the block it was copied from.
    parent = target_block_id;
    if (target_block_id.isEmpty() || target_block_id == tree.value(S_PARENT).toString()) {
      QVariantMap inner = tree.value(K_ENTITY).toMap();
      const double copied = inner.contains(S_OFFSET) ? engine::to_double(inner.value(S_OFFSET), DEFAULT_COMPONENT_OFFSET)
                                                     : DEFAULT_COMPONENT_OFFSET;
      // Copies on the same block are spread out from its face: without a stored Offset the first
      // paste gets 0.02 + 0.08 = 0.10 and the second 0.18. The value goes into the inner record
      // because apply_extras reads it there, and only the local tree changes, so the steps do not
      // add up in the clipboard.
      inner.insert(S_OFFSET, copied + COMPONENT_PASTE_STEP * _entity_paste_offset);
      tree.insert(K_ENTITY, inner);
    }
  }
  QHash<QString, QString> ids;
  begin_bulk_sync();
  const QString made = _deserialize_entity(tree, parent, dvec3(0.0), ids);
  end_bulk_sync();
  // Counted only after a paste that made something, so a failed one leaves no gap in the spacing.
  if (!made.isEmpty()) ++_entity_paste_offset;
  return made;
}

// ---------------------------------------------------------------- model files

std::optional<ModelPlacement> GameMain::get_model_placement_info(const QString& path, const QVariantMap& data) {
  // Data the caller already has saves reading the file; the path is used only when the map is
  // empty.
  const QVariantMap d = data.isEmpty() ? read_model_data(path) : data;
  return ModelFiles::placement_of(d);
}

// Creates all entity records first, then extras, scripts and blocks tree by tree with waits for
// the next frame, and the component nodes last. The arguments are taken by value because the
// coroutine outlives the expression that started it. The result is the root's new id, or empty
// when the payload has no type or this object goes away during a wait.
engine::Task<QString> GameMain::import_model_data(QVariantMap data, dvec3 base_offset, QString parent_id, ImportProgress on_progress) {
  QElapsedTimer total_timer;
  total_timer.start();
  const QVariantMap payload = ModelFiles::payload(data);
  if (payload.isEmpty() || payload.value(S_TYPE).toString().isEmpty()) co_return QString();
  // The object may be destroyed while the coroutine waits, so self is tested after each co_await
  // before any member is touched.
  QPointer<GameMain> self(this);
  engine::SceneTree* tree = engine::SceneTree::instance();
  // The window shows the import too, whoever started it.
  std::optional<engine::ProgressScope> shown;
  auto report = [&](int done, int total) {
    if (shown) shown->advance(done);
    if (on_progress) on_progress(done, total);
  };

  QElapsedTimer step;
  step.start();
  begin_bulk_sync();
  // Moves the model so that its pivot lands on base_offset: with a base of (10, 0, 0) and a pivot
  // of (4, 1, 0) the shift is (6, -1, 0), and a block at the pivot ends at (10, 0, 0).
  const dvec3 placement = base_offset - ModelFiles::_serialized_pivot(payload);
  QHash<QString, QString> ids;
  _assign_serialized_ids(payload, ids);

  struct ImportTask {
    QVariantMap tree;
    QString new_id;
  };
  QList<ImportTask> tasks;
  const QList<QVariantMap> trees = ModelFiles::trees_preorder(payload);
  for (int i = 0; i < trees.size(); ++i) {
    const QVariantMap& t = trees[i];
    const QString tid = t.value(S_ID).toString();
    const QString new_id = ids.contains(tid) ? ids.value(tid) : _generate_unique_id();
    // Only the first tree, the root, takes the caller's parent; the others find theirs through the
    // map.
    const QString parent = i == 0 ? TreeParts::parent_of(t, parent_id, ids) : TreeParts::parent_of(t, QString(), ids);
    // Bare records go in before any block, so each block has its entity from the start, also in
    // the frames between two chunks.
    _entities.list().append(
        {{S_ID, new_id}, {S_TYPE, text_or(t, S_TYPE, S_MODEL)}, {S_NAME, text_or(t, S_NAME, S_MODEL)}, {S_PARENT, parent}});
    tasks.append({t, new_id});
  }
  _entities.forget_places();
  _sync_entities_to_project();

  int total = 0;
  for (const ImportTask& t : std::as_const(tasks)) {
    // Counts with the same map test as the loop that adds the blocks, so done ends equal to total.
    for (const QVariant& v : t.tree.value(K_BLOCKS).toList()) total += engine::is_map(v) ? 1 : 0;
  }
  print(QStringLiteral("[PERF] import_model_data: tasks=%1 blocks=%2 prep_ms=%3").arg(tasks.size()).arg(total).arg(step.elapsed()));
  if (tree) shown.emplace(&tree->progress(), QStringLiteral("Inserting \"%1\"").arg(text_or(payload, S_NAME, S_MODEL)), total);
  report(0, total);

  const int saved_paste = _entity_paste_offset;
  _entity_paste_offset = 0;
  step.restart();
  int done = 0;
  for (const ImportTask& t : std::as_const(tasks)) {
    const QString tree_id = t.tree.value(S_ID).toString();
    // The record may have been removed between two frames.
    if (QVariantMap* rec = get_entity_by_id(t.new_id)) {
      QVariantMap extras = *rec;
      // The links are translated before the blocks they name are made, which works because every
      // new id is already in the map.
      TreeParts::apply_extras(extras, t.tree, ids);
      *get_entity_by_id(t.new_id) = extras;
      _sync_entities_to_project();
    }
    for (const QVariant& v : t.tree.value(K_SCRIPTS).toList()) {
      if (!engine::is_map(v)) continue;
      _scripts.list().append(TreeParts::script_of(v.toMap(), tree_id, t.new_id, ids, _generate_unique_id()));
      _sync_scripts_to_project();
    }
    for (const QVariant& v : t.tree.value(K_BLOCKS).toList()) {
      if (!engine::is_map(v)) continue;
      // The document entry is made with the block: the frame that hands the
      // whole world over afterwards then only collects entries.
      add_block_from_metadata(TreeParts::block_of(v.toMap(), tree_id, t.new_id, ids, placement));
      ++done;
      // Hands control back after each full chunk so that the window can draw and show progress.
      // Without a scene tree the import runs straight through.
      if (done % MODEL_IMPORT_CHUNK == 0) {
        report(done, total);
        if (tree) co_await tree->next_frame(this);
        if (!self) co_return QString();
      }
    }
    report(done, total);
    // Each tree ends with a wait, even one without blocks, so an import takes at least as many
    // frames as it has entities.
    if (tree) co_await tree->next_frame(this);
    if (!self) co_return QString();
  }
  print(QStringLiteral("[PERF] import_model_data: blocks_ms=%1 done=%2").arg(step.elapsed()).arg(done));
  _entity_paste_offset = saved_paste;

  // The import rebuilds the nodes itself, spread over frames.
  step.restart();
  _component_refresh_queued = false;
  end_bulk_sync();
  print(QStringLiteral("[PERF] import_model_data: end_bulk_sync_ms=%1").arg(step.elapsed()));
  step.restart();
  co_await _flush_component_nodes_chunked();
  if (!self) co_return QString();
  print(QStringLiteral("[PERF] import_model_data: components_ms=%1").arg(step.elapsed()));
  report(done, total);
  print(QStringLiteral("[PERF] import_model_data: total_ms=%1").arg(total_timer.elapsed()));
  // The trees are in preorder, so the first task is the root.
  co_return tasks.isEmpty() ? QString() : tasks.first().new_id;
}

engine::Task<QString> GameMain::import_model_file(QString path, dvec3 base_offset, QString parent_id, QVariantMap data,
                                                  ImportProgress on_progress) {
  // A map that is not empty wins over the path, and the file is then not read at all.
  if (data.isEmpty()) data = read_model_data(path);
  if (data.isEmpty()) co_return QString();
  co_return co_await import_model_data(data, base_offset, parent_id, on_progress);
}

bool GameMain::export_entity_model(const QString& id, const QString& path) {
  QVariantMap tree = _serialize_entity(id);
  if (tree.isEmpty()) return false;
  // The parent is stored twice, on the tree and in the inner record, and both are cleared;
  // otherwise the file would name an entity that exists only in this world.
  tree.insert(S_PARENT, QString());
  QVariantMap inner = tree.value(K_ENTITY).toMap();
  inner.insert(S_PARENT, QString());
  tree.insert(K_ENTITY, inner);
  return ModelFiles::write_json_file(path, ModelFiles::wrap_model(tree));
}

// Gathers the root and all that hangs under it as three flat lists with their ids unchanged, where
// _serialize_entity builds a nested tree. The root may be a block or an entity; an empty or
// unknown id gives an empty map.
QVariantMap GameMain::build_object_json_data(const QString& root_id) {
  if (root_id.isEmpty() || (!get_block_by_id(root_id) && !get_entity_by_id(root_id))) return {};
  QSet<QString> included = {root_id};
  const QList<MeshNode*> nodes = _blocks.nodes();
  // Repeats until a pass adds nothing, since a child can be listed before its parent and the links
  // cross between the lists. With entities listed as C under B, then B under the root, the first
  // pass takes B, the second C, and the third ends the loop. Taking an id only once also makes it
  // end when parents form a loop.
  for (bool grew = true; grew;) {
    grew = false;
    auto take = [&](const QString& id, const QString& parent) {
      if (id.isEmpty() || parent.isEmpty() || included.contains(id) || !included.contains(parent)) return;
      included.insert(id);
      grew = true;
    };
    for (MeshNode* b : nodes) take(_blocks.record(b)->id, b->get_meta(BlockKeys::PARENT_ID).toString());
    for (const QVariantMap& e : std::as_const(_entities.list())) take(e.value(S_ID).toString(), e.value(S_PARENT).toString());
    for (const QVariantMap& s : std::as_const(get_scripts())) take(s.value(S_ID).toString(), s.value(S_PARENT).toString());
  }
  QVariantList blocks, entities, scripts;
  // The output follows the order of the source lists, not the order in which the items were found.
  for (MeshNode* b : nodes) {
    if (included.contains(_blocks.record(b)->id)) blocks.append(_blocks.entry(b));
  }
  for (const QVariantMap& e : std::as_const(_entities.list())) {
    if (included.contains(e.value(S_ID).toString())) entities.append(engine::deep_copy(e));
  }
  for (const QVariantMap& s : std::as_const(get_scripts())) {
    if (included.contains(s.value(S_ID).toString())) scripts.append(engine::deep_copy(s));
  }
  return {{QStringLiteral("format"), ModelFiles::OBJECT_FORMAT},
          {QStringLiteral("version"), 1},
          {QStringLiteral("root"), root_id},
          {K_BLOCKS, blocks},
          {QStringLiteral("entities"), entities},
          {K_SCRIPTS, scripts}};
}

bool GameMain::export_object_json(const QString& root_id, const QString& path) {
  const QVariantMap data = build_object_json_data(root_id);
  if (data.isEmpty()) return false;
  return ModelFiles::write_json_file(path, data);
}

// ---------------------------------------------------------------- structural edits

bool GameMain::delete_entity(const QString& id) {
  if (!get_entity_by_id(id)) return false;
  const QStringList members = get_entity_member_ids(id);
  QSet<QString> gone(members.begin(), members.end());
  // Everything below: entities through entities, and those hung on a member
  // block, so that no record is left pointing at a removed one.
  QSet<QString> subtree = {id};
  for (bool grew = true; grew;) {
    grew = false;
    for (const QVariantMap& e : std::as_const(_entities.list())) {
      const QString eid = e.value(S_ID).toString();
      const QString p = e.value(S_PARENT).toString();
      // An entity joins when its parent is a doomed entity or a member block. The passes repeat
      // because a child may stand before its parent in the list.
      if (subtree.contains(eid) || p.isEmpty() || (!subtree.contains(p) && !gone.contains(p))) continue;
      subtree.insert(eid);
      grew = true;
    }
  }
  begin_bulk_sync();
  for (const QString& b : members) remove_block_by_id(b);
  QList<QVariantMap>& scripts = _scripts.list();
  // Walks backwards so that a removal does not shift the entries still to be visited; the entity
  // loop below does the same.
  for (int i = int(scripts.size()) - 1; i >= 0; --i) {
    const QString p = scripts[i].value(S_PARENT).toString();
    if (subtree.contains(p) || gone.contains(p)) scripts.removeAt(i);
  }
  QList<QVariantMap>& entities = _entities.list();
  for (int i = int(entities.size()) - 1; i >= 0; --i) {
    const QString eid = entities[i].value(S_ID).toString();
    if (!subtree.contains(eid)) continue;
    // Needs the type from the record, so the nodes go before the record does.
    _remove_entity_nodes(eid, entities[i].value(S_TYPE).toString());
    entities.removeAt(i);
  }
  _entities.forget_places();
  _sync_entities_to_project();
  _sync_blocks_to_project();
  _sync_scripts_to_project();
  end_bulk_sync();
  return true;
}

// Dissolves one level: blocks, entities and scripts directly under the group move to the group's
// own parent, or to none if it had none, and then the group's record goes. Deeper levels keep
// their links.
bool GameMain::ungroup_entity(const QString& id) {
  const QVariantMap* e = get_entity_by_id(id);
  if (!e) return false;
  // Type and parent are copied out now, because the pointer must not be used once the list has
  // been edited.
  const QString type = e->value(S_TYPE).toString();
  const QString up = e->value(S_PARENT).toString();
  for (MeshNode* b : _blocks.nodes()) {
    if (_blocks.record(b)->parent() == id) _blocks.set_parent(b, up);
  }
  for (QVariantMap& c : _entities.list()) {
    // The group itself is passed over, in case its record names itself as parent.
    if (c.value(S_PARENT).toString() == id && c.value(S_ID).toString() != id) c.insert(S_PARENT, up);
  }
  for (QVariantMap& s : _scripts.list()) {
    if (s.value(S_PARENT).toString() == id) s.insert(S_PARENT, up);
  }
  QList<QVariantMap>& entities = _entities.list();
  for (int i = 0; i < entities.size(); ++i) {
    if (entities[i].value(S_ID).toString() != id) continue;
    _remove_entity_nodes(id, type);
    entities.removeAt(i);
    break;
  }
  _entities.forget_places();
  _sync_blocks_to_project();
  _sync_entities_to_project();
  _sync_scripts_to_project();
  _sync_component_nodes();
  return true;
}

// Puts the chosen blocks and entities under a new model and returns its id, or an empty string
// when nothing usable was chosen. Duplicates count once, and ids that name neither a block nor an
// entity are ignored.
QString GameMain::group_blocks(const QStringList& ids) {
  QStringList entities, blocks;
  for (QString id : ids) {
    if (id.isEmpty()) continue;
    // An entity may be given with a prefix: "E:abc" is looked up as "abc".
    if (id.startsWith(QLatin1String("E:"))) id = id.mid(2);
    if (_is_entity_id(id)) {
      if (!entities.contains(id)) entities.append(id);
    } else if (get_block_by_id(id)) {
      if (!blocks.contains(id)) blocks.append(id);
    }
  }
  // Blocks of a chosen entity travel with it; moved on their own as well, they would be pulled out
  // of that entity into the new model.
  QSet<QString> covered;
  for (const QString& e : std::as_const(entities)) {
    for (const QString& m : get_entity_member_ids(e)) covered.insert(m);
  }
  blocks.removeIf([&](const QString& b) { return covered.contains(b); });
  if (entities.isEmpty() && blocks.isEmpty()) return QString();

  QStringList parents;
  for (const QString& b : std::as_const(blocks)) parents.append(get_block_by_id(b)->get_meta(BlockKeys::PARENT_ID).toString());
  for (const QString& e : std::as_const(entities)) parents.append(get_entity_by_id(e)->value(S_PARENT).toString());
  // The model takes over a parent only when all the chosen items share it: "A" and "A" give "A",
  // while "A" and "B" give none. The list cannot be empty here, as the case with nothing to group
  // has already returned.
  QString common = parents.first();
  for (const QString& p : std::as_const(parents)) {
    if (p != common) common.clear();
  }
  // A shared parent that is itself being grouped will end up inside the model, so putting the
  // model under it would close a loop.
  if (blocks.contains(common) || entities.contains(common)) common.clear();

  const QVariantMap model = add_entity(S_MODEL);
  const QString model_id = model.value(S_ID).toString();
  if (model_id.isEmpty()) return QString();
  // The model gets its place in the hierarchy before the chosen items are moved into it.
  if (!common.isEmpty()) set_parent(model_id, common, QStringLiteral("entity"));
  for (const QString& e : std::as_const(entities)) set_parent(e, model_id, QStringLiteral("entity"));
  for (const QString& b : std::as_const(blocks)) set_parent(b, model_id, QStringLiteral("block"));
  print(QStringLiteral("📦 Model created with %1 block(s) and %2 nested model(s): %3")
            .arg(blocks.size())
            .arg(entities.size())
            .arg(model_id));
  return model_id;
}

// Makes a folder and moves the target into it. With an empty target the new folder is returned
// empty, so the same call also serves to add a plain folder.
QString GameMain::group_to_folder(const QString& target_id) {
  const QString folder = add_entity(QStringLiteral("Folder")).value(S_ID).toString();
  if (folder.isEmpty() || target_id.isEmpty()) return folder;
  set_parent(target_id, folder, _is_entity_id(target_id) ? QStringLiteral("entity") : QStringLiteral("block"));
  return folder;
}
