/*
 * Builds one table from type name to default keys on first use and answers the type queries and
 * make() from it. Model and Folder are entered by hand and the rest comes from component_kinds, so
 * a kind described there becomes a known type, a component and a source of defaults in one step.
 */
#include "editor_model/entity_records.h"

#include "world/component_kinds.h"

#include <QHash>

namespace {

using Defaults = QList<QPair<QString, QVariant>>;

// The containers here; the component kinds from their descriptions.
QHash<QString, Defaults> build_table() {
  QHash<QString, Defaults> t = {{"Model", {{"PrimaryPart", QString()}}}, {"Folder", {}}};
  for (const ComponentKind& k : component_kinds::all()) {
    // operator[] adds the row even when the kind has no defaults, which is what makes the type
    // known.
    Defaults& d = t[k.type];
    for (const ComponentField& f : k.fields) {
      // Fields without an initial value get no key in a new record.
      if (f.initial.isValid()) d.append({f.key, f.initial});
    }
  }
  return t;
}

const QHash<QString, Defaults>& table() {
  static const QHash<QString, Defaults> t = build_table();
  return t;
}

}  // namespace

const QStringList& EntityRecords::types() {
  static const QStringList t = [] {
    QStringList out = {"Model", "Folder"};
    for (const ComponentKind& k : component_kinds::all()) out << k.type;
    return out;
  }();
  return t;
}

bool EntityRecords::is_known_type(const QString& type) { return table().contains(type); }

bool EntityRecords::is_container(const QString& type) {
  return type == QLatin1String("Model") || type == QLatin1String("Folder");
}

bool EntityRecords::is_component(const QString& type) { return is_known_type(type) && !is_container(type); }

bool EntityRecords::needs_block(const QString& type) {
  const ComponentKind* k = component_kinds::find(type);
  return k && k->needs_block;
}

const Defaults& EntityRecords::defaults(const QString& type) {
  // Shared by all unknown types, so the returned reference stays valid.
  static const Defaults none;
  auto it = table().constFind(type);
  return it == table().constEnd() ? none : *it;
}

QVariantMap EntityRecords::make(const QString& id, const QString& type, const QString& name, const QString& parent_id) {
  QVariantMap r = {{"Id", id}, {"Type", type}, {"Name", name.isEmpty() ? type : name}, {"ParentId", parent_id}};
  for (const auto& [key, value] : defaults(type)) r.insert(key, value);
  return r;
}
