#pragma once

#include "zollua/zol_object.h"
#include "zollua/zol_value.h"

#include <QString>
#include <functional>
#include <vector>

class ZolLuaVM;

// What a library function sees of the call.
struct ZolCallContext {
  ZolLuaVM* vm = nullptr;
  // A library function that must stop the script (memory limits) sets this.
  QString error;
};

using ZolLibFn = ZolValue (*)(ZolCallContext& ctx, const ZolValue* args, int argc);
using ZolHostFn = std::function<ZolValue(ZolCallContext& ctx, const ZolValue* args, int argc)>;

// A value of type "function": a library function or a script method bound to its object.
class ZolCallable : public ZolHeapObject {
public:
  // A library function accepting min_args..max_args arguments (max -1: any number).
  ZolCallable(const char* name, ZolLibFn fn, int min_args, int max_args);
  ZolCallable(QString name, ZolHostFn fn, int min_args, int max_args);
  ZolCallable(ZolObject* object, QString method);

  static ZolValue make(const char* name, ZolLibFn fn, int min_args, int max_args);
  static ZolValue make_host(QString name, ZolHostFn fn, int min_args = 0, int max_args = -1);
  static ZolValue bind(ZolObject* object, const QString& method);

  bool is_bound() const { return bool(_object); }
  ZolObject* object() const { return _object.get(); }
  const QString& method() const { return _method; }
  bool same_as(const ZolCallable& o) const;

  ZolValue call(ZolCallContext& ctx, const ZolValue* args, int argc) const;

private:
  ZolLibFn _fn = nullptr;
  ZolHostFn _host_fn;
  int _min_args = 0;
  int _max_args = -1;
  ZolRef<ZolObject> _object;
  QString _method;
};
