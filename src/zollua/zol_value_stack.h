#pragma once

#include "zollua/zol_value.h"

#include <cstdlib>
#include <cstring>
#include <new>

// A growable array of values for the machine's value stack and slots. Values
// move by plain copy of their bytes (a reference count does not care where it
// lives) and an all-zero value is nil, so growing and moving are memset/memcpy.
class ZolValueStack {
public:
  ZolValueStack() = default;
  ZolValueStack(const ZolValueStack&) = delete;
  ZolValueStack& operator=(const ZolValueStack&) = delete;
  ~ZolValueStack() {
    truncate(0);
    std::free(_data);
  }

  ZolValue* data() const { return _data; }
  size_t size() const { return _size; }
  // Room for n more values without moving; may move the array.
  void reserve_more(size_t n) {
    if (__builtin_expect(_size + n > _cap, 0)) grow(n);
  }
  void push_nils(size_t n) {
    reserve_more(n);
    if (n <= 8) {
      for (size_t i = 0; i < n; ++i) new (_data + _size + i) ZolValue();
    } else {
      std::memset(static_cast<void*>(_data + _size), 0, n * sizeof(ZolValue));
    }
    _size += n;
  }
  void truncate(size_t n) {
    ZolValue* const end = _data + n;
    for (ZolValue* v = _data + _size; v > end;) (--v)->~ZolValue();
    if (_size > n) _size = n;
  }
  // truncate for the call path: a frame's slots mostly hold no heap values, and
  // then a scan without calls is all it takes.
  void drop_to(size_t n) {
    bool any_heap = false;
    for (size_t i = n; i < _size; ++i) any_heap |= _data[i].is_heap();
    if (__builtin_expect(any_heap, 0)) truncate(n);
    else if (_size > n) _size = n;
  }
  // The machine writes values past size() directly and then sets the size.
  void set_size(size_t n) { _size = n; }
  size_t capacity() const { return _cap; }

private:
  // Out of line: the machine's call path only pays for the check.
  [[gnu::noinline]] void grow(size_t n) {
    size_t cap = _cap ? _cap * 2 : 256;
    while (cap < _size + n) cap *= 2;
    void* p = std::realloc(static_cast<void*>(_data), cap * sizeof(ZolValue));
    if (!p) throw std::bad_alloc();
    _data = static_cast<ZolValue*>(p);
    _cap = cap;
  }

  ZolValue* _data = nullptr;
  size_t _size = 0;
  size_t _cap = 0;
};
