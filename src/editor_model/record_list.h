#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// A live list of records keyed by "Id" (the entities, the scripts): callers
// may edit the list itself, so a remembered place is checked before it is
// used and a miss indexes the list again (the first record of an id wins).
class RecordList {
public:
  // The records at open_record and at close_record, for an undo step that
  // changed them.
  struct Edit {
    QList<QVariantMap> before;
    QList<QVariantMap> after;
  };

  QList<QVariantMap>& items() { return _items; }
  const QList<QVariantMap>& items() const { return _items; }
  int size() const { return int(_items.size()); }

  // The place of the first record with the id, or -1.
  int index_of(const QString& id);
  // The live record, or null.
  QVariantMap* find(const QString& id);
  // Appends and remembers its place.
  QVariantMap& append(const QVariantMap& record);
  void remove_at(int i);
  // Deep copies of the dictionaries of the list replace every record.
  void replace(const QVariantList& records);
  // Deep copies of every record.
  QVariantList copies() const;
  // Places are remembered again on the next lookup.
  void forget_places() { _at.clear(); }

  // The records as they stand now; each is shared with the list until
  // written, however the writer reached it.
  void open_record();
  // What the step changed; none when every record is the one it started with.
  std::optional<Edit> close_record();
  // The records as one side of an edit holds them.
  void put_back(const QList<QVariantMap>& records);

private:
  QList<QVariantMap> _items;
  std::optional<QList<QVariantMap>> _before;
  QHash<QString, int> _at;
};
