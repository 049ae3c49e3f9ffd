/*
 * Frees objects whose references run out, and finds the container cycles that counting alone
 * cannot free. A container joins the list of the heap that is current when it is made and retains
 * it, so the heap outlives its containers. The checks on running totals collect cycles before they
 * refuse; a refusal leaves a message until clear_limit().
 */
#include "zollua/zol_heap.h"

#include <algorithm>

namespace {
std::vector<ZolHeapObject*>& free_queue() {
  static std::vector<ZolHeapObject*> queue;
  return queue;
}
bool g_draining = false;
}  // namespace

void ZolHeapObject::destroy(ZolHeapObject* o) {
  if (o->_kind == ZolKind::Text) {
    delete o;
    return;
  }
  // Freeing one object can drop the last reference to another and re-enter here. The nested call
  // just queues it, so a long chain is freed in a loop instead of by deep recursion.
  std::vector<ZolHeapObject*>& q = free_queue();
  q.push_back(o);
  if (g_draining) return;
  g_draining = true;
  while (!q.empty()) {
    ZolHeapObject* p = q.back();
    q.pop_back();
    p->free_self();
  }
  g_draining = false;
}

ZolContainer::ZolContainer(ZolKind kind) : ZolHeapObject(kind) {
  if (ZolHeap* h = ZolHeap::current()) {
    _heap = h;
    h->retain();
    h->link(this);
  }
}

ZolContainer::~ZolContainer() {
  if (_heap) {
    _heap->unlink(this);
    // Comes after unlink() because this may delete the heap.
    _heap->release();
  }
}

ZolHeap::ZolHeap() = default;

ZolHeap::~ZolHeap() = default;

void ZolHeap::link(ZolContainer* c) {
  c->_next = _head;
  if (_head) _head->_prev = c;
  _head = c;
  ++_containers;
  ++_allocs_since_collect;
  ++_live_entries;
}

void ZolHeap::unlink(ZolContainer* c) {
  if (c->_prev) c->_prev->_next = c->_next;
  else _head = c->_next;
  if (c->_next) c->_next->_prev = c->_prev;
  c->_prev = c->_next = nullptr;
  --_containers;
  --_live_entries;
}

bool ZolHeap::allows_text(int64_t bytes) {
  if (bytes > MAX_TEXT_BYTES) {
    _limit_message = QStringLiteral("out of memory (text too long)");
    return false;
  }
  if (_live_text_bytes + bytes > MAX_LIVE_TEXT_BYTES) {
    // Garbage cycles may still hold texts.
    collect_cycles();
    if (_live_text_bytes + bytes > MAX_LIVE_TEXT_BYTES) {
      _limit_message = QStringLiteral("out of memory (too much text)");
      return false;
    }
  }
  return true;
}

bool ZolHeap::room_after_collection() {
  collect_cycles();
  if (_live_entries < MAX_LIVE_ENTRIES) return true;
  _limit_message = QStringLiteral("out of memory (too many table entries)");
  return false;
}

size_t ZolHeap::collect_cycles() {
  _allocs_since_collect = 0;
  // References from outside the containers of this heap (the machine's stack,
  // slots, host objects) keep objects alive; count them by subtracting the
  // references that containers of this heap hold among themselves.
  for (ZolContainer* c = _head; c; c = c->_next) {
    c->_gc_refs = c->ref_count();
    c->_gc_reached = false;
  }
  // The excluded kinds are not ZolContainers, so the cast would be invalid for them. References
  // they hold are not subtracted and count as coming from outside.
  auto ours = [this](const ZolValue& v) -> ZolContainer* {
    if (v.kind() < ZolKind::Table || v.kind() == ZolKind::Callable || v.kind() == ZolKind::Object ||
        v.kind() == ZolKind::List || v.kind() == ZolKind::Host)
      return nullptr;
    auto* c = static_cast<ZolContainer*>(v.heap_ptr());
    return c->_heap == this ? c : nullptr;
  };
  for (ZolContainer* c = _head; c; c = c->_next) {
    c->gc_traverse([&](const ZolValue& v) {
      if (ZolContainer* t = ours(v)) --t->_gc_refs;
    });
  }
  std::vector<ZolContainer*> work;
  for (ZolContainer* c = _head; c; c = c->_next) {
    // Two tables that hold only each other end at 1 - 1 = 0 and stay unreached; a stack reference
    // to one leaves it at 1, and both survive.
    if (c->_gc_refs > 0 && !c->_gc_reached) {
      c->_gc_reached = true;
      work.push_back(c);
    }
  }
  while (!work.empty()) {
    ZolContainer* c = work.back();
    work.pop_back();
    c->gc_traverse([&](const ZolValue& v) {
      ZolContainer* t = ours(v);
      if (t && !t->_gc_reached) {
        t->_gc_reached = true;
        work.push_back(t);
      }
    });
  }
  // Holding every garbage container here keeps gc_clear() on one from freeing another that the
  // loop has yet to visit.
  std::vector<ZolValue> garbage;
  for (ZolContainer* c = _head; c; c = c->_next)
    if (!c->_gc_reached) garbage.push_back(ZolValue::heap(c));
  for (ZolValue& v : garbage) static_cast<ZolContainer*>(v.heap_ptr())->gc_clear();
  const size_t freed = garbage.size();
  garbage.clear();
  // With 25000 survivors, the next collection is wanted after more than 25000 new containers; the
  // floor is 10000.
  _threshold = std::max<int64_t>(10000, int64_t(_containers));
  return freed;
}
