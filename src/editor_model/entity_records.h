#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

// The entity record: its types, their groups and the keys a new record
// carries with their defaults.
class EntityRecords {
public:
  // Every entity type, containers first.
  static const QStringList& types();
  static bool is_known_type(const QString& type);
  // Model and Folder (an older "Group" record is no container for the parent rules).
  static bool is_container(const QString& type);
  // Every type but the containers.
  static bool is_component(const QString& type);
  // TextLabel, Decal and ClickDetector sit on a block.
  static bool needs_block(const QString& type);
  // A new record: Id, Type, Name (the type's name when empty), ParentId, then
  // the type's own keys with their defaults.
  static QVariantMap make(const QString& id, const QString& type, const QString& name, const QString& parent_id);
  // The type's own keys and defaults, in table order.
  static const QList<QPair<QString, QVariant>>& defaults(const QString& type);
};
