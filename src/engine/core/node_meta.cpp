#include "engine/core/node_meta.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace engine {

namespace {

template <class It> It lower(It begin, It end, const QString& key) {
  return std::lower_bound(begin, end, key, [](const NodeMeta::Entry& e, const QString& k) { return e.key < k; });
}

const QVariant* find_in(const std::vector<NodeMeta::Entry>& entries, const QString& key) {
  auto at = lower(entries.begin(), entries.end(), key);
  return at != entries.end() && at->key == key ? &at->value : nullptr;
}

// A write that leaves the value as it reads: same type and equal (a double to
// the bit, so that 0 and -0 stay apart).
bool same(const QVariant& a, const QVariant& b) {
  if (a.metaType() != b.metaType()) return false;
  if (a.typeId() == QMetaType::Double) {
    const double x = a.toDouble(), y = b.toDouble();
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  return a == b;
}

}  // namespace

NodeMeta::Table::Table(const QVariantMap& values) {
  _entries.reserve(size_t(values.size()));
  // A map walks its keys in the order the lookups search by.
  for (auto it = values.cbegin(); it != values.cend(); ++it) {
    if (it.value().isValid()) _entries.push_back(Entry{it.key(), it.value()});
  }
}

const QVariant* NodeMeta::Table::find(const QString& key) const { return find_in(_entries, key); }

const QVariant* NodeMeta::find(const QString& key) const {
  if (const QVariant* v = find_in(_own, key)) return v;
  return _shared ? _shared->find(key) : nullptr;
}

void NodeMeta::set(const QString& key, const QVariant& value) {
  if (_shared) {
    if (const QVariant* held = _shared->find(key)) {
      if (value.isValid() && same(*held, value)) return;
      _unshare();
    }
  }
  auto at = lower(_own.begin(), _own.end(), key);
  const bool held = at != _own.end() && at->key == key;
  if (!value.isValid()) {
    if (held) _own.erase(at);
  } else if (held) {
    at->value = value;
  } else {
    _own.insert(at, Entry{key, value});
  }
}

void NodeMeta::share(const TablePtr& table) {
  if (_shared) _unshare();
  if (!table || table->entries().empty()) return;
  // The table's keys win over the node's own.
  const std::vector<Entry>& common = table->entries();
  _own.erase(std::remove_if(_own.begin(), _own.end(),
                            [&common](const Entry& e) { return find_in(common, e.key) != nullptr; }),
             _own.end());
  _shared = table;
}

void NodeMeta::_unshare() {
  const std::vector<Entry>& common = _shared->entries();
  std::vector<Entry> merged;
  merged.reserve(_own.size() + common.size());
  std::merge(_own.begin(), _own.end(), common.begin(), common.end(), std::back_inserter(merged),
             [](const Entry& a, const Entry& b) { return a.key < b.key; });
  _own.swap(merged);
  _shared.reset();
}

QVariantMap NodeMeta::to_map() const {
  QVariantMap out;
  if (_shared) {
    for (const Entry& e : _shared->entries()) out.insert(e.key, e.value);
  }
  for (const Entry& e : _own) out.insert(e.key, e.value);
  return out;
}

}  // namespace engine
