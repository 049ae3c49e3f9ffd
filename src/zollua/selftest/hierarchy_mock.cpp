/*
 * Answers instance-tree lookups from a flat list of records, scanned in insertion order. Parentage
 * is only the "ParentId" text, so a record added later shows up in the next lookup without any
 * relinking.
 */
#include "zollua/selftest/hierarchy_mock.h"

HierarchyMock::HierarchyMock() {
  add(QStringLiteral("engine"), QStringLiteral("Engine"), QStringLiteral("Block"), QString());
  add(QStringLiteral("model"), QStringLiteral("Model"), QStringLiteral("Model"), QString());
  add(QStringLiteral("part"), QStringLiteral("Part"), QStringLiteral("Block"), QStringLiteral("model"));
  add(QStringLiteral("light"), QStringLiteral("Light"), QStringLiteral("Light"), QStringLiteral("engine"));
}

void HierarchyMock::add(const QString& id, const QString& name, const QString& type, const QString& parent) {
  _records.push_back(QVariantMap{{QStringLiteral("Id"), id},
                                 {QStringLiteral("Name"), name},
                                 {QStringLiteral("Type"), type},
                                 {QStringLiteral("ParentId"), parent}});
}

void HierarchyMock::add_late() {
  add(QStringLiteral("late"), QStringLiteral("Late"), QStringLiteral("Block"), QString());
}

// An unknown id gives an engaged optional holding an empty map, so a caller has to test the map as
// well.
std::optional<QVariantMap> HierarchyMock::zollua_get_instance(const QString& id) {
  for (const QVariantMap& r : _records) {
    // QVariantMap copies are deep as soon as either side writes.
    if (r.value(QStringLiteral("Id")).toString() == id) return r;
  }
  return QVariantMap();
}

// An empty id matches the top-level records, whose ParentId is empty: first "engine" and "model",
// then also "late" after add_late().
std::optional<QStringList> HierarchyMock::zollua_get_children(const QString& id) {
  QStringList out;
  for (const QVariantMap& r : _records) {
    if (r.value(QStringLiteral("ParentId")).toString() == id) out.append(r.value(QStringLiteral("Id")).toString());
  }
  return out;
}

// Unknown ids get a fresh record too, and writes to one are not seen by the next call.
std::shared_ptr<ZolRecord> HierarchyMock::zollua_get_block_meta(const QString& id) {
  return std::make_shared<ZolMapRecord>();
}
