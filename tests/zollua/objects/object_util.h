/*
 * Wraps the object model's virtual calls in short free functions, so a test can call methods and
 * read or write fields without running a script. The helpers unwrap their ZolValue unchecked,
 * except name_of and names_in, which look at its kind first.
 */
#pragma once

#include "zollua/objects/instance_base.h"
#include "zollua/objects/zollua_api.h"
#include "zollua/zol_object.h"
#include "zollua/zol_table.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace zoltest {

inline ZolValue txt(const char* s) { return ZolValue::text(s); }
inline ZolValue num(double d) { return ZolValue::real(d); }

// A script method call as the machine makes it.
inline ZolValue call(const ZolValue& obj, const char* method, std::vector<ZolValue> args = {}) {
  return obj.object()->zol_call_method(QString::fromUtf8(method), args);
}
// The colon form: the object itself first.
inline ZolValue colon(const ZolValue& obj, const char* method, std::vector<ZolValue> args = {}) {
  // The receiver goes in twice, as the object called and as the first argument, so a callee has to
  // skip it before reading its own arguments.
  args.insert(args.begin(), obj);
  return call(obj, method, std::move(args));
}
inline ZolValue get(const ZolValue& obj, const char* field) {
  return obj.object()->zol_get_prop(QString::fromUtf8(field));
}
inline void set(const ZolValue& obj, const char* field, const ZolValue& v) {
  obj.object()->zol_set_prop(QString::fromUtf8(field), v);
}
inline QString name_of(const ZolValue& obj) {
  // Each kind of mismatch gives its own marker, so a failed comparison shows what came back.
  if (obj.kind() != ZolKind::Object) return QStringLiteral("<not an object>");
  auto* i = dynamic_cast<InstanceBase*>(obj.object());
  return i ? i->zol_instance_name() : QStringLiteral("<not an instance>");
}
// The names of a table of instances, keys 1..n in order.
inline QStringList names_in(const ZolValue& table) {
  QStringList out;
  if (table.kind() != ZolKind::Table) return out;
  // The first nil ends the list, so names after a gap in the keys are left out.
  for (int64_t i = 1;; ++i) {
    ZolValue v = table.table()->get(ZolValue::integer(i));
    if (v.is_nil()) break;
    out.append(name_of(v));
  }
  return out;
}
inline double field_num(const ZolValue& table, const char* key) { return table.table()->get(key).number(); }

}  // namespace zoltest
