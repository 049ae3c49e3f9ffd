/*
 * Turns meshes, textures, label images and instance lists into GL objects and caches the first
 * three by id. Lookups come first in a frame: surface(), texture() and label_texture() create or
 * refresh an entry when it is missing or its revision differs. For drawing, upload() sends a
 * list's instances, then bind_instances() and draw() work on the vertex array the caller has
 * bound. collect_garbage() drops entries whose source has expired or whose label has gone unused.
 * Apart from max_anisotropy(), the work needs init() first and the same GL context current.
 */
#include "engine/render/gpu_resources.h"

#include <QOpenGLContext>
#include <algorithm>

#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif

namespace engine {

namespace {
// Bytes from one instance to the next in an instance buffer. The five vec4 attributes set in
// bind_instances() take up 80 of them.
constexpr GLsizei INSTANCE_STRIDE = INSTANCE_FLOATS * sizeof(float);
}

// The context must already be current, since the extension is looked up on it. Without the
// extension _max_aniso keeps its 0, which makes texture() leave the anisotropy parameter alone.
void GpuResources::init(QOpenGLExtraFunctions* gl) {
  _gl = gl;
  QOpenGLContext* ctx = QOpenGLContext::currentContext();
  if (ctx && ctx->hasExtension("GL_EXT_texture_filter_anisotropic")) {
    _gl->glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &_max_aniso);
  }
}

// Does nothing before init(), when no GL object can exist yet. Instance buffers are not covered:
// they belong to their lists and go through free_buffer().
void GpuResources::release() {
  if (!_gl) return;
  for (auto& [id, m] : _meshes) free_mesh(m);
  _meshes.clear();
  for (auto& [id, t] : _textures) _gl->glDeleteTextures(1, &t.id);
  _textures.clear();
  for (auto& [id, t] : _labels) _gl->glDeleteTextures(1, &t.id);
  _labels.clear();
}

// Empties the surface list but leaves the map entry to the caller. A surface without indices has
// ibo 0, hence the checks.
void GpuResources::free_mesh(Mesh_& m) {
  for (Surface& s : m.surfs) {
    if (s.vao) _gl->glDeleteVertexArrays(1, &s.vao);
    if (s.vbo) _gl->glDeleteBuffers(1, &s.vbo);
    if (s.ibo) _gl->glDeleteBuffers(1, &s.ibo);
  }
  m.surfs.clear();
}

// The first request for any surface uploads all of them, so an index here matches the index in
// mesh->surfaces(). Later calls only look up the id and do not read the geometry again. The
// returned pointer leads into the cache and holds until collect_garbage() or release() frees the
// mesh.
const GpuResources::Surface* GpuResources::surface(const MeshPtr& mesh, int index) {
  auto it = _meshes.find(mesh->id());
  if (it == _meshes.end()) {
    Mesh_ gm;
    gm.src = mesh;
    for (const Mesh::Surface& s : mesh->surfaces()) gm.surfs.push_back(upload_surface(s));
    it = _meshes.emplace(mesh->id(), std::move(gm)).first;
  }
  if (index < 0 || index >= int(it->second.surfs.size())) return nullptr;
  return &it->second.surfs[size_t(index)];
}

// Interleaves the streams into rows of 12 floats, 48 bytes: position at byte 0, normal at 12, uv
// at 24, colour at 32. A stream that is not empty must have an entry for each position, because
// all are read with the same index.
GpuResources::Surface GpuResources::upload_surface(const Mesh::Surface& s) {
  Surface g;
  const size_t n = s.positions.size();
  const bool has_n = !s.normals.empty(), has_uv = !s.uvs.empty(), has_c = !s.colors.empty();
  std::vector<float> v;
  v.reserve(n * 12);
  for (size_t i = 0; i < n; ++i) {
    const vec3& p = s.positions[i];
    const vec3 nn = has_n ? s.normals[i] : vec3(0, 1, 0);
    const vec2 uv = has_uv ? s.uvs[i] : vec2(0);
    const vec4 c = has_c ? s.colors[i] : vec4(1);
    const float row[12] = {p.x, p.y, p.z, nn.x, nn.y, nn.z, uv.x, uv.y, c.r, c.g, c.b, c.a};
    v.insert(v.end(), row, row + 12);
  }
  _gl->glGenVertexArrays(1, &g.vao);
  // Bound before the buffers are set up, because the vertex array records the attribute pointers
  // and the element buffer binding made from here on.
  _gl->glBindVertexArray(g.vao);
  _gl->glGenBuffers(1, &g.vbo);
  _gl->glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  _gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
  const GLsizei stride = 12 * sizeof(float);
  _gl->glEnableVertexAttribArray(0);
  _gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  _gl->glEnableVertexAttribArray(1);
  _gl->glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  _gl->glEnableVertexAttribArray(2);
  _gl->glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
  _gl->glEnableVertexAttribArray(3);
  _gl->glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
  // Instance attributes 4..8 point into whichever list is bound when drawing.
  for (GLuint l = 4; l <= 8; ++l) {
    _gl->glEnableVertexAttribArray(l);
    _gl->glVertexAttribDivisor(l, 1);
  }
  if (!s.indices.empty()) {
    _gl->glGenBuffers(1, &g.ibo);
    _gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    _gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(s.indices.size() * sizeof(quint32)), s.indices.data(), GL_STATIC_DRAW);
    g.indexed = true;
  }
  // Unbound last, so that a later element buffer binding cannot replace the one this vertex array
  // recorded.
  _gl->glBindVertexArray(0);
  g.count = GLsizei(s.element_count());
  g.mode = s.primitive == Mesh::Primitive::Lines ? GL_LINES : GL_TRIANGLES;
  return g;
}

// Pixels and filter are tracked apart: a new revision sends the image again, while a new filter
// alone only sets parameters. The filter is stored on the shared texture, so two materials that
// use one texture with different filters switch it back and forth.
GLuint GpuResources::texture(const TexturePtr& t, StandardMaterial::TextureFilter filter) {
  if (!t || t->image().is_empty()) return 0;
  Texture_& g = _textures[t->id()];
  if (!g.id) _gl->glGenTextures(1, &g.id);
  _gl->glBindTexture(GL_TEXTURE_2D, g.id);
  if (g.rev != t->revision()) {
    g.rev = t->revision();
    g.src = t;
    const Image& img = t->image();
    _gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The sRGB format makes sampling return linear colour; alpha is stored linear.
    _gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, img.width(), img.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, img.bits());
    _gl->glGenerateMipmap(GL_TEXTURE_2D);
    // No filter has the value -1, so the block below runs after each upload.
    g.filter = -1;
  }
  if (g.filter != int(filter)) {
    g.filter = int(filter);
    using F = StandardMaterial::TextureFilter;
    GLint minf = GL_LINEAR_MIPMAP_LINEAR, magf = GL_LINEAR;
    float aniso = 1.0f;
    // The starting values are trilinear filtering without anisotropy; each case changes only what
    // differs from that.
    switch (filter) {
      case F::Nearest: minf = GL_NEAREST; magf = GL_NEAREST; break;
      case F::Linear: minf = GL_LINEAR; break;
      case F::NearestMipmap: minf = GL_NEAREST_MIPMAP_NEAREST; magf = GL_NEAREST; break;
      case F::LinearMipmap: break;
      case F::NearestMipmapAnisotropic: minf = GL_NEAREST_MIPMAP_LINEAR; magf = GL_NEAREST; aniso = 16.0f; break;
      case F::LinearMipmapAnisotropic: aniso = 16.0f; break;
    }
    _gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minf);
    _gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magf);
    _gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    _gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // The wish is cut to the driver's limit: 16 becomes 8 where the limit is 8. Other filters
    // write 1 here, which undoes an earlier anisotropic setting.
    if (_max_aniso > 1.0f) _gl->glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(aniso, _max_aniso));
  }
  return g.id;
}

// The frame is stamped on each call, even when nothing is uploaded, and this keeps the label from
// being collected. Unlike texture(), it binds only when it creates or uploads, so a caller must
// bind the returned id itself.
GLuint GpuResources::label_texture(quint64 owner, const Image& img, quint64 revision, quint64 frame) {
  LabelTexture& lt = _labels[owner];
  lt.frame = frame;
  if (!lt.id) {
    _gl->glGenTextures(1, &lt.id);
    _gl->glBindTexture(GL_TEXTURE_2D, lt.id);
    _gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    _gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    _gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    _gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  if (lt.rev != revision) {
    lt.rev = revision;
    _gl->glBindTexture(GL_TEXTURE_2D, lt.id);
    _gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    _gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, img.width(), img.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, img.bits());
    _gl->glGenerateMipmap(GL_TEXTURE_2D);
  }
  return lt.id;
}

// Relies on the flags of the last InstanceBatches::update(). A compacted list is sent whole and
// its patches are ignored, as l.data already contains them.
void GpuResources::upload(InstanceList& l) {
  if (l.compacted) {
    if (l.count == 0) return;
    if (!l.buffer) _gl->glGenBuffers(1, &l.buffer);
    _gl->glBindBuffer(GL_ARRAY_BUFFER, l.buffer);
    const size_t floats = size_t(l.count) * INSTANCE_FLOATS;
    // Grows by half to avoid a new allocation for each added instance: 100 instances get room for
    // 150, and 4 get the minimum of 16. The buffer never shrinks here.
    if (floats > l.buffer_floats) {
      l.buffer_floats = std::max(floats + floats / 2, size_t(INSTANCE_FLOATS * 16));
      _gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(l.buffer_floats * sizeof(float)), nullptr, GL_DYNAMIC_DRAW);
    }
    _gl->glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(floats * sizeof(float)), l.data.data());
    return;
  }
  if (l.patches.empty() || !l.buffer) return;
  _gl->glBindBuffer(GL_ARRAY_BUFFER, l.buffer);
  if (l.patches.size() <= 128) {
    for (int q : l.patches) {
      _gl->glBufferSubData(GL_ARRAY_BUFFER, GLintptr(size_t(q) * INSTANCE_STRIDE), INSTANCE_STRIDE, &l.data[size_t(q) * INSTANCE_FLOATS]);
    }
  } else {
    // Many patches: one upload of the span they cover.
    const auto [lo, hi] = std::minmax_element(l.patches.begin(), l.patches.end());
    // Patches from 5 to 300 send 296 instances starting at 5. The unpatched ones in between are
    // sent again with the values the buffer already has.
    _gl->glBufferSubData(GL_ARRAY_BUFFER, GLintptr(size_t(*lo) * INSTANCE_STRIDE), GLsizeiptr(size_t(*hi - *lo + 1) * INSTANCE_STRIDE),
                         &l.data[size_t(*lo) * INSTANCE_FLOATS]);
  }
}

// Both fields are reset so that the next upload() creates a buffer and allocates its storage
// again.
void GpuResources::free_buffer(InstanceList& l) {
  if (l.buffer && _gl) _gl->glDeleteBuffers(1, &l.buffer);
  l.buffer = 0;
  l.buffer_floats = 0;
}

// The surface's vertex array must be bound, since it records these pointers. Starting the pointers
// at the first instance lets draw() begin in the middle of a list: attribute 6 of instance 3 is
// read from 3 * INSTANCE_STRIDE + 32.
void GpuResources::bind_instances(GLuint buffer, int first) {
  _gl->glBindBuffer(GL_ARRAY_BUFFER, buffer);
  const size_t base = size_t(first) * INSTANCE_STRIDE;
  for (GLuint l = 0; l < 5; ++l) {
    _gl->glVertexAttribPointer(4 + l, 4, GL_FLOAT, GL_FALSE, INSTANCE_STRIDE, reinterpret_cast<void*>(base + l * 16));
  }
}

void GpuResources::draw(const Surface& s, int instances) {
  // The null pointer is offset 0 in the element buffer recorded by the bound vertex array.
  if (s.indexed) _gl->glDrawElementsInstanced(s.mode, s.count, GL_UNSIGNED_INT, nullptr, instances);
  else _gl->glDrawArraysInstanced(s.mode, 0, s.count, instances);
}

// The frame number must come from the same counter that label_texture() is given.
void GpuResources::collect_garbage(quint64 frame) {
  for (auto it = _meshes.begin(); it != _meshes.end();) {
    if (it->second.src.expired()) {
      free_mesh(it->second);
      it = _meshes.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = _textures.begin(); it != _textures.end();) {
    if (it->second.src.expired()) {
      _gl->glDeleteTextures(1, &it->second.id);
      it = _textures.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = _labels.begin(); it != _labels.end();) {
    // A label last used in frame 10 stays through frame 12 and goes in frame 13. Adding on the
    // left avoids the unsigned wrap that frame - 2 would give in the first frames.
    if (it->second.frame + 2 < frame) {
      _gl->glDeleteTextures(1, &it->second.id);
      it = _labels.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine
