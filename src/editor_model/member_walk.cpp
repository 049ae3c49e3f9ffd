/*
 * Indexes block ids by parent in one pass over the store, then walks that index down from an
 * entity without recursion.
 */
#include "editor_model/member_walk.h"

#include "editor_model/block_store.h"

#include <QSet>

namespace member_walk {

QHash<QString, QStringList> blocks_by_parent(const BlockStore& store) {
  QHash<QString, QStringList> out;
  for (auto* b : store.nodes()) {
    const BlockRecord* r = store.record(b);
    if (r && !r->id.isEmpty()) out[r->parent()].append(r->id);
  }
  return out;
}

QStringList members(const QString& entity_id, const QHash<QString, QStringList>& blocks_under,
                    const QHash<QString, QStringList>* entities_under) {
  QStringList out;
  QStringList stack = {entity_id};
  QSet<QString> visited;
  while (!stack.isEmpty()) {
    const QString cur = stack.takeLast();
    // Stops a parent loop from running forever: starting at a, with b under a and a under b, the
    // result is b, a.
    if (visited.contains(cur)) continue;
    visited.insert(cur);
    for (const QString& b : blocks_under.value(cur)) {
      out.append(b);
      stack.append(b);
    }
    if (entities_under) stack.append(entities_under->value(cur));
  }
  return out;
}

}  // namespace member_walk
