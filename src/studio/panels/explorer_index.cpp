/*
 * Reads entities, scripts and blocks into typed lists and records, for each parent id, the
 * positions of its children. A first read walks the three inputs as one sequence with a single
 * cursor, so it can stop and go on at any point; a later reread starts the lists again but moves
 * over block entries that are still good. The maps hold positions, so the lists must not be
 * reordered or have entries removed without rebuilding the maps.
 */
#include "studio/panels/explorer_index.h"

#include "world/block_keys.h"
#include "world/component_kinds.h"

#include <utility>

namespace {

QString text_or(const QVariantMap& m, const QString& key, const QString& fallback) {
  const QString v = m.value(key).toString();
  return v.isEmpty() ? fallback : v;
}

QString meta_or(const engine::MeshNode* n, const QString& key, const QString& fallback) {
  const QString v = n->get_meta(key).toString();
  return v.isEmpty() ? fallback : v;
}

}  // namespace

bool is_component_type(const QString& type) { return component_kinds::find(type) != nullptr; }

const QVector<int>& ExplorerIndex::_find(const QHash<QString, QVector<int>>& map, const QString& key) {
  // One shared empty list lets the child lookups return a reference even for a parent without
  // children.
  static const QVector<int> none;
  auto it = map.constFind(key);
  return it == map.constEnd() ? none : *it;
}

void ExplorerIndex::_read_entity(const QVariant& v) {
  if (v.typeId() != QMetaType::QVariantMap) return;
  const QVariantMap m = v.toMap();
  ExplorerEntity e;
  e.id = m.value(QStringLiteral("Id")).toString();
  e.parent_id = m.value(QStringLiteral("ParentId")).toString();
  e.type = text_or(m, QStringLiteral("Type"), QStringLiteral("Model"));
  // The type must be read first, as it stands in for a missing name: an entity with neither is
  // called "Model".
  e.name = text_or(m, QStringLiteral("Name"), e.type);
  // The size before the append is the position the entry is about to take, so this must come
  // before the append below.
  _by_parent_entities[e.parent_id].append(int(entities.size()));
  if (!e.id.isEmpty()) _all_object_ids.insert(e.id);
  entities.append(std::move(e));
}

void ExplorerIndex::_read_script(const QVariant& v) {
  if (v.typeId() != QMetaType::QVariantMap) return;
  const QVariantMap m = v.toMap();
  ExplorerScript s;
  s.id = m.value(QStringLiteral("Id")).toString();
  s.parent_id = m.value(QStringLiteral("ParentId")).toString();
  s.name = text_or(m, QStringLiteral("Name"), QStringLiteral("Script"));
  _by_parent_scripts[s.parent_id].append(int(scripts.size()));
  scripts.append(std::move(s));
}

void ExplorerIndex::_read_block(const QPointer<engine::MeshNode>& node) {
  // A freed node gets no entry, yet the cursor in read_some() still passes it, so positions in
  // blocks can differ from those in the input.
  if (!node) return;
  ExplorerBlock b;
  b.node = node;
  b.id = node->get_meta(BlockKeys::ID).toString();
  b.name = meta_or(node, BlockKeys::NAME, QStringLiteral("Block"));
  b.type = meta_or(node, BlockKeys::TYPE, QStringLiteral("Cube"));
  b.parent_id = node->get_meta(BlockKeys::PARENT_ID).toString();
  _by_parent_blocks[b.parent_id].append(int(blocks.size()));
  if (!b.id.isEmpty()) _all_object_ids.insert(b.id);
  blocks.append(std::move(b));
}

bool ExplorerIndex::read_some(const QVariantList& in_entities, const QVariantList& in_scripts,
                              const QList<QPointer<engine::MeshNode>>& in_blocks, qsizetype budget) {
  const qsizetype ne = in_entities.size(), ns = in_scripts.size(), nb = in_blocks.size();
  if (_read == 0) {
    entities.reserve(ne);
    scripts.reserve(ns);
    blocks.reserve(nb);
  }
  // Comparing the budget with what is left avoids an overflow from a huge budget. With 3 entities,
  // 2 scripts and 4 blocks, a cursor at 4 and a budget of 3 end at 7: the second script, then two
  // blocks.
  const qsizetype end = budget >= ne + ns + nb - _read ? ne + ns + nb : _read + budget;
  for (; _read < end; ++_read) {
    if (_read < ne) {
      _read_entity(in_entities[_read]);
    } else if (_read < ne + ns) {
      _read_script(in_scripts[_read - ne]);
    } else {
      _read_block(in_blocks[_read - ne - ns]);
    }
  }
  _whole = _read >= ne + ns + nb;
  return _whole;
}

void ExplorerIndex::reread(const QVariantList& in_entities, const QVariantList& in_scripts,
                           const QList<QPointer<engine::MeshNode>>& in_blocks, const QSet<QString>& named) {
  // Object ids: the entities' are read again, the named blocks' with them.
  for (const ExplorerEntity& e : std::as_const(entities)) _all_object_ids.remove(e.id);
  // Both removals come before the reads, which insert the ids that still exist. A block that is
  // gone has to be named for its id to leave the set.
  for (const QString& id : named) _all_object_ids.remove(id);
  entities.clear();
  scripts.clear();
  _by_parent_entities.clear();
  _by_parent_scripts.clear();
  _by_parent_blocks.clear();
  for (const QVariant& v : in_entities) _read_entity(v);
  for (const QVariant& v : in_scripts) _read_script(v);

  QVector<ExplorerBlock> old = std::move(blocks);
  blocks = QVector<ExplorerBlock>();
  blocks.reserve(in_blocks.size());
  // Mostly the same nodes in the same order: matched in step, by a lookup
  // only past a place where the lists part.
  QHash<const engine::MeshNode*, int> at;
  qsizetype next = 0;
  for (const QPointer<engine::MeshNode>& node : in_blocks) {
    if (!node) continue;
    qsizetype k = -1;
    if (next < old.size() && old[next].node == node) {
      k = next;
    } else {
      // Built at the first mismatch, so an unchanged list never pays for it.
      if (at.isEmpty()) {
        at.reserve(old.size());
        for (int i = 0; i < old.size(); ++i) at.insert(old[i].node.data(), i);
      }
      k = at.value(node.data(), -1);
    }
    // Going on after the match brings the lists back in step: with old A B C D and new A C D, C is
    // looked up at 2, next becomes 3 and D matches directly.
    if (k >= 0) next = k + 1;
    if (k >= 0 && old[k].node && !named.contains(old[k].id)) {
      _by_parent_blocks[old[k].parent_id].append(int(blocks.size()));
      blocks.append(std::move(old[k]));
      // Marks the entry as used: a node listed twice is read afresh the second time instead of
      // taking the emptied entry.
      old[k].node.clear();
    } else {
      _read_block(node);
    }
  }
  // Skipped inputs count too, as in read_some(), so the cursor stands at the end.
  _read = in_entities.size() + in_scripts.size() + in_blocks.size();
  _whole = true;
}

ExplorerIndex ExplorerIndex::build(const QVariantList& entities, const QVariantList& scripts,
                                   const QList<QPointer<engine::MeshNode>>& blocks) {
  ExplorerIndex ix;
  ix.read_some(entities, scripts, blocks, entities.size() + scripts.size() + blocks.size());
  return ix;
}
