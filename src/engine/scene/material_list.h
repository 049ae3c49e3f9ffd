#pragma once

#include "engine/scene/material.h"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

namespace engine {

// Materials by surface index. Nearly every mesh has one surface, and a node
// and its render record each keep a list: the first material lives inline so
// that such a list costs no allocation.
class MaterialList {
public:
  size_t size() const { return _size; }
  bool empty() const { return _size == 0; }
  // New slots are null; dropped slots release their materials.
  void resize(size_t n) {
    if (n == _size) return;
    if (n == 0) _first.reset();
    if (n <= 1) {
      _more.reset();
    } else {
      if (!_more) _more = std::make_unique<std::vector<MaterialPtr>>();
      _more->resize(n - 1);
    }
    _size = n;
  }
  MaterialPtr& operator[](size_t i) { return i == 0 ? _first : (*_more)[i - 1]; }
  const MaterialPtr& operator[](size_t i) const { return i == 0 ? _first : (*_more)[i - 1]; }

  MaterialList() = default;
  MaterialList(std::initializer_list<MaterialPtr> materials) {
    resize(materials.size());
    size_t i = 0;
    for (const MaterialPtr& m : materials) (*this)[i++] = m;
  }
  MaterialList(MaterialList&&) noexcept = default;
  MaterialList& operator=(MaterialList&&) noexcept = default;
  MaterialList(const MaterialList& o) : _first(o._first), _size(o._size) {
    if (o._more) _more = std::make_unique<std::vector<MaterialPtr>>(*o._more);
  }
  MaterialList& operator=(const MaterialList& o) {
    if (this != &o) *this = MaterialList(o);
    return *this;
  }

private:
  MaterialPtr _first;
  std::unique_ptr<std::vector<MaterialPtr>> _more;  // surfaces 1..size-1
  size_t _size = 0;
};

}  // namespace engine
