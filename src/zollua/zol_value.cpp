/*
 * Creates heap-backed script values and hands them back as their concrete classes. The text makers
 * wrap a new ZolString, whose count starts at zero, and heap() takes the first reference.
 */
#include "zollua/zol_value.h"

#include "zollua/lua_closure.h"
#include "zollua/lua_iterator.h"
#include "zollua/zol_callable.h"
#include "zollua/zol_host_list.h"
#include "zollua/zol_host_value.h"
#include "zollua/zol_string.h"
#include "zollua/zol_table.h"

ZolValue ZolValue::text(std::string_view utf8) { return heap(new ZolString(std::string(utf8))); }
ZolValue ZolValue::text(std::string&& utf8) { return heap(new ZolString(std::move(utf8))); }
ZolValue ZolValue::text(const QString& s) { return heap(new ZolString(s.toStdString())); }

ZolValue ZolValue::new_table(size_t keyed) { return heap(ZolTable::make(keyed)); }

// These accessors cast without looking at the kind. On an Int the number's bits would be taken for
// a pointer, so the caller must check kind() first.
ZolString* ZolValue::str() const { return static_cast<ZolString*>(_u.o); }
ZolTable* ZolValue::table() const { return static_cast<ZolTable*>(_u.o); }
LuaClosure* ZolValue::closure() const { return static_cast<LuaClosure*>(_u.o); }
LuaIterator* ZolValue::iterator() const { return static_cast<LuaIterator*>(_u.o); }
ZolCallable* ZolValue::callable() const { return static_cast<ZolCallable*>(_u.o); }
ZolObject* ZolValue::object() const { return static_cast<ZolObject*>(_u.o); }
ZolHostList* ZolValue::list() const { return static_cast<ZolHostList*>(_u.o); }
ZolHostValue* ZolValue::host() const { return static_cast<ZolHostValue*>(_u.o); }
ZolLuaBox* ZolValue::cell() const { return static_cast<ZolLuaBox*>(_u.o); }

QString ZolValue::to_qstring() const {
  if (_kind != ZolKind::Text) return {};
  const std::string& s = str()->utf8();
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The view borrows the string object's bytes, so some value must keep that object counted while
// the view is in use; to_qstring() copies instead.
std::string_view ZolValue::text_view() const {
  if (_kind != ZolKind::Text) return {};
  return str()->utf8();
}
