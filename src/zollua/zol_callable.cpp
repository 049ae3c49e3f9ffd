/*
 * Makes and runs the values scripts call as functions. Each wraps one of three targets: a plain
 * function pointer, a host functor, or an object with a method name. call() tries the object first
 * and applies the argument range only to the other two.
 */
#include "zollua/zol_callable.h"

ZolCallable::ZolCallable(const char* name, ZolLibFn fn, int min_args, int max_args)
    : ZolHeapObject(ZolKind::Callable), _fn(fn), _min_args(min_args), _max_args(max_args),
      _method(QString::fromLatin1(name)) {}

ZolCallable::ZolCallable(QString name, ZolHostFn fn, int min_args, int max_args)
    : ZolHeapObject(ZolKind::Callable), _host_fn(std::move(fn)), _min_args(min_args),
      _max_args(max_args), _method(std::move(name)) {}

ZolCallable::ZolCallable(ZolObject* object, QString method)
    : ZolHeapObject(ZolKind::Callable), _object(object), _method(std::move(method)) {}

ZolValue ZolCallable::make(const char* name, ZolLibFn fn, int min_args, int max_args) {
  return ZolValue::heap(new ZolCallable(name, fn, min_args, max_args));
}

ZolValue ZolCallable::make_host(QString name, ZolHostFn fn, int min_args, int max_args) {
  return ZolValue::heap(new ZolCallable(std::move(name), std::move(fn), min_args, max_args));
}

ZolValue ZolCallable::bind(ZolObject* object, const QString& method) {
  return ZolValue::heap(new ZolCallable(object, method));
}

bool ZolCallable::same_as(const ZolCallable& o) const {
  if (this == &o) return true;
  // Two separate bindings of one method to one object are equal, while library callables match
  // only as the same instance, even around one function.
  if (_object || o._object) return _object.get() == o._object.get() && _method == o._method;
  return false;
}

ZolValue ZolCallable::call(ZolCallContext& ctx, const ZolValue* args, int argc) const {
  if (_object) {
    std::vector<ZolValue> list(args, args + argc);
    return _object->zol_call_method(_method, list);
  }
  // A count outside the range gives nil without running the function or setting ctx.error; bound
  // calls returned above, leaving the count to the object.
  if (argc < _min_args || (_max_args >= 0 && argc > _max_args)) return {};
  if (_fn) return _fn(ctx, args, argc);
  if (_host_fn) return _host_fn(ctx, args, argc);
  return {};
}
