#include "studio/panels/explorer_index.h"

#include "world/block_keys.h"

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

bool is_component_type(const QString& type) {
  static const QSet<QString> kinds = {
      QStringLiteral("Light"),     QStringLiteral("Sound"),       QStringLiteral("TextLabel"),
      QStringLiteral("ClickDetector"), QStringLiteral("TouchDetector"), QStringLiteral("Decal"),
      QStringLiteral("PhysicsMove"), QStringLiteral("Weld"),      QStringLiteral("Value")};
  return kinds.contains(type);
}

const QVector<int>& ExplorerIndex::_find(const QHash<QString, QVector<int>>& map, const QString& key) {
  static const QVector<int> none;
  auto it = map.constFind(key);
  return it == map.constEnd() ? none : *it;
}

ExplorerIndex ExplorerIndex::build(const QVariantList& entities, const QVariantList& scripts,
                                   const QList<QPointer<engine::MeshNode>>& blocks) {
  ExplorerIndex ix;
  ix.entities.reserve(entities.size());
  for (const QVariant& v : entities) {
    if (v.typeId() != QMetaType::QVariantMap) continue;
    const QVariantMap m = v.toMap();
    ExplorerEntity e;
    e.id = m.value(QStringLiteral("Id")).toString();
    e.parent_id = m.value(QStringLiteral("ParentId")).toString();
    e.type = text_or(m, QStringLiteral("Type"), QStringLiteral("Model"));
    e.name = text_or(m, QStringLiteral("Name"), e.type);
    ix._by_parent_entities[e.parent_id].append(int(ix.entities.size()));
    if (!e.id.isEmpty()) ix._all_object_ids.insert(e.id);
    ix.entities.append(std::move(e));
  }
  ix.scripts.reserve(scripts.size());
  for (const QVariant& v : scripts) {
    if (v.typeId() != QMetaType::QVariantMap) continue;
    const QVariantMap m = v.toMap();
    ExplorerScript s;
    s.id = m.value(QStringLiteral("Id")).toString();
    s.parent_id = m.value(QStringLiteral("ParentId")).toString();
    s.name = text_or(m, QStringLiteral("Name"), QStringLiteral("Script"));
    ix._by_parent_scripts[s.parent_id].append(int(ix.scripts.size()));
    ix.scripts.append(std::move(s));
  }
  ix.blocks.reserve(blocks.size());
  for (const QPointer<engine::MeshNode>& node : blocks) {
    if (!node) continue;
    ExplorerBlock b;
    b.node = node;
    b.id = node->get_meta(BlockKeys::ID).toString();
    b.name = meta_or(node, BlockKeys::NAME, QStringLiteral("Block"));
    b.type = meta_or(node, BlockKeys::TYPE, QStringLiteral("Cube"));
    b.parent_id = node->get_meta(BlockKeys::PARENT_ID).toString();
    ix._by_parent_blocks[b.parent_id].append(int(ix.blocks.size()));
    if (!b.id.isEmpty()) ix._all_object_ids.insert(b.id);
    ix.blocks.append(std::move(b));
  }
  return ix;
}
