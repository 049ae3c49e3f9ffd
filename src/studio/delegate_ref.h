#pragma once

#include <QObject>
#include <QPointer>
#include <type_traits>

// A reference to a delegate the Studio controller forwards to: the object
// that carries it (a QObject, often a node) and the interface it implements.
// Empty until set, and empty again once the object is destroyed, so a facade
// that tests it never reaches a freed delegate.
template <class Interface> class DelegateRef {
public:
  DelegateRef() = default;
  template <class T> DelegateRef(T* object) { set(object); }  // NOLINT: implicit on purpose

  template <class T> void set(T* object) {
    static_assert(std::is_base_of_v<QObject, T> && std::is_base_of_v<Interface, T>,
                  "a delegate is a QObject implementing the interface");
    _object = object;
    _iface = object;
  }
  void reset() {
    _object = nullptr;
    _iface = nullptr;
  }

  Interface* get() const { return _object ? _iface : nullptr; }
  QObject* object() const { return _object.data(); }
  Interface* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

private:
  QPointer<QObject> _object;
  Interface* _iface = nullptr;
};
