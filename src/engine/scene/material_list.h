#pragma once

#include "engine/scene/material.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace engine {

// Materials by surface index. Nearly every mesh has one surface, and a node
// and its render record each keep a list: the first material lives inline so
// that such a list costs no allocation.
class MaterialList {
public:
  size_t size() const { return _rest == nullptr ? 0 : _rest == one() ? 1 : 1 + _rest->size(); }
  bool empty() const { return _rest == nullptr; }
  // New slots are null; dropped slots release their materials.
  void resize(size_t n) {
    if (n == size()) return;
    if (n == 0) _first.reset();
    if (n <= 1) {
      _drop_rest();
      _rest = n == 0 ? nullptr : one();
      return;
    }
    if (_rest == nullptr || _rest == one()) _rest = new std::vector<MaterialPtr>();
    _rest->resize(n - 1);
  }
  MaterialPtr& operator[](size_t i) { return i == 0 ? _first : (*_rest)[i - 1]; }
  const MaterialPtr& operator[](size_t i) const { return i == 0 ? _first : (*_rest)[i - 1]; }

  MaterialList() = default;
  MaterialList(std::initializer_list<MaterialPtr> materials) {
    resize(materials.size());
    size_t i = 0;
    for (const MaterialPtr& m : materials) (*this)[i++] = m;
  }
  ~MaterialList() { _drop_rest(); }
  MaterialList(MaterialList&& o) noexcept : _first(std::move(o._first)), _rest(o._rest) { o._rest = nullptr; }
  MaterialList& operator=(MaterialList&& o) noexcept {
    if (this != &o) {
      _drop_rest();
      _first = std::move(o._first);
      _rest = o._rest;
      o._rest = nullptr;
    }
    return *this;
  }
  MaterialList(const MaterialList& o) : _first(o._first), _rest(o._rest) {
    if (o._owns_rest()) _rest = new std::vector<MaterialPtr>(*o._rest);
  }
  MaterialList& operator=(const MaterialList& o) {
    if (this != &o) *this = MaterialList(o);
    return *this;
  }

private:
  // Stands for "one surface, nothing beyond it".
  static std::vector<MaterialPtr>* one() {
    static std::vector<MaterialPtr> none;
    return &none;
  }
  bool _owns_rest() const { return _rest != nullptr && _rest != one(); }
  void _drop_rest() {
    if (_owns_rest()) delete _rest;
    _rest = nullptr;
  }

  MaterialPtr _first;
  // Surfaces 1..size-1; null for no surface at all.
  std::vector<MaterialPtr>* _rest = nullptr;
};

}  // namespace engine
