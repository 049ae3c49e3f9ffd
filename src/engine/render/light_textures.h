#pragma once

#include "engine/render/light_list.h"

#include <QOpenGLExtraFunctions>

namespace engine {

// The per-tile light list as the three integer and float textures the mesh
// shader reads (units 2, 3 and 4).
class LightTextures {
public:
  void init(QOpenGLExtraFunctions* gl);
  void release();
  void upload(const TileLightList& list);
  void bind() const;

private:
  QOpenGLExtraFunctions* _gl = nullptr;
  GLuint _light = 0, _tiles = 0, _index = 0;
  int _light_rows = 0, _tiles_w = 0, _tiles_h = 0, _index_rows = 0;
};

}  // namespace engine
