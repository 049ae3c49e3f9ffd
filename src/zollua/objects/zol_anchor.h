#pragma once

#include <memory>

// Something script objects refer to without owning it (a world host, a player,
// a day cycle). Its handles read null once it is destroyed, so an object kept
// by a script never reaches freed memory.
class ZolAnchor {
public:
  ZolAnchor() : _alive(std::make_shared<bool>(true)) {}
  // A copy is another thing with a life of its own.
  ZolAnchor(const ZolAnchor&) : ZolAnchor() {}
  ZolAnchor& operator=(const ZolAnchor&) { return *this; }
  virtual ~ZolAnchor() { *_alive = false; }

  const std::shared_ptr<bool>& alive_token() const { return _alive; }

private:
  std::shared_ptr<bool> _alive;
};

// A weak pointer to an anchor-derived object.
template <class T>
class ZolWeak {
public:
  ZolWeak() = default;
  ZolWeak(T* p) : _p(p) {
    if (p) _alive = p->alive_token();
  }
  T* get() const { return (_alive && *_alive) ? _p : nullptr; }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

private:
  T* _p = nullptr;
  std::shared_ptr<bool> _alive;
};
