#include "zollua/zol_table.h"

#include "zollua/zol_string.h"

#include <cstring>

namespace {
inline uint32_t mix64(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return uint32_t(x);
}
}  // namespace

// A table's block: the table, then room for up to SCAN_ENTRIES keyed entries.
// Freed blocks wait on one list per size of room, up to a bound on their bytes;
// under the address sanitizer none wait, so a freed table stays caught.
struct TableBlock {
  TableBlock* next;
};

namespace {
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t KEPT_BYTES = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr size_t KEPT_BYTES = 0;
#else
constexpr size_t KEPT_BYTES = 4 * 1024 * 1024;
#endif
#else
constexpr size_t KEPT_BYTES = 4 * 1024 * 1024;
#endif

constexpr size_t ROOM_OFFSET = (sizeof(ZolTable) + alignof(ZolTable::Entry) - 1) / alignof(ZolTable::Entry) *
                               alignof(ZolTable::Entry);
constexpr size_t block_bytes(size_t room) { return ROOM_OFFSET + room * sizeof(ZolTable::Entry); }

// Lists per thread: a kept block is plain memory, whichever thread freed it.
struct KeptBlocks {
  TableBlock* head[9] = {};
  size_t bytes = 0;
};
constinit thread_local KeptBlocks g_kept;
}  // namespace

ZolTable::ZolTable(size_t keyed) : ZolContainer(ZolKind::Table) {
  if (keyed > 0) _entries.reserve(keyed);
}

ZolTable::ZolTable(TableBlock* block, uint8_t room) : ZolContainer(ZolKind::Table), _room(room) {
  if (room > 0)
    _entries.adopt(reinterpret_cast<Entry*>(reinterpret_cast<char*>(block) + ROOM_OFFSET), room);
}

ZolTable* ZolTable::make(size_t keyed) {
  static_assert(sizeof(g_kept.head) / sizeof(g_kept.head[0]) == SCAN_ENTRIES + 1);
  const uint8_t room = uint8_t(keyed <= SCAN_ENTRIES ? keyed : 0);
  TableBlock* b = g_kept.head[room];
  if (b) {
    g_kept.head[room] = b->next;
    g_kept.bytes -= block_bytes(room);
  } else {
    b = static_cast<TableBlock*>(::operator new(block_bytes(room)));
  }
  ZolTable* t;
  try {
    t = new (b) ZolTable(b, room);
  } catch (...) {
    ::operator delete(b);
    throw;
  }
  if (keyed > SCAN_ENTRIES) t->_entries.reserve(keyed);
  return t;
}

void ZolTable::free_self() {
  const uint8_t room = _room;
  void* mem = this;
  this->~ZolTable();
  if (room == UNPOOLED) {
    ::operator delete(mem);  // made by plain new
  } else if (g_kept.bytes + block_bytes(room) <= KEPT_BYTES) {
    auto* b = static_cast<TableBlock*>(mem);
    b->next = g_kept.head[room];
    g_kept.head[room] = b;
    g_kept.bytes += block_bytes(room);
  } else {
    ::operator delete(mem);
  }
}

ZolTable::~ZolTable() {
  if (heap()) heap()->add_entries(-size());
  _entries.clear(holds_heap());
  _arr.clear(holds_heap());
}

uint32_t ZolTable::key_hash(const ZolValue& key) {
  switch (key.kind()) {
    case ZolKind::Nil: return 0x9e3779b9u;
    case ZolKind::Bool: return key.as_bool() ? 0x85ebca6bu : 0xc2b2ae35u;
    case ZolKind::Int: return mix64(uint64_t(key.as_int()));
    case ZolKind::Real: {
      double d = key.as_real();
      if (d == 0) d = 0;  // -0.0 and 0.0 are one key
      uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      return mix64(bits ^ 0x5bd1e995ULL);
    }
    case ZolKind::Text: return key.str()->hash();
    default: return mix64(uint64_t(reinterpret_cast<uintptr_t>(key.heap_ptr())));
  }
}

bool ZolTable::key_equal(const ZolValue& a, const ZolValue& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case ZolKind::Nil: return true;
    case ZolKind::Bool: return a.as_bool() == b.as_bool();
    case ZolKind::Int: return a.as_int() == b.as_int();
    case ZolKind::Real: return a.as_real() == b.as_real();
    case ZolKind::Text: return a.str()->equals(*b.str());
    default: return a.heap_ptr() == b.heap_ptr();
  }
}

void ZolTable::Run::list_and_append(int32_t entry) {
  if (!listed) {
    pos.resize(size_t(count));
    for (int64_t i = 0; i < count; ++i) pos[size_t(i)] = int32_t(first + i);
    listed = true;
  }
  pos.push_back(entry);
  ++count;
}

int64_t ZolTable::scan_keyed(const ZolValue& key) const {
  if (!(_key_bits & key_bit(key))) return -1;
  const size_t n = _entries.size();
  const auto entry_of = [this](size_t p) { return int64_t(p) < _arr_first ? int64_t(p) : int64_t(p + _arr.size()); };
  if (key.kind() == ZolKind::Text) {
    const auto* s = static_cast<const ZolString*>(key.heap_ptr());
    for (size_t p = 0; p < n; ++p) {
      const ZolValue& k = _entries[p].key;
      if (k.kind() == ZolKind::Text && static_cast<const ZolString*>(k.heap_ptr())->equals(*s)) return entry_of(p);
    }
    return -1;
  }
  // A run's own keys are never asked for here (the run answered them), so
  // comparing against them is harmless.
  for (size_t p = 0; p < n; ++p)
    if (key_equal(_entries[p].key, key)) return entry_of(p);
  return -1;
}

int64_t ZolTable::find_hashed(const ZolValue& key) const {
  if (_index.empty()) return scan_keyed(key);
  const size_t mask = _index.size() - 1;
  if (key.kind() == ZolKind::Text) {
    // Field names, the usual text keys: mostly the very string stored, and
    // otherwise told apart by size and hash before any bytes are compared.
    const auto* s = static_cast<const ZolString*>(key.heap_ptr());
    for (size_t i = s->hash() & mask;; i = (i + 1) & mask) {
      const int32_t e = _index[i];
      if (e < 0) return -1;
      const ZolValue& k = _entries[phys(e)].key;
      if (k.kind() == ZolKind::Text && static_cast<const ZolString*>(k.heap_ptr())->equals(*s)) return e;
    }
  }
  const uint32_t h = key_hash(key);
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    int32_t e = _index[i];
    if (e < 0) return -1;
    if (key_equal(_entries[phys(e)].key, key)) return e;
  }
}

bool ZolTable::in_run(const ZolValue& key) const {
  int64_t v;
  return whole_key(key, v) && run_for(key).at(v) >= 0;
}

void ZolTable::rehash(size_t cap) {
  _index.assign(cap, -1);
  const size_t mask = cap - 1;
  for (size_t p = 0; p < _entries.size(); ++p) {
    const ZolValue& k = _entries[p].key;
    if (in_run(k)) continue;
    size_t i = key_hash(k) & mask;
    while (_index[i] >= 0) i = (i + 1) & mask;
    _index[i] = int32_t(int64_t(p) < _arr_first ? int64_t(p) : int64_t(p + _arr.size()));
  }
}

bool ZolTable::set(const char* key, ZolValue v) { return set(ZolValue::text(key), std::move(v)); }

bool ZolTable::set_number_slow(const ZolValue& key, ZolValue&& v) { return set_other(key, std::move(v)) >= 0; }

bool ZolTable::set_missed(const ZolValue& key, ZolValue v, int32_t& hint) {
  const int64_t i = set_heap_key(key, std::move(v));
  if (i >= 0) hint = int32_t(phys(i));
  return i >= 0;
}

bool ZolTable::set_real_missed(const ZolValue& key, double d, int32_t& hint) {
  return set_hinted(key, ZolValue::real(d), hint);
}

bool ZolTable::set_int_missed(const ZolValue& key, int64_t i, int32_t& hint) {
  return set_hinted(key, ZolValue::integer(i), hint);
}

int64_t ZolTable::append_run_entry(Run& r, int64_t n, const ZolValue& key, ZolValue&& v) {
  const int64_t e = size();
  if (r.count == 0) r.base = n;
  if (!is_negative_zero(key)) {
    // The array part's next value, while the run's keys are the last entries.
    if (&r == _arr_run && !r.listed && r.count == int64_t(_arr.size()) && e == r.first + r.count) {
      ++r.count;
      _arr.push_back(std::move(v));
      return e;
    }
    // A run's second key, right after its first, takes the free array part: the
    // first key's value moves over from the last keyed entry.
    if (!_arr_run && r.count == 1 && e == r.first + 1 && !is_negative_zero(_entries.back().key)) {
      _arr_run = &r;
      _arr_first = r.first;
      _arr_limit = _hashed == 0 ? size_t((int64_t(1) << 53) - r.base) : 0;
      ZolValue first = std::move(_entries.back().value);
      _entries.pop_back();
      _arr.push_back(std::move(first));
      _arr.push_back(std::move(v));
      ++r.count;
      return e;
    }
  }
  r.append(int32_t(e));
  _entries.emplace_back(key, std::move(v));
  _arr_limit = 0;
  index_if_large();
  return e;
}

int64_t ZolTable::set_heap_key(const ZolValue& key, ZolValue&& v) {
  hold(key);
  if (v.is_heap()) hold(v);
  const int64_t found = _hashed == 0 ? -1 : find_hashed(key);
  if (found >= 0) {
    value_ref(found) = std::move(v);
    return found;
  }
  if (!take_entry()) return -1;
  return add_hashed(key, std::move(v));
}

int64_t ZolTable::set_other(const ZolValue& key, ZolValue v) {
  if (key.is_heap()) return set_heap_key(key, std::move(v));
  if (v.is_heap()) hold(v);
  int64_t n;
  // A table filled as an array: the key extends its run and no other key is
  // hashed that it could be.
  if (_hashed == 0 && whole_key(key, n)) {
    Run& r = run_for(key);
    const int64_t at = r.at(n);
    if (at >= 0) {
      value_ref(at) = std::move(v);
      return at;
    }
    if (r.count == 0 || n == r.base + r.count) {
      if (!take_entry()) return -1;
      return append_run_entry(r, n, key, std::move(v));
    }
  }
  const int64_t found = find(key);
  if (found >= 0) {
    value_ref(found) = std::move(v);
    return found;
  }
  if (!take_entry()) return -1;
  if (whole_key(key, n)) {
    // A key that is absent and continues (or starts) its run joins the run; the
    // run never covers a key that already sits in the hash index, since that key
    // would have been found above.
    Run& r = run_for(key);
    if (r.count == 0 || n == r.base + r.count) return append_run_entry(r, n, key, std::move(v));
  }
  return add_hashed(key, std::move(v));
}

int64_t ZolTable::add_hashed(const ZolValue& key, ZolValue&& v) {
  const int32_t e = int32_t(size());
  _entries.emplace_back(key, std::move(v));
  ++_hashed;
  _arr_limit = 0;
  _key_bits |= key_bit(key);
  if (_index.empty()) {
    index_if_large();
  } else if (_hashed * 2 > _index.size()) {
    rehash(_index.size() * 2);
  } else {
    const size_t mask = _index.size() - 1;
    size_t i = key_hash(key) & mask;
    while (_index[i] >= 0) i = (i + 1) & mask;
    _index[i] = e;
  }
  return e;
}

void ZolTable::gc_traverse(const std::function<void(const ZolValue&)>& fn) const {
  if (!holds_links()) return;  // numbers, booleans and texts lead nowhere
  for (const Entry& e : _entries) {
    fn(e.key);
    fn(e.value);
  }
  for (size_t i = 0; i < _arr.size(); ++i) fn(_arr[i]);
}

void ZolTable::gc_clear() {
  if (heap()) heap()->add_entries(-size());
  _entries.clear(holds_heap());
  _arr.clear(holds_heap());
  _arr_run = nullptr;
  _arr_first = 0;
  _arr_limit = 0;
  _kinds = 0;
  _index.clear();
  _hashed = 0;
  _key_bits = 0;
  _int_run = Run();
  _real_run = Run();
}
