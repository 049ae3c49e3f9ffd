/*
 * Sorts the frame's local lights into screen tiles. build() drops lights that can't contribute,
 * gets a tile rectangle for each of the rest from tiles_of(), then walks the rectangles twice:
 * once to count lights per tile, once to write their numbers into one shared index array. A
 * light's number is its position in _owners, _rects and _light_data alike, so the three must grow
 * together.
 */
#include "engine/render/light_list.h"

#include "engine/render/frame_lighting.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

struct TileRect {
  int x0, y0, x1, y1;
};

// Tiles under the screen rectangle of the light's bounding cube; every tile
// when the light reaches the camera or a corner is behind it.
TileRect tiles_of(const vec3& pos, float range, const FrameView& v, int tiles_x, int tiles_y) {
  const int T = TileLightList::TILE;
  TileRect r{0, 0, tiles_x - 1, tiles_y - 1};
  // Close to the light its cube can cross the camera plane, where projected corners no longer
  // bound it, so the full rectangle is the cautious answer.
  if (glm::length(pos - v.position) <= range + v.near * 2.0f) return r;
  vec2 mn(1e30f), mx(-1e30f);
  for (int k = 0; k < 8; ++k) {
    const vec3 corner = pos + vec3((k & 1) ? range : -range, (k & 2) ? range : -range, (k & 4) ? range : -range);
    const vec4 clip = v.view_proj * vec4(corner, 1.0f);
    if (clip.w <= 1e-3f) return r;
    const vec2 ndc = vec2(clip) / clip.w;
    mn = glm::min(mn, ndc);
    mx = glm::max(mx, ndc);
  }
  mn = glm::clamp(mn, vec2(-1.0f), vec2(1.0f));
  mx = glm::clamp(mx, vec2(-1.0f), vec2(1.0f));
  // Maps -1..1 to pixels, then to tiles. At width 1280, x = 0 gives pixel 640 and tile 20; x = 1
  // gives 1280 / 32 = 40, which the clamp brings back to 39, the last of 40 tiles.
  r.x0 = std::clamp(int((mn.x * 0.5f + 0.5f) * v.width) / T, 0, tiles_x - 1);
  r.x1 = std::clamp(int((mx.x * 0.5f + 0.5f) * v.width) / T, 0, tiles_x - 1);
  r.y0 = std::clamp(int((mn.y * 0.5f + 0.5f) * v.height) / T, 0, tiles_y - 1);
  r.y1 = std::clamp(int((mx.y * 0.5f + 0.5f) * v.height) / T, 0, tiles_y - 1);
  return r;
}

}  // namespace

void TileLightList::build(const std::vector<LightRecord>& lights, const FrameView& view) {
  _light_data.clear();
  _owners.clear();
  _rects.clear();
  // Rounds up so that a partly covered edge gets its own tile: height 720 makes 23 rows.
  _tiles_x = std::max(1, (view.width + TILE - 1) / TILE);
  _tiles_y = std::max(1, (view.height + TILE - 1) / TILE);
  for (const LightRecord& l : lights) {
    if (!l.owner || l.kind == LightRecord::Kind::Directional || !l.visible || l.energy <= 0.0f) continue;
    if (l.range <= 0.0f || !view.frustum.contains_sphere(l.position, l.range)) continue;
    // No real cosine is as low as -2, so this value can't be confused with a spot's cone.
    float cos_cut = -2.0f, softness = 1.0f;
    if (l.kind == LightRecord::Kind::Spot) {
      cos_cut = std::cos(glm::radians(std::clamp(l.spot_angle, 0.0f, 179.0f)));
      softness = l.spot_angle_attenuation;
    }
    const TileRect r = tiles_of(l.position, l.range, view, _tiles_x, _tiles_y);
    const vec3 col = srgb_to_linear(l.color) * l.energy;
    const vec3& pos = l.position;
    const vec3& dir = l.direction;
    const float d[FLOATS_PER_LIGHT] = {pos.x, pos.y, pos.z, l.range, col.x, col.y, col.z, l.attenuation,
                                       dir.x, dir.y, dir.z, cos_cut, l.specular, softness, 0, 0};
    _light_data.insert(_light_data.end(), d, d + FLOATS_PER_LIGHT);
    _rects.insert(_rects.end(), {r.x0, r.y0, r.x1, r.y1});
    _owners.push_back(l.owner);
  }
  const int n = count();
  const size_t tiles = size_t(_tiles_x) * size_t(_tiles_y);
  _tile_counts.assign(tiles, 0);
  for (int i = 0; i < n; ++i) {
    const int* r = &_rects[size_t(i) * 4];
    for (int y = r[1]; y <= r[3]; ++y) {
      for (int x = r[0]; x <= r[2]; ++x) ++_tile_counts[size_t(y * _tiles_x + x)];
    }
  }
  _tile_data.resize(tiles * 2);
  // Running sum of the counts: 2, 0 and 3 lights give offsets 0, 2 and 2. The stored count
  // restarts at 0 because the second walk uses it as its write cursor.
  quint32 offset = 0;
  for (size_t t = 0; t < tiles; ++t) {
    _tile_data[t * 2] = offset;
    _tile_data[t * 2 + 1] = 0;
    offset += _tile_counts[t];
  }
  _light_index.assign(std::max<size_t>(offset, 1), 0);
  // Pads to full texture rows: 1025 entries become 2048, and an empty list still fills one row.
  _light_index.resize(((_light_index.size() + INDEX_WIDTH - 1) / INDEX_WIDTH) * INDEX_WIDTH, 0);
  for (int i = 0; i < n; ++i) {
    const int* r = &_rects[size_t(i) * 4];
    for (int y = r[1]; y <= r[3]; ++y) {
      for (int x = r[0]; x <= r[2]; ++x) {
        const size_t t = size_t(y * _tiles_x + x);
        _light_index[_tile_data[t * 2] + _tile_data[t * 2 + 1]++] = quint32(i);
      }
    }
  }
  // Has to come after count() is read for the loops; count() goes by _owners, so it stays 0
  // despite this filler row.
  if (_light_data.empty()) _light_data.assign(FLOATS_PER_LIGHT, 0.0f);
}

std::vector<int> TileLightList::lights_of_tile(int x, int y) const {
  std::vector<int> out;
  if (x < 0 || y < 0 || x >= _tiles_x || y >= _tiles_y) return out;
  const size_t t = size_t(y * _tiles_x + x);
  for (quint32 k = 0; k < _tile_data[t * 2 + 1]; ++k) out.push_back(int(_light_index[_tile_data[t * 2] + k]));
  return out;
}

}  // namespace engine
