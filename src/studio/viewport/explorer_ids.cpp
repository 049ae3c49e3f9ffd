#include "studio/viewport/explorer_ids.h"

#include "world/block_keys.h"

#include <QHash>
#include <QSet>

namespace {

const QString ROW_PREFIX = QStringLiteral("E:");

struct Hierarchy {
  QHash<QString, QString> parent;
  QHash<QString, QStringList> children;
  QSet<QString> entities;

  void link(const QString& id, const QString& parent_id) {
    if (id.isEmpty()) return;
    parent.insert(id, parent_id);
    if (!parent_id.isEmpty()) children[parent_id].append(id);
  }

  // The top entity above the id ("" for none, an unknown id or a cycle).
  QString root_of(const QString& id) const {
    QSet<QString> seen;
    QString at = id;
    while (true) {
      if (seen.contains(at)) return {};
      seen.insert(at);
      auto it = parent.constFind(at);
      if (it == parent.constEnd()) return {};
      if (it->isEmpty()) return entities.contains(at) ? at : QString();
      at = *it;
    }
  }

  QSet<QString> descendants_of(const QString& root) const {
    QSet<QString> out;
    QStringList todo = children.value(root);
    while (!todo.isEmpty()) {
      const QString id = todo.takeLast();
      if (id == root || out.contains(id)) continue;
      out.insert(id);
      todo += children.value(id);
    }
    return out;
  }
};

}  // namespace

QStringList explorer_ids_for(const QStringList& ids, const QList<QPointer<engine::MeshNode>>& blocks,
                             const QVariantList& entities) {
  Hierarchy h;
  for (const auto& block : blocks) {
    if (!block || block->is_queued_for_deletion()) continue;
    h.link(block->get_meta(BlockKeys::ID).toString(),
           block->get_meta(BlockKeys::PARENT_ID).toString());
  }
  for (const QVariant& v : entities) {
    const QVariantMap e = v.toMap();
    const QString id = e.value(QStringLiteral("Id")).toString();
    if (id.isEmpty()) continue;
    h.entities.insert(id);
    h.link(id, e.value(QStringLiteral("ParentId")).toString());
  }

  const QSet<QString> given(ids.begin(), ids.end());
  QHash<QString, bool> whole;  // root -> every member given
  QStringList roots;
  QStringList plain;
  QSet<QString> listed;
  auto add_once = [&listed](QStringList& list, const QString& id) {
    if (listed.contains(id)) return;
    listed.insert(id);
    list.append(id);
  };
  for (const QString& id : ids) {
    if (id.startsWith(ROW_PREFIX)) {
      add_once(roots, id);
      continue;
    }
    const QString root = h.root_of(id);
    if (root.isEmpty()) {
      add_once(plain, id);
      continue;
    }
    auto it = whole.constFind(root);
    if (it == whole.constEnd()) {
      const QSet<QString> members = h.descendants_of(root);
      bool all = !members.isEmpty();
      for (const QString& m : members) {
        if (!given.contains(m)) {
          all = false;
          break;
        }
      }
      it = whole.insert(root, all);
    }
    if (*it) add_once(roots, ROW_PREFIX + root);
    else add_once(plain, id);
  }
  return roots + plain;
}
