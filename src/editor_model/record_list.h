#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// A live list of records keyed by "Id" (the entities, the scripts): callers
// may edit the list itself, so a remembered place is checked before it is
// used and a miss indexes the list again (the first record of an id wins).
class RecordList {
public:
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

private:
  QList<QVariantMap> _items;
  QHash<QString, int> _at;
};
