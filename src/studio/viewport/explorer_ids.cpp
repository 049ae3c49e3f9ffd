#include "studio/viewport/explorer_ids.h"


#include <QHash>
#include <QSet>

namespace {

const QString ROW_PREFIX = QStringLiteral("E:");

struct Hierarchy {
  // Only ids with a parent are indexed: an id missing here and an id whose
  // parent is "" end a walk the same way unless they are entities.
  QHash<QString, QString> parent;
  QHash<QString, QStringList> children;
  QSet<QString> entities;
  QHash<QString, QString> root_memo;

  void link(const QString& id, const QString& parent_id) {
    if (id.isEmpty() || parent_id.isEmpty()) return;
    parent.insert(id, parent_id);
    children[parent_id].append(id);
  }

  // The top entity above the id ("" for none, an unknown id or a cycle).
  // Roots are remembered per parent met, so the blocks of one model cost one
  // walk; a walk longer than the index has met a cycle.
  QString root_of(const QString& id) {
    auto first = parent.constFind(id);
    if (first == parent.constEnd()) return entities.contains(id) ? id : QString();
    QStringList walked;
    QString at = *first;
    QString root;
    for (qsizetype steps = 0; steps <= parent.size(); ++steps) {
      if (auto memo = root_memo.constFind(at); memo != root_memo.constEnd()) {
        root = *memo;
        break;
      }
      walked.append(at);
      auto it = parent.constFind(at);
      if (it == parent.constEnd()) {
        root = entities.contains(at) ? at : QString();
        break;
      }
      at = *it;
    }
    for (const QString& w : walked) root_memo.insert(w, root);
    return root;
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

QStringList explorer_ids_for(const QStringList& ids, const QList<BlockParent>& blocks, const QVariantList& entities) {
  Hierarchy h;
  for (const BlockParent& b : blocks) h.link(b.id, b.parent_id);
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
