#pragma once

#include "editor_model/record_list.h"

#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

class WorldChanges;
class WorldIds;

// The world's scripts and the one-entry script clipboard. Every change ends
// with the script notification.
class ScriptStore {
public:
  ScriptStore(WorldIds& ids, WorldChanges& changes) : _ids(ids), _changes(changes) {}

  // The live list.
  QList<QVariantMap>& list() { return _scripts.items(); }
  int size() const { return _scripts.size(); }
  // The live record, or null.
  QVariantMap* find(const QString& id) { return _scripts.find(id); }

  QVariantMap& add(const QString& name, const QString& parent_id, const QString& source);
  bool update(const QString& id, const QVariantMap& changes);
  // False when no script has the id (nothing is printed here).
  bool remove(const QString& id);
  // Deep copies of the document's scripts replace the list; no notification.
  void load(const QVariantList& scripts) { _scripts.replace(scripts); }
  QVariantList copies() const { return _scripts.copies(); }

  // Copies of the scripts whose parent is `from`, with fresh ids and `to` as
  // parent, are appended (no notification); gives how many.
  int copy_children(const QString& from, const QString& to);
  // Scripts whose parent is among the ids move to the world root; true when one did.
  bool release_children_of(const QSet<QString>& parents);

  // --- undo records (see RecordList); no notification
  void open_record() { _scripts.open_record(); }
  std::optional<RecordList::Edit> close_record() { return _scripts.close_record(); }
  void put_back(const QList<QVariantMap>& records) { _scripts.put_back(records); }

  // --- clipboard: a deep copy of one record, never emptied once filled
  bool copy_to_clipboard(const QString& id);
  bool has_clipboard() const { return !_clipboard.isEmpty(); }
  QString paste(const QString& target_parent_id);
  QString duplicate(const QString& id);

private:
  // A copy with a fresh id, " Copy" after its name and, when given, another parent.
  QString _append_copy(const QVariantMap& source, const std::optional<QString>& parent_id);

  WorldIds& _ids;
  WorldChanges& _changes;
  RecordList _scripts;
  QVariantMap _clipboard;
};
