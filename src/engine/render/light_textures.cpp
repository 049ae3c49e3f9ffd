/*
 * Mirrors the CPU light tables in three GL textures. init() creates them without storage, upload()
 * allocates or refills them, and bind() puts them on their units for drawing. The remembered sizes
 * decide between allocating and refilling, so they must match the storage the textures really
 * have.
 */
#include "engine/render/light_textures.h"

namespace engine {

void LightTextures::init(QOpenGLExtraFunctions* gl) {
  _gl = gl;
  for (GLuint* t : {&_light, &_tiles, &_index}) {
    gl->glGenTextures(1, t);
    gl->glBindTexture(GL_TEXTURE_2D, *t);
    // Integer textures are incomplete under linear filtering, and the default minification filter
    // expects mipmaps, which are not made here.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  // Zero matches no real size, as each table has at least one row, so the first upload allocates.
  _light_rows = _tiles_w = _tiles_h = _index_rows = 0;
}

void LightTextures::release() {
  // Does nothing before init(). Names are zeroed, so a second call deletes nothing.
  if (!_gl) return;
  for (GLuint* t : {&_light, &_tiles, &_index}) {
    if (*t) _gl->glDeleteTextures(1, t);
    *t = 0;
  }
}

void LightTextures::upload(const TileLightList& list) {
  const auto& data = list.light_data();
  // One row per light: 16 floats are four RGBA texels.
  const int rows = int(data.size() / TileLightList::FLOATS_PER_LIGHT);
  _gl->glBindTexture(GL_TEXTURE_2D, _light);
  if (rows != _light_rows) {
    _gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 4, rows, 0, GL_RGBA, GL_FLOAT, data.data());
    _light_rows = rows;
  } else {
    _gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, rows, GL_RGBA, GL_FLOAT, data.data());
  }
  const int tx = list.tiles_x(), ty = list.tiles_y();
  _gl->glBindTexture(GL_TEXTURE_2D, _tiles);
  if (tx != _tiles_w || ty != _tiles_h) {
    _gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RG32UI, tx, ty, 0, GL_RG_INTEGER, GL_UNSIGNED_INT, list.tile_data().data());
    _tiles_w = tx;
    _tiles_h = ty;
  } else {
    _gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, tx, ty, GL_RG_INTEGER, GL_UNSIGNED_INT, list.tile_data().data());
  }
  const auto& index = list.light_index();
  const int irows = int(index.size() / TileLightList::INDEX_WIDTH);
  _gl->glBindTexture(GL_TEXTURE_2D, _index);
  if (irows != _index_rows) {
    _gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_R32UI, TileLightList::INDEX_WIDTH, irows, 0, GL_RED_INTEGER, GL_UNSIGNED_INT, index.data());
    _index_rows = irows;
  } else {
    _gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, TileLightList::INDEX_WIDTH, irows, GL_RED_INTEGER, GL_UNSIGNED_INT, index.data());
  }
}

void LightTextures::bind() const {
  _gl->glActiveTexture(GL_TEXTURE2);
  _gl->glBindTexture(GL_TEXTURE_2D, _light);
  _gl->glActiveTexture(GL_TEXTURE3);
  _gl->glBindTexture(GL_TEXTURE_2D, _tiles);
  _gl->glActiveTexture(GL_TEXTURE4);
  _gl->glBindTexture(GL_TEXTURE_2D, _index);
  // Leaves unit 0 active, so a later texture bind doesn't replace the light index on unit 4.
  _gl->glActiveTexture(GL_TEXTURE0);
}

}  // namespace engine
