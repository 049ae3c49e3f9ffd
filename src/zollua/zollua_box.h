#pragma once

#include "zollua/zol_heap.h"

// A cell holding one captured local; shared by every frame slot and function value that holds it.
class ZolLuaBox : public ZolContainer {
public:
  ZolLuaBox() : ZolContainer(ZolKind::Cell) {}
  explicit ZolLuaBox(ZolValue initial) : ZolContainer(ZolKind::Cell), v(std::move(initial)) {}

  void gc_traverse(const std::function<void(const ZolValue&)>& fn) const override { fn(v); }
  void gc_clear() override { ZolValue dropped = std::move(v); }

  ZolValue v;
};
