/*
 * Keeps the heap's entry count in step with an iterator's keys, and shows the iterator to scripts
 * as a table built on first use.
 */
#include "zollua/lua_iterator.h"

#include "zollua/zol_table.h"

LuaIterator::~LuaIterator() {
  if (heap()) heap()->add_entries(-int64_t(keys.size()));
}

ZolTable* LuaIterator::view() {
  if (_view) return _view.get();
  _view = ZolRef<ZolTable>(new ZolTable);
  ZolTable* v = _view.get();
  v->set("kind", ZolValue::text("pairs_iter"));
  v->set("t", t);
  ZolValue ks = ZolValue::new_table();
  int64_t k = 1;
  for (const ZolValue& key : keys) ks.table()->set(ZolValue::integer(k++), key);
  v->set("keys", std::move(ks));
  v->set("i", ZolValue::integer(i));
  return v;
}

void LuaIterator::gc_traverse(const std::function<void(const ZolValue&)>& fn) const {
  fn(t);
  for (const ZolValue& k : keys) fn(k);
  if (_view) fn(_view.value());
}

void LuaIterator::gc_clear() {
  ZolValue dt = std::move(t);
  // Must come before the swap, which empties keys; the destructor then subtracts 0 instead of
  // counting them twice.
  if (heap()) heap()->add_entries(-int64_t(keys.size()));
  std::vector<ZolValue> dk;
  dk.swap(keys);
  ZolRef<ZolTable> v;
  std::swap(v, _view);
}
