/*
 * Holds a text whose bytes never change, which lets the hash and length be computed on first use
 * and kept.
 */
#pragma once

#include "zollua/zol_value.h"

#include <string>

class ZolHeap;

// An immutable text, stored as UTF-8; lengths and positions count characters.
class ZolString : public ZolHeapObject {
public:
  explicit ZolString(std::string s);
  ~ZolString() override;

  const std::string& utf8() const { return _s; }
  size_t byte_size() const { return _s.size(); }
  uint32_t hash() const {
    if (!_hashed) compute_hash();
    return _hash;
  }
  // Number of characters (code points).
  int64_t length() const;
  // length() is called for its side effect: the same pass fills _ascii.
  bool is_ascii() const { length(); return _ascii; }
  bool equals(const ZolString& o) const {
    // Size and cached hash rule out most mismatches before bytes are compared.
    return this == &o || (_s.size() == o._s.size() && hash() == o.hash() && _s == o._s);
  }

  static uint32_t hash_bytes(std::string_view s);

private:
  void compute_hash() const;

  std::string _s;
  // Null when no heap was current at construction.
  ZolHeap* _heap = nullptr;
  mutable uint32_t _hash = 0;
  mutable bool _hashed = false;
  mutable bool _ascii = false;
  mutable int64_t _length = -1;
};
