#pragma once

#include "zollua/zol_heap.h"
#include "zollua/zol_string.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

// An insertion-ordered map from typed keys to values. Keys are never removed:
// storing nil keeps the key. The integer 2 and the real 2.0 are different keys.
// Entries are numbered in insertion order; the values of one run of whole-number
// keys filled in order (an array) are kept apart with no key beside them.
class ZolTable : public ZolContainer {
public:
  struct Entry {
    ZolValue key;
    ZolValue value;
  };

  // keyed: room for that many keyed entries (a constructor's named fields).
  explicit ZolTable(size_t keyed = 0);
  ~ZolTable() override;
  // A table whose room for a few keyed entries lies in its own block, taken from
  // the blocks of recently freed tables when one is at hand: a script that makes
  // and drops many small records then rarely calls the allocator.
  static ZolTable* make(size_t keyed);

  int64_t size() const { return int64_t(_entries.size() + _arr.size()); }
  Entry entry(int64_t i) const { return Entry{key_at(i), value_at(i)}; }
  ZolValue key_at(int64_t i) const {
    if (in_arr(i)) return arr_key(i - _arr_first);
    return _entries[phys(i)].key;
  }
  const ZolValue& value_at(int64_t i) const {
    return in_arr(i) ? _arr[size_t(i - _arr_first)] : _entries[phys(i)].value;
  }
  int64_t find(const ZolValue& key) const {
    int64_t v;
    if (whole_key(key, v)) {
      const int64_t e = run_for(key).at(v);
      if (e >= 0) return e;
    }
    return _hashed == 0 ? -1 : find_hashed(key);
  }
  ZolValue get(const ZolValue& key) const {
    int64_t i = find(key);
    return i < 0 ? ZolValue() : value_at(i);
  }
  const ZolValue* lookup(const ZolValue& key) const {
    int64_t i = find(key);
    return i < 0 ? nullptr : &value_at(i);
  }
  void set_at(int64_t i, ZolValue v) {
    if (v.is_heap()) hold(v);
    value_ref(i) = std::move(v);
  }
  // False when the script's entry limit stops a new key.
  bool set(const ZolValue& key, ZolValue v) {
    if (!key.is_heap()) return set_number(key, std::move(v));
    return set_heap_key(key, std::move(v)) >= 0;
  }
  // Field access at a call site that remembers where it found its key: a heap key
  // (a field name) sitting where hint says is taken without hashing; otherwise the
  // usual lookup runs and hint moves to the key's place. Results are those of
  // lookup and set.
  [[gnu::always_inline]] const ZolValue* lookup_hinted(const ZolValue& key, int32_t& hint) const {
    if (!key.is_heap()) {
      if (const ZolValue* s = arr_slot(key)) return s;
      return lookup(key);
    }
    if (hint_hits(key, hint)) return &_entries[size_t(hint)].value;
    const int64_t i = find(key);
    if (i < 0) return nullptr;
    if (key.is_heap()) hint = int32_t(phys(i));
    return &value_at(i);
  }
  [[gnu::always_inline]] bool set_hinted(const ZolValue& key, ZolValue v, int32_t& hint) {
    if (!key.is_heap()) return set_number(key, std::move(v));
    if (hint_hits(key, hint)) {
      if (v.is_heap()) hold(v);
      _entries[size_t(hint)].value = std::move(v);
      return true;
    }
    return set_missed(key, std::move(v), hint);
  }
  // The value at a heap key's remembered place, or null when that holds another
  // key: lookup_hinted's quick case, for callers that take a miss their own way.
  [[gnu::always_inline]] const ZolValue* hinted_value(const ZolValue& key, int32_t hint) const {
    return hint_hits(key, hint) ? &_entries[size_t(hint)].value : nullptr;
  }
  // set_hinted of a real, which on a hit is written in place: no value is built,
  // moved from or destroyed, and a number needs no kind bit. Anything but a hit
  // goes out of line, so the caller keeps its registers.
  [[gnu::always_inline]] bool set_real_at_hint(const ZolValue& key, double d, int32_t& hint) {
    if (__builtin_expect(hint_hits(key, hint), 1)) {
      _entries[size_t(hint)].value.set_real(d);
      return true;
    }
    return set_real_missed(key, d, hint);
  }
  // The same for an integer.
  [[gnu::always_inline]] bool set_int_at_hint(const ZolValue& key, int64_t i, int32_t& hint) {
    if (__builtin_expect(hint_hits(key, hint), 1)) {
      _entries[size_t(hint)].value = ZolValue::integer(i);
      return true;
    }
    return set_int_missed(key, i, hint);
  }
  // As set_real_at_hint, with the array part's own stores inline too.
  [[gnu::always_inline]] bool set_real_hinted(const ZolValue& key, double d, int32_t& hint) {
    if (!key.is_heap()) return set_number(key, ZolValue::real(d));
    return set_real_at_hint(key, d, hint);
  }
  // The array part while it holds the real-key run: key base + j is values[j] for
  // j below size, read as arr_slot reads it. For loops that read it many times
  // while nothing stores into the table.
  struct RealArray {
    const ZolValue* values = nullptr;
    uint64_t size = 0;
    int64_t base = 0;
  };
  [[gnu::always_inline]] bool real_array(RealArray& out) const {
    if (_arr_run != &_real_run) return false;
    out.values = _arr.data();
    out.size = _arr.size();
    out.base = _real_run.base;
    return true;
  }
  // A real's whole part where it has one in 64 bits, else INT64_MIN (see arr_slot).
  [[gnu::always_inline]] static int64_t real_place(double d) { return truncated(d); }
  // Convenience for texts keys.
  ZolValue get(const char* key) const { return get(ZolValue::text(key)); }
  bool set(const char* key, ZolValue v);

  static uint32_t key_hash(const ZolValue& key);
  static bool key_equal(const ZolValue& a, const ZolValue& b);

  void gc_traverse(const std::function<void(const ZolValue&)>& fn) const override;
  void gc_clear() override;

protected:
  void free_self() override;

private:
  static constexpr uint8_t UNPOOLED = 0xff;
  ZolTable(struct TableBlock* block, uint8_t room);
  // Consecutive whole-number keys (1, 2, 3 ... as a loop fills a table) are found
  // by position: key base + i is entry pos[i]. One run for integer keys, one for
  // real keys (they are different keys). Keys outside a run go to the hash index.
  // While a run's entries follow one another (the usual case) no position list
  // is kept: key base + i is entry first + i.
  struct Run {
    int64_t base = 0;
    int64_t count = 0;
    int32_t first = 0;
    bool listed = false;
    std::vector<int32_t> pos;
    int64_t at(int64_t v) const {
      if (v < base || v - base >= count) return -1;
      return listed ? pos[size_t(v - base)] : first + (v - base);
    }
    void append(int32_t entry) {
      if (count == 0) first = entry;
      else if (listed || entry != first + count) return list_and_append(entry);
      ++count;
    }
    void list_and_append(int32_t entry);
  };
  static bool whole_key(const ZolValue& key, int64_t& v) {
    constexpr double LIMIT = 9007199254740992.0;  // 2^53
    if (key.kind() == ZolKind::Int) {
      v = key.as_int();
      return v > -int64_t(LIMIT) && v < int64_t(LIMIT);
    }
    if (key.kind() == ZolKind::Real) {
      const double d = key.as_real();
      if (!(d > -LIMIT && d < LIMIT)) return false;
      v = int64_t(d);
      return double(v) == d;
    }
    return false;
  }
  // Where a number key of the array part's run lies, counted from the run's base,
  // when that is at most upto; else -1. A key base + j with j below the array's
  // size always sits at its j-th value: the run's base never moves once set.
  // A real's whole part where it has one in 64 bits, else INT64_MIN. A key that
  // is whole and equals it either lies below 2^53 or is counted far past any
  // array's end, so a real's place needs no range test before the conversion:
  // the processor's truncation gives INT64_MIN for NaN and out of range.
  [[gnu::always_inline]] static int64_t truncated(double d) {
#if defined(__x86_64__)
    return _mm_cvttsd_si64(_mm_set_sd(d));
#else
    return d >= -9223372036854775808.0 && d < 9223372036854775808.0 ? int64_t(d) : INT64_MIN;
#endif
  }
  [[gnu::always_inline]] int64_t arr_place(const ZolValue& key, int64_t upto) const {
    const Run* r = _arr_run;
    if (key.kind() == ZolKind::Real) {
      if (r != &_real_run) return -1;
      const double d = key.as_real();
      const int64_t v = truncated(d);
      if (double(v) != d) return -1;
      const uint64_t u = uint64_t(v) - uint64_t(r->base);
      return u <= uint64_t(upto) ? int64_t(u) : -1;
    }
    if (key.kind() == ZolKind::Int) {
      if (r != &_int_run) return -1;
      const uint64_t u = uint64_t(key.as_int()) - uint64_t(r->base);
      return u <= uint64_t(upto) ? int64_t(u) : -1;
    }
    return -1;
  }
  // A read's value in the array part, or null: the place is tested once, as an
  // unsigned count below the size.
  [[gnu::always_inline]] const ZolValue* arr_slot(const ZolValue& key) const {
    const Run* r = _arr_run;
    uint64_t u;
    if (key.kind() == ZolKind::Real) {
      if (r != &_real_run) return nullptr;
      const double d = key.as_real();
      const int64_t v = truncated(d);
      if (double(v) != d) return nullptr;
      u = uint64_t(v) - uint64_t(r->base);
    } else if (key.kind() == ZolKind::Int) {
      if (r != &_int_run) return nullptr;
      u = uint64_t(key.as_int()) - uint64_t(r->base);
    } else {
      return nullptr;
    }
    return u < _arr.size() ? &_arr[size_t(u)] : nullptr;
  }
  // A key that is not a heap value: the array part's own keys first. Left for
  // the compiler to place: forced inline into every store of the machine it made
  // the machine's call path spill (fib ran 6% more instructions).
  // The array part's own stores are all that is done here; anything else is a
  // tail call, so this path sets up no frame of its own. The next key, the
  // usual store of a loop filling an array, is told by one compare.
  bool set_number(const ZolValue& key, ZolValue&& v) {
    const Run* r = _arr_run;
    const int64_t n = int64_t(_arr.size());
    if (key.kind() == ZolKind::Real) {
      if (r == &_real_run) {
        const int64_t next = r->base + n;  // within whole keys while the array is open
        if (key.as_real() == double(next)) {
          // -0.0 joins the run as a keyed entry of its own.
          if (size_t(n) < _arr_limit && (next != 0 || !std::signbit(key.as_real())))
            return arr_append(std::move(v));
          return set_number_slow(key, std::move(v));
        }
      }
    } else if (key.kind() == ZolKind::Int) {
      if (r == &_int_run && key.as_int() == r->base + n) {
        if (size_t(n) < _arr_limit) return arr_append(std::move(v));
        return set_number_slow(key, std::move(v));
      }
    }
    const int64_t j = arr_place(key, n - 1);
    if (j >= 0) {
      if (v.is_heap()) hold(v);
      _arr[size_t(j)] = std::move(v);
      return true;
    }
    return set_number_slow(key, std::move(v));
  }
  [[gnu::noinline]] bool set_number_slow(const ZolValue& key, ZolValue&& v);
  // Counts one new entry against the heap's limit; false (nothing counted) when it is reached.
  [[gnu::always_inline]] bool take_entry() {
    if (ZolHeap* hp = heap()) {
      if (!hp->allows_entry()) return false;
      hp->add_entries(1);
    }
    return true;
  }
  [[gnu::always_inline]] bool arr_append(ZolValue&& v) {
    if (!take_entry()) return false;
    if (v.is_heap()) hold(v);
    ++_arr_run->count;
    _arr.push_back(std::move(v));
    return true;
  }
  // Only a heap key's identity decides a key (numbers compare by value: -0.0, NaN).
  // A heap key is never in the array part, so a hint is a place among the keyed entries.
  bool hint_hits(const ZolValue& key, int32_t hint) const {
    return key.is_heap() && uint32_t(hint) < _entries.size() && _entries[size_t(hint)].key.identical(key);
  }
  // Only the bits from Text up are ever asked, so a store of a number may skip it.
  void hold(const ZolValue& v) { _kinds |= uint16_t(1u << unsigned(v.kind())); }
  // Whether some key or value ever stored was a heap value (has to be released),
  // and whether one could hold others (texts hold nothing).
  bool holds_heap() const { return _kinds >> unsigned(ZolKind::Text); }
  bool holds_links() const { return _kinds >> unsigned(ZolKind::Table); }
  // Where entry i lives: in the array part, or at its place among the keyed entries.
  bool in_arr(int64_t i) const { return uint64_t(i - _arr_first) < uint64_t(_arr.size()); }
  size_t phys(int64_t i) const { return size_t(i < _arr_first ? i : i - int64_t(_arr.size())); }
  ZolValue& value_ref(int64_t i) { return in_arr(i) ? _arr[size_t(i - _arr_first)] : _entries[phys(i)].value; }
  // The key of the array part's j-th value: the run's base + j, of the run's kind.
  ZolValue arr_key(int64_t j) const {
    const int64_t v = _arr_run->base + j;
    return _arr_run == &_int_run ? ZolValue::integer(v) : ZolValue::real(double(v));
  }
  // -0.0 joins the run of 0 but keeps its sign as a key, so it stays a keyed entry.
  static bool is_negative_zero(const ZolValue& key) {
    return key.kind() == ZolKind::Real && key.as_real() == 0 && std::signbit(key.as_real());
  }
  // Adds a new key that continues or starts its run; returns its entry number.
  int64_t append_run_entry(Run& r, int64_t n, const ZolValue& key, ZolValue&& v);
  bool set_missed(const ZolValue& key, ZolValue v, int32_t& hint);
  [[gnu::noinline]] bool set_real_missed(const ZolValue& key, double d, int32_t& hint);
  [[gnu::noinline]] bool set_int_missed(const ZolValue& key, int64_t i, int32_t& hint);
  // The entry the key now sits at; -1 when the entry limit stopped a new key.
  int64_t set_other(const ZolValue& key, ZolValue v);
  int64_t set_heap_key(const ZolValue& key, ZolValue&& v);
  // Adds a new key to the hashed ones (the entry limit already asked).
  int64_t add_hashed(const ZolValue& key, ZolValue&& v);
  // Up to this many keyed entries are searched in turn, with no hash index: a
  // record of a few fields is one allocation and a key is found in a few compares.
  static constexpr size_t SCAN_ENTRIES = 8;
  int64_t find_hashed(const ZolValue& key) const;
  int64_t scan_keyed(const ZolValue& key) const;
  // Builds the hash index once the keyed entries outgrow a scan.
  void index_if_large() {
    if (_index.empty() && _hashed > 0 && _entries.size() > SCAN_ENTRIES) rehash(index_cap());
  }
  // One bit per hashed key's hash while no index is kept: most keys a scan would
  // look for in vain (a constructor's new fields) are told absent by one test.
  static uint64_t key_bit(const ZolValue& key) {
    const uint32_t h =
        key.kind() == ZolKind::Text ? static_cast<const ZolString*>(key.heap_ptr())->hash() : key_hash(key);
    return uint64_t(1) << (h & 63);
  }
  size_t index_cap() const {
    size_t cap = 16;
    while (cap < _hashed * 2) cap *= 2;
    return cap;
  }
  Run& run_for(const ZolValue& key) { return key.kind() == ZolKind::Int ? _int_run : _real_run; }
  const Run& run_for(const ZolValue& key) const {
    return key.kind() == ZolKind::Int ? _int_run : _real_run;
  }
  bool in_run(const ZolValue& key) const;
  void rehash(size_t cap);

  // Entries grow by realloc: values move by their bytes, and large blocks are
  // remapped rather than copied.
  class EntryArray {
  public:
    EntryArray() = default;
    EntryArray(const EntryArray&) = delete;
    EntryArray& operator=(const EntryArray&) = delete;
    ~EntryArray() { clear(); }
    size_t size() const { return _size; }
    Entry& operator[](size_t i) { return _data[i]; }
    const Entry& operator[](size_t i) const { return _data[i]; }
    const Entry* begin() const { return _data; }
    const Entry* end() const { return _data + _size; }
    void reserve(size_t n) {
      if (n > _cap) grow_to(n);
    }
    // Starts out in room the owner holds (never freed or resized here).
    void adopt(Entry* room, size_t cap) {
      _data = room;
      _cap = cap;
      _own = false;
    }
    void push_back(Entry&& e) {
      if (_size == _cap) grow();
      new (_data + _size) Entry(std::move(e));
      ++_size;
    }
    // Builds the entry in place: no temporary to move from and destroy.
    void emplace_back(const ZolValue& key, ZolValue&& value) {
      if (_size == _cap) grow();
      Entry* e = _data + _size;
      new (&e->key) ZolValue(key);
      new (&e->value) ZolValue(std::move(value));
      ++_size;
    }
    void pop_back() {
      --_size;
      _data[_size].~Entry();
    }
    Entry& back() { return _data[_size - 1]; }
    // Without heap values an entry needs no destructor, so none is walked.
    void clear(bool destroy_entries = true) {
      Entry* d = _data;
      const size_t n = _size;
      _data = nullptr;
      _size = _cap = 0;
      if (destroy_entries)
        for (size_t i = 0; i < n; ++i) d[i].~Entry();
      if (d && _own) std::free(d);  // a table's end clears twice: no call for nothing
      _own = true;
    }

  private:
    [[gnu::noinline]] void grow() { grow_to(_cap ? _cap * 2 : 4); }
    void grow_to(size_t cap) {
      void* p = _own ? std::realloc(static_cast<void*>(_data), cap * sizeof(Entry))
                     : std::malloc(cap * sizeof(Entry));
      if (!p) throw std::bad_alloc();
      if (!_own && _size) std::memcpy(p, static_cast<void*>(_data), _size * sizeof(Entry));
      _data = static_cast<Entry*>(p);
      _cap = cap;
      _own = true;
    }

    Entry* _data = nullptr;
    size_t _size = 0;
    size_t _cap = 0;
    bool _own = true;  // _data is this array's own allocation
  };

  // The array part's values, grown by doubling with realloc like the entries.
  class ValueArray {
  public:
    ValueArray() = default;
    ValueArray(const ValueArray&) = delete;
    ValueArray& operator=(const ValueArray&) = delete;
    ~ValueArray() { clear(); }
    size_t size() const { return _size; }
    const ZolValue* data() const { return _data; }
    ZolValue& operator[](size_t i) { return _data[i]; }
    const ZolValue& operator[](size_t i) const { return _data[i]; }
    [[gnu::always_inline]] void push_back(ZolValue&& v) {
      if (__builtin_expect(_size == _cap, 0)) grow();
      new (_data + _size) ZolValue(std::move(v));
      ++_size;
    }
    void clear(bool destroy_values = true) {
      ZolValue* d = _data;
      const size_t n = _size;
      _data = nullptr;
      _size = _cap = 0;
      if (destroy_values)
        for (size_t i = 0; i < n; ++i) d[i].~ZolValue();
      if (d) std::free(d);
    }

  private:
    [[gnu::noinline]] void grow() {
      const size_t cap = _cap ? _cap * 2 : 8;
      void* p = std::realloc(static_cast<void*>(_data), cap * sizeof(ZolValue));
      if (!p) throw std::bad_alloc();
      _data = static_cast<ZolValue*>(p);
      _cap = cap;
    }

    ZolValue* _data = nullptr;
    size_t _size = 0;
    size_t _cap = 0;
  };

  EntryArray _entries;  // the entries with their keys, in order, around the array part
  ValueArray _arr;
  int64_t _arr_first = 0;    // the entry number of the array part's first value
  Run* _arr_run = nullptr;   // the run the array part holds; none until one takes it
  // The array part takes its run's next key as it comes while its size is below
  // this: it holds its whole run and ends the table, no hashed key could be the
  // new one, and keys stay below 2^53. Set when it takes a run in a table with
  // no hashed key; 0 for good once a key is hashed or any entry follows it.
  size_t _arr_limit = 0;
  std::vector<int32_t> _index;  // open addressing; -1 empty
  size_t _hashed = 0;           // entries in the hash index
  uint64_t _key_bits = 0;       // key_bit of every hashed key
  uint16_t _kinds = 0;          // a bit for each kind of key or value ever stored
  uint8_t _room = UNPOOLED;     // entries of room in this table's own block
  Run _int_run, _real_run;
};
