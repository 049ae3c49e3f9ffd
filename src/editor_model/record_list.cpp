/*
 * Keeps records in a list beside a hash from id to place, which is only a hint that each lookup
 * checks against the list. Undo records rest on Qt's implicit sharing: open_record() keeps a
 * second list of the same maps, and close_record() finds the changed ones by seeing which no
 * longer share their data.
 */
#include "editor_model/record_list.h"

#include "engine/core/variant_util.h"

namespace {
const QString S_ID = QStringLiteral("Id");

// A list of its own holding the same records: a write to one side's record
// then copies that record instead of showing through.
QList<QVariantMap> own_copy(const QList<QVariantMap>& records) {
  QList<QVariantMap> out;
  out.reserve(records.size());
  for (const QVariantMap& r : records) out.append(r);
  return out;
}
}  // namespace

void RecordList::open_record() { _before = own_copy(std::as_const(_items)); }

std::optional<RecordList::Edit> RecordList::close_record() {
  std::optional<QList<QVariantMap>> before = std::move(_before);
  // Moving from an optional leaves it engaged, so the reset is what ends the open record.
  _before.reset();
  if (!before) return std::nullopt;
  const QList<QVariantMap>& now = std::as_const(_items);
  bool same = before->size() == now.size();
  // Compares identity, not content: a record written with the value it already had counts as
  // changed. Order matters too.
  for (qsizetype i = 0; same && i < now.size(); ++i) same = (*before)[i].isSharedWith(now[i]);
  if (same) return std::nullopt;
  return Edit{std::move(*before), own_copy(now)};
}

void RecordList::put_back(const QList<QVariantMap>& records) {
  _items = own_copy(records);
  _at.clear();
}

int RecordList::index_of(const QString& id) {
  if (id.isEmpty()) return -1;
  auto it = _at.constFind(id);
  // If B was remembered at 1 and a caller removed A at 0 through items(), place 1 now fails the
  // size or id check and the list is indexed again.
  if (it != _at.constEnd() && *it < _items.size() && _items[*it].value(S_ID).toString() == id) return *it;
  _at.clear();
  int found = -1;
  for (int i = 0; i < _items.size(); ++i) {
    const QString rid = _items[i].value(S_ID).toString();
    if (!_at.contains(rid)) _at.insert(rid, i);
    // The loop runs on after a match so that the index covers the whole list.
    if (found < 0 && rid == id) found = i;
  }
  return found;
}

QVariantMap* RecordList::find(const QString& id) {
  const int i = index_of(id);
  return i < 0 ? nullptr : &_items[i];
}

QVariantMap& RecordList::append(const QVariantMap& record) {
  _items.append(record);
  const QString id = record.value(S_ID).toString();
  if (!_at.contains(id)) _at.insert(id, int(_items.size()) - 1);
  return _items.last();
}

void RecordList::remove_at(int i) {
  _items.removeAt(i);
  // Every record after i has moved down by one, so the remembered places no longer hold.
  _at.clear();
}

void RecordList::replace(const QVariantList& records) {
  _items.clear();
  _items.reserve(records.size());
  for (const QVariant& v : records) {
    if (engine::is_map(v)) _items.append(engine::deep_copy(v.toMap()));
  }
  _at.clear();
}

QVariantList RecordList::copies() const {
  QVariantList out;
  out.reserve(_items.size());
  for (const QVariantMap& m : _items) out.append(engine::deep_copy(m));
  return out;
}
