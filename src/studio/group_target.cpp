/*
 * Turns an explorer selection into the list of ids to be grouped. An index of parent links is
 * built first, and the raw ids are split into entities and blocks. Entities picked by name go out
 * first and mark every block below them as covered; then the models that directly hold selected
 * blocks are tried from the outside in, and one whose blocks are all selected goes in whole.
 * Blocks still uncovered at the end are listed singly, so the order of these passes decides the
 * result.
 */
#include "studio/group_target.h"

#include "editor_model/game_main.h"
#include "engine/scene/mesh_node.h"
#include "studio/panels/explorer_index.h"
#include "studio/panels/explorer_records.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

// Bounds the upward walks that keep no set of visited ids, so parent links that form a loop still
// end.
constexpr int DEPTH_LIMIT = 1000;
const QString S_ID = QStringLiteral("Id");
const QString S_PARENT = QStringLiteral("ParentId");
const QString S_TYPE = QStringLiteral("Type");

// The world's parent links and children, read once: the stores' own lookups
// rebuild their indexes per call, which thousands of selected blocks in
// hundreds of models cannot afford.
struct WorldIndex {
  QHash<QString, QString> parent;           // block or entity id -> parent id
  QHash<QString, QString> entity_type;      // entity id -> Type
  QHash<QString, QStringList> blocks_under; // parent id -> block ids
  QHash<QString, QStringList> entities_under;

  explicit WorldIndex(GameMain& gm) {
    parent.reserve(gm.blocks.size() + 64);
    for (const GameMain::BlockRef& ref : gm.blocks) {
      // Empty references and blocks without a record or id stay out of the index, so a selected id
      // of that kind has no known parent and can only come out as a loose block.
      if (!ref) continue;
      const BlockRecord* r = gm.block_record(ref.data());
      if (!r || r->id.isEmpty()) continue;
      const QString p = r->parent();
      parent.insert(r->id, p);
      if (!p.isEmpty()) blocks_under[p].append(r->id);
    }
    for (const QVariant& v : gm.get_entities()) {
      const QVariantMap e = v.toMap();
      const QString id = e.value(S_ID).toString();
      // The first record of an id wins; a repeat would otherwise list the entity twice under its
      // parent.
      if (id.isEmpty() || entity_type.contains(id)) continue;
      const QString p = e.value(S_PARENT).toString();
      entity_type.insert(id, e.value(S_TYPE).toString());
      parent.insert(id, p);
      if (!p.isEmpty()) entities_under[p].append(id);
    }
  }

  bool is_entity(const QString& id) const { return entity_type.contains(id); }

  // The id itself when it is an entity, else the nearest entity above it.
  QString nearest_entity(const QString& id) const {
    // Blocks can be parents of blocks, so the walk may pass several of them before it meets an
    // entity. The set ends it when the links loop.
    QSet<QString> seen;
    for (QString cur = id; !cur.isEmpty() && !seen.contains(cur); cur = parent.value(cur)) {
      if (is_entity(cur)) return cur;
      seen.insert(cur);
    }
    return {};
  }

  // Entities up the chain from entity_id, itself included; memo keeps the
  // depths found so nested models are walked once.
  int depth(const QString& entity_id, QHash<QString, int>& memo) const {
    // Climbs until a known depth or a parent that is no entity, then numbers the chain from the
    // top down. With C in B in A, asking for C stores A=1, B=2, C=3; asking for B afterwards reads
    // 2 at once.
    QStringList chain;
    int base = 0;
    for (QString cur = entity_id; chain.size() < DEPTH_LIMIT && is_entity(cur); cur = parent.value(cur)) {
      const auto known = memo.constFind(cur);
      if (known != memo.constEnd()) {
        base = *known;
        break;
      }
      chain << cur;
    }
    for (qsizetype i = chain.size() - 1; i >= 0; --i) memo.insert(chain[i], std::min(DEPTH_LIMIT, ++base));
    return memo.value(entity_id);
  }

  // Every block below the entity, through nested blocks and entities.
  template <typename Visit>
  bool for_each_member(const QString& entity_id, Visit&& visit) const {
    // An explicit stack instead of recursion, so deep nesting costs no call depth. The walk stops
    // and returns false as soon as visit does; an entity without blocks returns true without one
    // call.
    QStringList stack{entity_id};
    QSet<QString> visited;
    while (!stack.isEmpty()) {
      const QString cur = stack.takeLast();
      if (visited.contains(cur)) continue;
      visited.insert(cur);
      for (const QString& b : blocks_under.value(cur)) {
        if (!visit(b)) return false;
        stack.append(b);
      }
      stack.append(entities_under.value(cur));
    }
    return true;
  }
};

bool groupable(const QString& type) { return !is_component_type(type) && type != QLatin1String("Script"); }

}  // namespace

QStringList group_target_ids(GameMain& gm, const QStringList& raw_ids) {
  const WorldIndex world(gm);
  QStringList out;
  QSet<QString> in_out;
  auto add = [&](const QString& id) {
    if (in_out.contains(id)) return;
    in_out.insert(id);
    out << id;
  };

  QStringList explicit_entities;
  QStringList selected_blocks;
  QSet<QString> selected;
  selected.reserve(raw_ids.size());
  for (const QString& raw : raw_ids) {
    // Either test is enough: an entity id that comes without the explorer's mark is still
    // recognised through the index.
    if (explorer_id::is_entity(raw) || world.is_entity(raw)) {
      explicit_entities << explorer_id::plain(raw);
    } else if (!selected.contains(raw)) {
      selected.insert(raw);
      selected_blocks << raw;
    }
  }

  // Entities whose members are all covered; anything below one is covered too.
  QSet<QString> covered_roots;
  QSet<QString> covered;
  covered.reserve(selected.size());
  auto cover = [&](const QString& entity_id) {
    covered_roots.insert(entity_id);
    world.for_each_member(entity_id, [&](const QString& b) {
      covered.insert(b);
      return true;
    });
  };
  // Starts at the entity itself and climbs through blocks as well as entities, so a model nested
  // under a block of a covered model counts as inside.
  auto inside_covered_root = [&](const QString& entity_id) {
    QString cur = entity_id;
    for (int step = 0; step < DEPTH_LIMIT && !cur.isEmpty(); ++step, cur = world.parent.value(cur)) {
      if (covered_roots.contains(cur)) return true;
    }
    return false;
  };

  // This must run before the candidates are tried: the coverage it leaves keeps models and blocks
  // inside a picked entity from being named again.
  for (const QString& id : explicit_entities) {
    if (world.is_entity(id) && groupable(world.entity_type.value(id))) add(QStringLiteral("E:") + id);
    if (!covered_roots.contains(id)) cover(id);
  }

  QStringList candidates;
  QSet<QString> seen_candidates;
  for (const QString& b : selected_blocks) {
    // The search starts at the parent, so the result is the model that holds the block. A block
    // with no entity above it yields no candidate and stays loose.
    const QString e = world.nearest_entity(world.parent.value(b));
    if (e.isEmpty() || seen_candidates.contains(e)) continue;
    seen_candidates.insert(e);
    candidates << e;
  }
  QHash<QString, int> memo;
  QHash<QString, int> depth;
  // Depths are worked out before sorting, so the comparison only looks them up. Equal depths keep
  // the order of selection.
  for (const QString& c : candidates) depth.insert(c, world.depth(c, memo));
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](const QString& a, const QString& b) { return depth.value(a) < depth.value(b); });

  // Say A holds block a and model B, and B holds b. With a and b selected, A is tried first, goes
  // in whole, and B is skipped. If A also holds an unselected block, A fails, B goes in whole and
  // a is left for the last loop.
  for (const QString& c : candidates) {
    if (inside_covered_root(c)) continue;  // every member already covered
    QStringList members;
    bool uncovered = false;
    const bool all_selected = world.for_each_member(c, [&](const QString& b) {
      members << b;
      if (!uncovered && !covered.contains(b)) uncovered = true;
      return selected.contains(b);
    });
    // After an early stop the member list is incomplete, so it may be used only when every member
    // was selected. An empty model is not taken either.
    if (!all_selected || members.isEmpty() || !uncovered) continue;
    if (groupable(world.entity_type.value(c))) add(QStringLiteral("E:") + c);
    covered_roots.insert(c);
    for (const QString& b : members) covered.insert(b);
  }

  for (const QString& b : selected_blocks) {
    if (!covered.contains(b)) add(b);
  }
  return out;
}
