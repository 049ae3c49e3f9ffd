#include "editor_model/record_list.h"

#include "engine/core/variant_util.h"

namespace {
const QString S_ID = QStringLiteral("Id");
}  // namespace

int RecordList::index_of(const QString& id) {
  if (id.isEmpty()) return -1;
  auto it = _at.constFind(id);
  if (it != _at.constEnd() && *it < _items.size() && _items[*it].value(S_ID).toString() == id) return *it;
  _at.clear();
  int found = -1;
  for (int i = 0; i < _items.size(); ++i) {
    const QString rid = _items[i].value(S_ID).toString();
    if (!_at.contains(rid)) _at.insert(rid, i);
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
