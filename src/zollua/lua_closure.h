#pragma once

#include "zollua/lua_function_proto.h"
#include "zollua/zol_heap.h"
#include "zollua/zollua_box.h"

#include <memory>
#include <vector>

class ZolTable;

// A function value: a prototype and the cells it captured. Scripts see it as a
// table of the prototype's entries; that table is made on first use and is a
// copy, so writes into it cannot change what the machine runs.
class LuaClosure : public ZolContainer {
public:
  explicit LuaClosure(std::shared_ptr<LuaFunctionProto> p);
  ~LuaClosure() override;

  const std::shared_ptr<LuaFunctionProto>& proto() const { return _proto; }
  std::vector<ZolRef<ZolLuaBox>>& upvals() { return _upvals; }
  const std::vector<ZolRef<ZolLuaBox>>& upvals() const { return _upvals; }
  bool has_view() const { return bool(_view); }
  ZolTable* view();

  void gc_traverse(const std::function<void(const ZolValue&)>& fn) const override;
  void gc_clear() override;

private:
  std::shared_ptr<LuaFunctionProto> _proto;
  std::vector<ZolRef<ZolLuaBox>> _upvals;
  ZolRef<ZolTable> _view;
};
