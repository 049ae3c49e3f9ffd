#pragma once

#include "zollua/lua_function_proto.h"
#include "zollua/zol_value.h"
#include "zollua/zollua_box.h"

#include <cstdlib>
#include <new>
#include <utility>

// One call frame of the machine. The code, its plain twin and the constants
// are the prototype's; the machine reads them from there when it enters a frame.
struct LuaFrame {
  LuaFrame() = default;
  // A script function's frame; every field is written once (a value-initialised
  // frame would first be cleared as a block, a slow store on the call path).
  LuaFrame(LuaFunctionProto* p, size_t slot_base_, size_t base_, ZolRef<ZolLuaBox>* upv_, size_t nupv_,
           ZolValue&& closure_, bool is_event_)
      : proto(p), slot_base(slot_base_), base(base_), closure(std::move(closure_)), upv(upv_), nupv(nupv_),
        ip(0), is_event(is_event_), wait_child_ip(-1), wait_child_start(0.0) {}

  LuaFunctionProto* proto = nullptr;
  size_t slot_base = 0;  // first slot in the machine's slot list
  size_t base = 0;       // value stack size when the frame began
  ZolValue closure;      // the function value (keeps its cells); nil for the main chunk
  ZolRef<ZolLuaBox>* upv = nullptr;  // its captured cells
  size_t nupv = 0;
  int ip = 0;
  bool is_event = false;
  int wait_child_ip = -1;
  double wait_child_start = 0.0;
};

// The machine's call frames. A frame moves by a copy of its bytes (its one
// counted value does not care where it lives), so the array grows by realloc,
// and pushing a frame is inline on the call path.
class LuaFrameStack {
public:
  LuaFrameStack() = default;
  LuaFrameStack(const LuaFrameStack&) = delete;
  LuaFrameStack& operator=(const LuaFrameStack&) = delete;
  ~LuaFrameStack() {
    clear();
    std::free(_data);
  }

  template <class... Args>
  [[gnu::always_inline]] LuaFrame& emplace_back(Args&&... args) {
    if (__builtin_expect(_size == _cap, 0)) grow();
    LuaFrame* fr = new (_data + _size) LuaFrame(std::forward<Args>(args)...);
    ++_size;
    return *fr;
  }
  void push_back(LuaFrame&& fr) { emplace_back(std::move(fr)); }
  void pop_back() { _data[--_size].~LuaFrame(); }
  void clear() {
    while (_size > 0) pop_back();
  }
  void reserve(size_t n) {
    while (_cap < n) grow();
  }

  LuaFrame& back() { return _data[_size - 1]; }
  const LuaFrame& back() const { return _data[_size - 1]; }
  bool empty() const { return _size == 0; }
  size_t size() const { return _size; }
  LuaFrame* begin() { return _data; }
  LuaFrame* end() { return _data + _size; }
  const LuaFrame* begin() const { return _data; }
  const LuaFrame* end() const { return _data + _size; }

private:
  [[gnu::noinline]] void grow() {
    const size_t cap = _cap ? _cap * 2 : 16;
    void* p = std::realloc(static_cast<void*>(_data), cap * sizeof(LuaFrame));
    if (!p) throw std::bad_alloc();
    _data = static_cast<LuaFrame*>(p);
    _cap = cap;
  }

  LuaFrame* _data = nullptr;
  size_t _size = 0;
  size_t _cap = 0;
};
