#include "engine/core/node_meta.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace engine {

namespace {

template <class It> It lower(It begin, It end, const QString& key) {
  return std::lower_bound(begin, end, key, [](const NodeMeta::Entry& e, const QString& k) { return e.key < k; });
}

// Readers mostly ask with the very key a value was stored under: the same
// text storage is found without comparing texts.
const QVariant* same_storage(const NodeMeta::Entry* begin, const NodeMeta::Entry* end, const QString& key) {
  for (const NodeMeta::Entry* e = begin; e != end; ++e) {
    if (e->key.constData() == key.constData() && e->key.size() == key.size()) return &e->value;
  }
  return nullptr;
}

const QVariant* find_text(const NodeMeta::Entry* begin, const NodeMeta::Entry* end, const QString& key) {
  const NodeMeta::Entry* at = lower(begin, end, key);
  return at != end && at->key == key ? &at->value : nullptr;
}

const QVariant* find_sorted(const NodeMeta::Entry* begin, const NodeMeta::Entry* end, const QString& key) {
  if (const QVariant* v = same_storage(begin, end, key)) return v;
  return find_text(begin, end, key);
}

const QVariant* find_in(const std::vector<NodeMeta::Entry>& entries, const QString& key) {
  return find_sorted(entries.data(), entries.data() + entries.size(), key);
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

NodeMeta::Store* NodeMeta::_allocate(quint32 capacity) {
  static_assert(sizeof(Store) % alignof(Entry) == 0, "entries follow the store");
  void* memory = ::operator new(sizeof(Store) + size_t(capacity) * sizeof(Entry));
  auto* store = new (memory) Store;
  store->capacity = capacity;
  return store;
}

void NodeMeta::_free(Store* store) {
  if (!store) return;
  Entry* e = store->entries();
  for (quint32 i = 0; i < store->size; ++i) e[i].~Entry();
  store->~Store();
  ::operator delete(store);
}

void NodeMeta::_grow(quint32 capacity) {
  Store* grown = _allocate(capacity);
  if (_d) {
    Entry* from = _d->entries();
    Entry* to = grown->entries();
    for (quint32 i = 0; i < _d->size; ++i) new (&to[i]) Entry(std::move(from[i]));
    grown->size = _d->size;
    _free(_d);
  }
  _d = grown;
}

void NodeMeta::reserve(int count) {
  if (count > 0 && (!_d || _d->capacity < quint32(count))) _grow(quint32(count));
}

const QVariant* NodeMeta::find(const QString& key) const {
  const Entry* own = _d ? _d->entries() : nullptr;
  const Entry* own_end = _d ? own + _d->size : nullptr;
  const std::vector<Entry>* table = _shared ? &_shared->entries() : nullptr;
  const Entry* t = table ? table->data() : nullptr;
  const Entry* t_end = table ? t + table->size() : nullptr;
  // The two never share a key, so both are tried by storage before any text
  // is compared: most lookups of a block's table keys then compare none.
  if (const QVariant* v = same_storage(own, own_end, key)) return v;
  if (const QVariant* v = same_storage(t, t_end, key)) return v;
  if (const QVariant* v = find_text(own, own_end, key)) return v;
  return find_text(t, t_end, key);
}

void NodeMeta::set(const QString& key, const QVariant& value) {
  if (_shared) {
    if (const QVariant* held = _shared->find(key)) {
      if (value.isValid() && same(*held, value)) return;
      _unshare();
    }
  }
  if (!_d) {
    if (!value.isValid()) return;
    _grow(2);
  }
  Entry* e = _d->entries();
  const quint32 n = _d->size;
  const quint32 at = quint32(lower(e, e + n, key) - e);
  const bool held = at < n && e[at].key == key;
  if (!value.isValid()) {
    if (!held) return;
    for (quint32 i = at; i + 1 < n; ++i) e[i] = std::move(e[i + 1]);
    e[n - 1].~Entry();
    --_d->size;
    if (_d->size == 0) {
      _free(_d);
      _d = nullptr;
    }
  } else if (held) {
    e[at].value = value;
  } else {
    if (n == _d->capacity) {
      _grow(n + n / 2 + 1);
      e = _d->entries();
    }
    if (at == n) {
      new (&e[n]) Entry{key, value};
    } else {
      new (&e[n]) Entry(std::move(e[n - 1]));
      for (quint32 i = n - 1; i > at; --i) e[i] = std::move(e[i - 1]);
      e[at] = Entry{key, value};
    }
    ++_d->size;
  }
}

void NodeMeta::share(const TablePtr& table) {
  if (_shared) {
    // The old table's keys that the new one lacks stay as the node's own. A
    // block shared again mostly trades a table for one of the same keys, and
    // then nothing need be copied.
    bool covered = bool(table);
    for (const Entry& e : _shared->entries()) {
      if (!covered) break;
      covered = find_in(table->entries(), e.key) != nullptr;
    }
    if (covered) _shared.reset();
    else _unshare();
  }
  if (!table || table->entries().empty()) return;
  if (_d) {
    // The table's keys win over the node's own.
    const std::vector<Entry>& common = table->entries();
    Entry* e = _d->entries();
    quint32 kept = 0;
    for (quint32 i = 0; i < _d->size; ++i) {
      if (find_in(common, e[i].key)) continue;
      if (kept != i) e[kept] = std::move(e[i]);
      ++kept;
    }
    for (quint32 i = kept; i < _d->size; ++i) e[i].~Entry();
    _d->size = kept;
  }
  _shared = table;
}

void NodeMeta::_unshare() {
  const TablePtr table = std::move(_shared);
  const std::vector<Entry>& common = table->entries();
  const quint32 own_count = _d ? _d->size : 0;
  Store* merged = _allocate(own_count + quint32(common.size()));
  const Entry* own = _d ? _d->entries() : nullptr;
  const Entry* own_end = own ? own + own_count : nullptr;
  Entry* out = merged->entries();
  auto put = [&](const Entry& from) { new (&out[merged->size++]) Entry(from); };
  auto c = common.begin();
  while (own != own_end || c != common.end()) {
    if (c == common.end() || (own != own_end && own->key < c->key)) put(*own++);
    else put(*c++);
  }
  _free(_d);
  _d = merged;
}

QVariantMap NodeMeta::to_map() const {
  QVariantMap out;
  if (_shared) {
    for (const Entry& e : _shared->entries()) out.insert(e.key, e.value);
  }
  if (!_d) return out;
  const Entry* e = _d->entries();
  for (quint32 i = 0; i < _d->size; ++i) out.insert(e[i].key, e[i].value);
  return out;
}

}  // namespace engine
