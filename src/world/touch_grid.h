#pragma once

#include "engine/math/math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

// Touch-tested blocks by the grid cell of their centre, so that a player or a
// vehicle is tested against the blocks near it rather than against all. A
// block's reach (a sphere around its centre) is at most the largest one
// placed; blocks reaching farther than a cell sit in one list every query
// returns.
class TouchGrid {
public:
  static constexpr float CELL = 8.0f;

  void clear();
  // Places entry index at the sphere (centre, reach), moving it if placed.
  void place(int index, const glm::vec4& sphere);
  void remove(int index);
  // Appends, ascending and each once, every index whose reach may come within
  // radius of centre (a superset: callers test the spheres themselves).
  void query(const glm::vec3& centre, float radius, std::vector<int>& out) const;

private:
  struct CellKey {
    int64_t x = 0, y = 0, z = 0;
    bool operator==(const CellKey& o) const { return x == o.x && y == o.y && z == o.z; }
  };
  struct CellHash {
    size_t operator()(const CellKey& k) const {
      return size_t(uint64_t(k.x) * 0x9E3779B97F4A7C15ull ^ uint64_t(k.y) * 0xC2B2AE3D27D4EB4Full ^ uint64_t(k.z) * 0x165667B19E3779F9ull);
    }
  };
  struct Slot {
    CellKey cell;
    bool placed = false;
    bool large = false;
  };
  // Callers pass finite values; far ones are clamped.
  static int64_t _coord(float v) { return int64_t(std::clamp(std::floor(double(v) / CELL), -1e12, 1e12)); }
  static void _erase(std::vector<int>& list, int index);

  std::unordered_map<CellKey, std::vector<int>, CellHash> _cells;
  std::vector<int> _large;
  std::vector<Slot> _slots;
  float _max_reach = 0.0f;
};
