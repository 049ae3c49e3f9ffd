#pragma once

#include "zollua/zol_heap.h"

#include <vector>

class ZolTable;

// What pairs and ipairs make: the walked value and its keys fixed at the call.
// Scripts see it as a table; that table is a copy made on first use.
class LuaIterator : public ZolContainer {
public:
  LuaIterator() : ZolContainer(ZolKind::Iterator) {}
  ~LuaIterator() override;

  ZolTable* view();
  bool has_view() const { return bool(_view); }

  void gc_traverse(const std::function<void(const ZolValue&)>& fn) const override;
  void gc_clear() override;

  ZolValue t;
  std::vector<ZolValue> keys;
  int64_t i = 0;

private:
  ZolRef<ZolTable> _view;
};
