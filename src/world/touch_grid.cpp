/*
 * Sorts block spheres into cells by their centre and gathers the candidates near a point. _slots
 * remembers where an index sits, so that place can move it and remove can go straight to its list.
 * An index is in one list at a time, which is why a query adds it no more than once. _max_reach
 * goes back to zero only in clear, so removing a block does not narrow later queries.
 */
#include "world/touch_grid.h"

#include <algorithm>

// The last entry fills the gap, so the order of the list changes; query sorts its results anyway.
void TouchGrid::_erase(std::vector<int>& list, int index) {
  auto it = std::find(list.begin(), list.end(), index);
  if (it == list.end()) return;
  *it = list.back();
  list.pop_back();
}

void TouchGrid::clear() {
  _cells.clear();
  _large.clear();
  _slots.clear();
  _max_reach = 0.0f;
}

void TouchGrid::remove(int index) {
  if (index < 0 || size_t(index) >= _slots.size()) return;
  Slot& s = _slots[size_t(index)];
  if (!s.placed) return;
  if (s.large) {
    _erase(_large, index);
  } else if (auto it = _cells.find(s.cell); it != _cells.end()) {
    _erase(it->second, index);
    // Dropping empty cells keeps _cells.size() equal to the number of filled cells, which query
    // weighs against its span.
    if (it->second.empty()) _cells.erase(it);
  }
  s.placed = false;
}

void TouchGrid::place(int index, const glm::vec4& sphere) {
  if (index < 0) return;
  if (size_t(index) >= _slots.size()) _slots.resize(size_t(index) + 1);
  // Unplaceable values (NaN, infinity) go with the large ones: always returned.
  const bool large = !(sphere.w <= CELL) || !std::isfinite(sphere.x) || !std::isfinite(sphere.y) || !std::isfinite(sphere.z);
  const CellKey cell = large ? CellKey{} : CellKey{_coord(sphere.x), _coord(sphere.y), _coord(sphere.z)};
  Slot& s = _slots[size_t(index)];
  if (s.placed && s.large == large && (large || s.cell == cell)) return;
  remove(index);
  s.placed = true;
  s.large = large;
  s.cell = cell;
  if (large) {
    _large.push_back(index);
  } else {
    _cells[cell].push_back(index);
    _max_reach = std::max(_max_reach, sphere.w);
  }
}

void TouchGrid::query(const glm::vec3& centre, float radius, std::vector<int>& out) const {
  const size_t first = out.size();
  // Cells are chosen by block centre, so the search widens by the largest reach: centre x 10,
  // radius 1 and _max_reach 3 cover 6 to 14, which is cells 0 and 1.
  const float r = radius + _max_reach;
  if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z) || !std::isfinite(r)) {
    out.insert(out.end(), _large.begin(), _large.end());
    std::sort(out.begin() + std::ptrdiff_t(first), out.end());
    return;
  }
  const int64_t x0 = _coord(centre.x - r), x1 = _coord(centre.x + r);
  const int64_t y0 = _coord(centre.y - r), y1 = _coord(centre.y + r);
  const int64_t z0 = _coord(centre.z - r), z1 = _coord(centre.z + r);
  // The product is taken in doubles because clamped coordinates can lie 2e12 cells apart, and
  // three such factors would overflow int64_t.
  const double span = double(x1 - x0 + 1) * double(y1 - y0 + 1) * double(z1 - z0 + 1);
  if (!(span <= double(_cells.size()))) {
    // A wide query: walking the filled cells is cheaper than looking up each.
    for (const auto& [k, list] : _cells) {
      if (k.x >= x0 && k.x <= x1 && k.y >= y0 && k.y <= y1 && k.z >= z0 && k.z <= z1) out.insert(out.end(), list.begin(), list.end());
    }
  } else {
    for (int64_t x = x0; x <= x1; ++x)
      for (int64_t y = y0; y <= y1; ++y)
        for (int64_t z = z0; z <= z1; ++z) {
          auto it = _cells.find(CellKey{x, y, z});
          if (it != _cells.end()) out.insert(out.end(), it->second.begin(), it->second.end());
        }
  }
  out.insert(out.end(), _large.begin(), _large.end());
  // Only what this call added is sorted; entries already in out keep their places.
  std::sort(out.begin() + std::ptrdiff_t(first), out.end());
}
