/*
 * Charges each text's bytes to the heap current at its creation, and computes its hash and
 * character count on demand.
 */
#include "zollua/zol_string.h"

#include "zollua/zol_heap.h"

ZolString::ZolString(std::string s) : ZolHeapObject(ZolKind::Text), _s(std::move(s)) {
  if (ZolHeap* h = ZolHeap::current()) {
    _heap = h;
    h->retain();
    h->add_text_bytes(int64_t(_s.size()));
  }
}

ZolString::~ZolString() {
  if (_heap) {
    // The bytes go back before release, which may give up the last hold on the heap.
    _heap->add_text_bytes(-int64_t(_s.size()));
    _heap->release();
  }
}

uint32_t ZolString::hash_bytes(std::string_view s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

void ZolString::compute_hash() const {
  _hash = hash_bytes(_s);
  _hashed = true;
}

int64_t ZolString::length() const {
  if (_length < 0) {
    int64_t n = 0;
    bool ascii = true;
    for (unsigned char c : _s) {
      // Continuation bytes are skipped, so a two-byte é counts once.
      if ((c & 0xC0) != 0x80) ++n;
      if (c >= 0x80) ascii = false;
    }
    _length = n;
    _ascii = ascii;
  }
  return _length;
}
