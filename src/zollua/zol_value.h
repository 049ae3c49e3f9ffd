#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// Kinds of script values. Everything from Text on lives on the heap and is
// reference-counted; tables, function values, iterators and cells take part
// in cycle collection as well.
enum class ZolKind : uint8_t {
  Nil, Bool, Int, Real,
  Text, Table, Function, Iterator, Callable, Object, List, Host, Cell,
};

class ZolHeapObject {
public:
  explicit ZolHeapObject(ZolKind kind) : _kind(kind) {}
  ZolHeapObject(const ZolHeapObject&) = delete;
  ZolHeapObject& operator=(const ZolHeapObject&) = delete;
  virtual ~ZolHeapObject() = default;

  ZolKind heap_kind() const { return _kind; }
  uint32_t ref_count() const { return _refs; }
  void retain() { ++_refs; }
  void release() {
    if (--_refs == 0) destroy(this);
  }

protected:
  // Ends the object and gives back its memory (a table may keep its block).
  virtual void free_self() { delete this; }

private:
  // Frees iteratively, so dropping a long chain of tables cannot overflow the stack.
  static void destroy(ZolHeapObject* o);
  friend class ZolHeap;

  uint32_t _refs = 0;
  ZolKind _kind;
};

class ZolString;
class ZolTable;
class LuaClosure;
class LuaIterator;
class ZolCallable;
class ZolObject;
class ZolHostList;
class ZolHostValue;
class ZolLuaBox;

// A script value: 16 bytes, a kind and an immediate or a counted heap pointer.
class ZolValue {
public:
  ZolValue() { _u.i = 0; }
  ZolValue(const ZolValue& o) : _kind(o._kind), _u(o._u) {
    if (is_heap()) _u.o->retain();
  }
  ZolValue(ZolValue&& o) noexcept : _kind(o._kind), _u(o._u) {
    o._kind = ZolKind::Nil;
  }
  ZolValue& operator=(const ZolValue& o) {
    if (o.is_heap()) o._u.o->retain();
    ZolValue old(std::move(*this));
    _kind = o._kind;
    _u = o._u;
    return *this;
  }
  ZolValue& operator=(ZolValue&& o) noexcept {
    if (this != &o) {
      ZolKind k = _kind;
      ZolHeapObject* p = _u.o;
      _kind = o._kind;
      _u = o._u;
      o._kind = ZolKind::Nil;
      if (k >= ZolKind::Text) p->release();
    }
    return *this;
  }
  ~ZolValue() {
    if (is_heap()) _u.o->release();
  }

  static ZolValue boolean(bool b) { ZolValue v; v._kind = ZolKind::Bool; v._u.b = b; return v; }
  static ZolValue integer(int64_t i) { ZolValue v; v._kind = ZolKind::Int; v._u.i = i; return v; }
  static ZolValue real(double r) { ZolValue v; v._kind = ZolKind::Real; v._u.r = r; return v; }
  static ZolValue text(std::string_view utf8);
  static ZolValue text(std::string&& utf8);
  static ZolValue text(const QString& s);
  static ZolValue text(const char* utf8) { return text(std::string_view(utf8)); }
  // Takes a heap object (retained here); its kind becomes the value's kind.
  static ZolValue heap(ZolHeapObject* o) {
    ZolValue v;
    if (!o) return v;
    o->retain();
    v._kind = o->heap_kind();
    v._u.o = o;
    return v;
  }
  static ZolValue new_table(size_t keyed = 0);  // room for that many keyed entries

  // In-place writes of immediates (the machine's number paths).
  void set_real(double r) {
    if (is_heap()) _u.o->release();
    _kind = ZolKind::Real;
    _u.r = r;
  }
  void set_bool(bool b) {
    if (is_heap()) _u.o->release();
    _kind = ZolKind::Bool;
    _u.i = 0;
    _u.b = b;
  }

  ZolKind kind() const { return _kind; }
  bool is_nil() const { return _kind == ZolKind::Nil; }
  bool is_heap() const { return _kind >= ZolKind::Text; }
  bool is_number() const { return _kind == ZolKind::Int || _kind == ZolKind::Real; }
  bool is_text() const { return _kind == ZolKind::Text; }
  // Tables, function values and iterators: everything scripts see as "table".
  bool is_table_like() const {
    return _kind == ZolKind::Table || _kind == ZolKind::Function || _kind == ZolKind::Iterator;
  }
  bool truthy() const { return _kind > ZolKind::Bool || (_kind == ZolKind::Bool && _u.b); }

  bool as_bool() const { return _u.b; }
  int64_t as_int() const { return _u.i; }
  double as_real() const { return _u.r; }
  double number() const { return _kind == ZolKind::Int ? double(_u.i) : _u.r; }
  ZolHeapObject* heap_ptr() const { return _u.o; }

  ZolString* str() const;
  ZolTable* table() const;  // Table only
  LuaClosure* closure() const;
  LuaIterator* iterator() const;
  ZolCallable* callable() const;
  ZolObject* object() const;
  ZolHostList* list() const;
  ZolHostValue* host() const;
  ZolLuaBox* cell() const;

  // The text of a Text value; "" for others.
  QString to_qstring() const;
  std::string_view text_view() const;

  // Same kind and same immediate / same heap object.
  bool identical(const ZolValue& o) const {
    return _kind == o._kind && _u.i == o._u.i;
  }

private:
  ZolKind _kind = ZolKind::Nil;
  union {
    bool b;
    int64_t i;
    double r;
    ZolHeapObject* o;
  } _u;
};

// A counted pointer to a heap object of a known class.
template <class T>
class ZolRef {
public:
  ZolRef() = default;
  ZolRef(T* p) : _p(p) { if (_p) _p->retain(); }
  ZolRef(const ZolRef& o) : _p(o._p) { if (_p) _p->retain(); }
  ZolRef(ZolRef&& o) noexcept : _p(o._p) { o._p = nullptr; }
  ~ZolRef() { if (_p) _p->release(); }
  ZolRef& operator=(ZolRef o) noexcept { std::swap(_p, o._p); return *this; }
  T* get() const { return _p; }
  T* operator->() const { return _p; }
  T& operator*() const { return *_p; }
  explicit operator bool() const { return _p != nullptr; }
  ZolValue value() const { return _p ? ZolValue::heap(_p) : ZolValue(); }

private:
  T* _p = nullptr;
};
