#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QMimeData;

// How the explorer names the objects it hands out: a block id as it is,
// "E:" + id for an entity row, "S:" + id for a script row (drags only).
namespace explorer_id {
inline const QString ENTITY_PREFIX = QStringLiteral("E:");
inline const QString SCRIPT_PREFIX = QStringLiteral("S:");

inline bool is_entity(const QString& id) { return id.startsWith(ENTITY_PREFIX); }
inline bool is_script(const QString& id) { return id.startsWith(SCRIPT_PREFIX); }
// The object id without its prefix.
inline QString plain(const QString& id) { return is_entity(id) || is_script(id) ? id.mid(2) : id; }
}  // namespace explorer_id

// One object the Delete command takes: "script", "entity" or "block", and its id.
struct DeleteTarget {
  QString type;
  QString id;
  bool operator==(const DeleteTarget&) const = default;
};

// What a drag of explorer rows carries. It never leaves the tree: the data
// has a type of its own and the tree accepts it only from itself.
struct ExplorerDragPayload {
  static constexpr const char* MIME_TYPE = "application/x-zolvar-explorer-reparent";
  static inline const QString TYPE = QStringLiteral("explorer_reparent");

  QString type = TYPE;
  QStringList ids;

  QMimeData* to_mime() const;
  // False when the data holds no payload of ours (wrong format, unreadable,
  // another type or ids that are not texts).
  static bool from_mime(const QMimeData* mime, ExplorerDragPayload& out);
};
