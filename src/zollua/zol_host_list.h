#pragma once

#include "zollua/zol_value.h"

#include <vector>

// A list handed out by a host: pairs and ipairs walk it by position; it has no
// fields and its length is 0.
class ZolHostList : public ZolHeapObject {
public:
  ZolHostList() : ZolHeapObject(ZolKind::List) {}
  explicit ZolHostList(std::vector<ZolValue> v) : ZolHeapObject(ZolKind::List), items(std::move(v)) {}
  std::vector<ZolValue> items;
};
