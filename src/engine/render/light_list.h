#pragma once

#include "engine/render/frame_view.h"
#include "engine/scene/render_records.h"

#include <QtGlobal>
#include <vector>

namespace engine {

// The omni and spot lights a frame shades with, and for every screen tile the
// lights whose sphere of reach covers it. The shader reads three tables:
// light_data (four RGBA rows per light: position and range; linear colour and
// attenuation; direction and cone cosine, -2 for omni lights; specular and
// cone softness), tile_data (offset and count per tile, row-major from the
// bottom left) and light_index (light numbers, INDEX_WIDTH to a row).
class TileLightList {
public:
  static constexpr int TILE = 32;  // pixels
  static constexpr int INDEX_WIDTH = 1024;
  static constexpr int FLOATS_PER_LIGHT = 16;

  void build(const std::vector<LightRecord>& lights, const FrameView& view);

  // Lights in view.
  int count() const { return int(_owners.size()); }
  // The light record behind each light number.
  quint64 owner(int i) const { return _owners[size_t(i)]; }
  int tiles_x() const { return _tiles_x; }
  int tiles_y() const { return _tiles_y; }
  // Light numbers of one tile.
  std::vector<int> lights_of_tile(int x, int y) const;

  // Never empty: a frame without lights has one zero row.
  const std::vector<float>& light_data() const { return _light_data; }
  const std::vector<quint32>& tile_data() const { return _tile_data; }
  // Padded to whole rows.
  const std::vector<quint32>& light_index() const { return _light_index; }

private:
  std::vector<float> _light_data;
  std::vector<quint64> _owners;
  std::vector<int> _rects;  // x0, y0, x1, y1 in tiles, per light
  std::vector<quint32> _tile_data;
  std::vector<quint32> _tile_counts;
  std::vector<quint32> _light_index;
  int _tiles_x = 1, _tiles_y = 1;
};

}  // namespace engine
