#pragma once

#include "zollua/zol_value.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class ZolHeap;

// A heap object that can hold other values and so take part in reference cycles.
class ZolContainer : public ZolHeapObject {
public:
  explicit ZolContainer(ZolKind kind);
  ~ZolContainer() override;

  // Calls fn for every value the object holds; one that holds only numbers,
  // booleans and texts (which lead to no other object) may call it for none.
  virtual void gc_traverse(const std::function<void(const ZolValue&)>& fn) const = 0;
  // Drops every value the object holds (breaks a cycle).
  virtual void gc_clear() = 0;

protected:
  // Table entries and texts count against the heap's limits.
  ZolHeap* heap() const { return _heap; }

private:
  friend class ZolHeap;
  ZolHeap* _heap = nullptr;
  ZolContainer* _prev = nullptr;
  ZolContainer* _next = nullptr;
  int64_t _gc_refs = 0;
  bool _gc_reached = false;
};

// The memory account of one script: the containers it made (for cycle
// collection), its table entries and text bytes (bounded, so a world's script
// cannot exhaust the player's memory). New objects count against current().
class ZolHeap {
public:
  static constexpr int64_t MAX_TEXT_BYTES = 8 * 1024 * 1024;        // one text
  static constexpr int64_t MAX_LIVE_TEXT_BYTES = 64 * 1024 * 1024;  // all texts alive
  static constexpr int64_t MAX_LIVE_ENTRIES = 2 * 1000 * 1000;      // entries and containers

  ZolHeap();
  ~ZolHeap();
  ZolHeap(const ZolHeap&) = delete;
  ZolHeap& operator=(const ZolHeap&) = delete;

  void retain() { ++_refs; }
  void release() {
    if (--_refs == 0) delete this;
  }

  static ZolHeap* current() { return s_current; }
  // Makes a heap current for its lifetime (restores the previous one).
  class Scope {
  public:
    explicit Scope(ZolHeap* h) : _prev(s_current) { s_current = h; }
    ~Scope() { s_current = _prev; }
  private:
    ZolHeap* _prev;
  };

  // Accounting; the counts may pass the limits, callers check over_limit().
  void add_entries(int64_t n) { _live_entries += n; }
  void add_text_bytes(int64_t n) { _live_text_bytes += n; }
  int64_t live_entries() const { return _live_entries; }
  int64_t live_text_bytes() const { return _live_text_bytes; }
  size_t container_count() const { return _containers; }
  // Whether a new text of this size may be made; sets the limit message if not.
  bool allows_text(int64_t bytes);
  bool allows_entry() { return _live_entries < MAX_LIVE_ENTRIES || room_after_collection(); }
  bool over_limit() const { return !_limit_message.isEmpty(); }
  const QString& limit_message() const { return _limit_message; }
  void clear_limit() { _limit_message.clear(); }

  // Frees every container that is only reachable from other containers.
  // Returns the number of containers freed.
  size_t collect_cycles();
  bool wants_collection() const { return _allocs_since_collect > _threshold; }

private:
  friend class ZolContainer;
  bool room_after_collection();
  void link(ZolContainer* c);
  void unlink(ZolContainer* c);

  static inline ZolHeap* s_current = nullptr;
  int _refs = 0;
  ZolContainer* _head = nullptr;
  size_t _containers = 0;
  int64_t _allocs_since_collect = 0;
  int64_t _threshold = 10000;
  int64_t _live_entries = 0;
  int64_t _live_text_bytes = 0;
  QString _limit_message;
};
