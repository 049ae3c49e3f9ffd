#include "engine/render/gl_renderer.h"

#include "engine/core/console.h"
#include "engine/geometry/primitives.h"
#include "engine/render/gl_shaders.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/environment.h"
#include "engine/scene/label3d.h"
#include "engine/scene/omni_light.h"
#include "engine/scene/procedural_sky_material.h"
#include "engine/scene/render_scene.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/spot_light.h"
#include "engine/scene/standard_material.h"

#include <QElapsedTimer>
#include <QHash>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <unordered_map>

#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif

namespace engine {

namespace {

constexpr int INST_FLOATS = 20;  // 3 rows of the transform, colour, UV scale
constexpr GLsizei INST_STRIDE = INST_FLOATS * sizeof(float);
constexpr int SHADOW_SIZE = 2048;
constexpr int TILE = 32;
constexpr int INDEX_WIDTH = 1024;
constexpr int MAX_DIR = 4;

vec3 srgb_to_linear(const Color& c) {
  auto f = [](float v) {
    v = std::max(v, 0.0f);
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
  };
  return vec3(f(c.r), f(c.g), f(c.b));
}

struct Plane {
  vec3 n;
  float d;
};

// Planes of a view-projection (points inside have n·p + d >= 0).
void frustum_planes(const mat4& m, Plane out[6]) {
  const vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
  const vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
  const vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
  const vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
  const vec4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  for (int i = 0; i < 6; ++i) {
    const float len = glm::length(vec3(p[i]));
    out[i] = {vec3(p[i]) / len, p[i].w / len};
  }
}

inline bool aabb_in(const Plane pl[6], const vec3& mn, const vec3& mx) {
  for (int i = 0; i < 6; ++i) {
    const vec3& n = pl[i].n;
    const vec3 pv(n.x >= 0 ? mx.x : mn.x, n.y >= 0 ? mx.y : mn.y, n.z >= 0 ? mx.z : mn.z);
    if (glm::dot(n, pv) + pl[i].d < 0.0f) return false;
  }
  return true;
}

inline bool sphere_in(const Plane pl[6], const vec3& c, float r) {
  for (int i = 0; i < 6; ++i) {
    if (glm::dot(pl[i].n, c) + pl[i].d < -r) return false;
  }
  return true;
}

void write_instance(float* dst, const Transform3D& t, const Color& c, const vec3& uvs) {
  const mat3& b = t.basis;
  for (int r = 0; r < 3; ++r) {
    dst[r * 4 + 0] = b[0][r];
    dst[r * 4 + 1] = b[1][r];
    dst[r * 4 + 2] = b[2][r];
    dst[r * 4 + 3] = t.origin[r];
  }
  dst[12] = c.r;
  dst[13] = c.g;
  dst[14] = c.b;
  dst[15] = c.a;
  dst[16] = uvs.x;
  dst[17] = uvs.y;
  dst[18] = uvs.z;
  dst[19] = 0.0f;
}

const StandardMaterial& default_material() {
  static const std::shared_ptr<StandardMaterial> m = StandardMaterial::create();
  return *m;
}

}  // namespace

struct GLRenderer::Impl {
  QOpenGLExtraFunctions* gl = nullptr;
  bool ok = false;
  bool failed_once = false;
  QElapsedTimer clock;
  Stats stats;
  QString adapter;
  float max_aniso = 0.0f;

  // --- programs
  struct MeshProg {
    GLuint id = 0;
    QHash<QByteArray, GLint> loc;
    GLint u(const char* name) const { return loc.value(QByteArray(name), -1); }
  };
  MeshProg main_prog, shadow_prog;
  struct SkyProg {
    GLuint id = 0;
    quint64 code_rev = 0;
    bool failed = false;
    QHash<QString, GLint> loc;
    QHash<QString, GLenum> types;
    GLint u(QOpenGLExtraFunctions* g, const QString& name) {
      auto it = loc.find(name);
      if (it != loc.end()) return it.value();
      const GLint l = g->glGetUniformLocation(id, name.toUtf8().constData());
      loc.insert(name, l);
      return l;
    }
  };
  std::unordered_map<quint64, SkyProg> sky_progs;  // by material id
  SkyProg procedural_sky, flat_sky;
  GLuint empty_vao = 0;

  // --- meshes and textures
  struct GpuSurface {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    GLenum mode = GL_TRIANGLES;
    bool indexed = false;
  };
  struct GpuMesh {
    std::weak_ptr<const Mesh> src;
    std::vector<GpuSurface> surfs;
  };
  std::unordered_map<quint64, GpuMesh> meshes;
  struct GpuTexture {
    GLuint id = 0;
    quint64 rev = 0;
    std::weak_ptr<Texture> src;
    int filter = -1;
  };
  std::unordered_map<quint64, GpuTexture> textures;
  struct LabelTex {
    GLuint id = 0;
    quint64 rev = 0;
    quint64 frame = 0;
  };
  std::unordered_map<quint64, LabelTex> label_texs;  // by label instance id
  MeshPtr label_quad;

  // --- batches
  struct InstanceList {
    std::vector<float> data;
    GLuint vbo = 0;
    size_t gpu_floats = 0;
    int count = 0;
    bool dirty = true;             // membership or visibility changed: compact again
    std::vector<int> pos;          // per batch member: its place in data, or -1
    std::vector<int> patches;      // places rewritten in data since the last upload
  };
  struct Batch {
    bool alive = false;
    quint64 key = 0;
    MeshPtr mesh;
    int surface = 0;
    MaterialPtr mat;  // representative: every member has the same batch key
    std::vector<int> members;
    std::vector<float> member_data;
    InstanceList lists[5];  // 0 camera, 1..4 shadow cascades
    bool transparent = false, overlay = false;
    int priority = 0;
  };
  std::vector<Batch> batches;
  std::unordered_map<quint64, int> batch_of_key;
  std::vector<int> free_batches;
  std::vector<int> opaque_order;
  bool order_dirty = true;

  struct Ref {
    int batch = -1;
    int pos = -1;
    const Material* mat = nullptr;
    quint64 mat_rev = 0;
  };
  struct ItemCache {
    quint64 rev = 0;
    std::vector<Ref> refs;
    quint8 bits = 0;
  };
  std::vector<ItemCache> items;
  quint64 seen_material_rev = 0;
  quint64 last_scene = 0;

  // --- sorted (transparent and overlay) draws
  struct Sorted {
    bool overlay;
    int priority;
    float depth;
    int batch;       // -1 for a label
    int pos;         // member position, or label index
  };
  std::vector<Sorted> sorted;
  std::vector<float> sorted_data;
  InstanceList sorted_list;
  struct LabelDraw {
    GLuint tex;
    float alpha;
    bool shaded, double_sided;
  };
  std::vector<LabelDraw> label_draws;

  // --- frame state
  bool have_camera = false;
  int width = 0, height = 0;
  mat4 view{1.0f}, proj{1.0f}, view_proj{1.0f};
  vec3 cam_pos{0.0f}, cam_fwd{0, 0, -1};
  float cam_near = 0.05f, cam_far = 4000.0f;
  Plane frustum[6];
  EnvironmentPtr env;
  vec3 clear_color{0.3f};
  vec3 ambient{0.2f};
  MaterialPtr sky_mat;
  int tonemap = 0;
  float exposure = 1.0f, white = 1.0f;
  bool fog_on = false;
  int fog_mode = 0;
  vec3 fog_color{0.0f};
  float fog_density = 0, fog_begin = 0, fog_end = 0, fog_sky = 1;
  int dir_count = 0;
  vec3 dir_dir[MAX_DIR];
  vec3 dir_color[MAX_DIR];
  float dir_spec[MAX_DIR];
  vec3 sun_sky_dir{0, 1, 0};
  vec3 sun_sky_color{1.0f};
  bool sun_present = false;
  // shadows
  bool shadow_on = false;
  int cascades = 0;
  mat4 shadow_mat[4];
  vec4 shadow_rect[4];
  float splits[4] = {0, 0, 0, 0};
  float shadow_bias[4] = {0, 0, 0, 0};
  float shadow_normal[4] = {0, 0, 0, 0};
  float shadow_opacity = 1, shadow_blur = 1, shadow_max = 100;
  Plane shadow_box[6];
  struct ViewKey {
    mat4 view_proj{0.0f};
    vec3 cam_pos{0.0f};
    int shadow_on = 0;
    int cascades = 0;
    mat4 shadow[4] = {mat4(0.0f), mat4(0.0f), mat4(0.0f), mat4(0.0f)};
  };
  ViewKey last_view;
  Plane cascade_planes[4][6];
  GLuint shadow_fbo = 0, shadow_tex = 0;
  // lights
  std::vector<float> light_data;
  std::vector<quint32> tile_data;
  std::vector<quint32> light_index;
  std::vector<int> light_rects;
  std::vector<quint32> tile_counts;
  GLuint light_tex = 0, tile_tex = 0, index_tex = 0;
  int light_tex_rows = 0, tile_w = 0, tile_h = 0, index_rows = 0;
  int tiles_x = 1, tiles_y = 1;
  quint64 frame = 0;

  // ------------------------------------------------------------------ setup
  GLuint compile(const QByteArray& vs, const QByteArray& fs, const char* what) {
    auto stage = [&](GLenum type, const QByteArray& src) -> GLuint {
      const GLuint s = gl->glCreateShader(type);
      const QByteArray full = QByteArray("#version 330 core\n") + src;
      const char* p = full.constData();
      gl->glShaderSource(s, 1, &p, nullptr);
      gl->glCompileShader(s);
      GLint okc = 0;
      gl->glGetShaderiv(s, GL_COMPILE_STATUS, &okc);
      if (!okc) {
        char log[2048] = {0};
        gl->glGetShaderInfoLog(s, sizeof(log) - 1, nullptr, log);
        print_error(QStringLiteral("Renderer: %1 shader does not compile: %2").arg(QString::fromLatin1(what), QString::fromUtf8(log).trimmed()));
        gl->glDeleteShader(s);
        return 0;
      }
      return s;
    };
    const GLuint v = stage(GL_VERTEX_SHADER, vs);
    const GLuint f = stage(GL_FRAGMENT_SHADER, fs);
    if (!v || !f) {
      if (v) gl->glDeleteShader(v);
      if (f) gl->glDeleteShader(f);
      return 0;
    }
    const GLuint p = gl->glCreateProgram();
    gl->glAttachShader(p, v);
    gl->glAttachShader(p, f);
    gl->glLinkProgram(p);
    gl->glDeleteShader(v);
    gl->glDeleteShader(f);
    GLint okl = 0;
    gl->glGetProgramiv(p, GL_LINK_STATUS, &okl);
    if (!okl) {
      char log[2048] = {0};
      gl->glGetProgramInfoLog(p, sizeof(log) - 1, nullptr, log);
      print_error(QStringLiteral("Renderer: %1 program does not link: %2").arg(QString::fromLatin1(what), QString::fromUtf8(log).trimmed()));
      gl->glDeleteProgram(p);
      return 0;
    }
    return p;
  }

  void collect_uniforms(MeshProg& p) {
    GLint n = 0;
    gl->glGetProgramiv(p.id, GL_ACTIVE_UNIFORMS, &n);
    for (GLint i = 0; i < n; ++i) {
      char name[256];
      GLsizei len = 0;
      GLint size = 0;
      GLenum type = 0;
      gl->glGetActiveUniform(p.id, GLuint(i), sizeof(name), &len, &size, &type, name);
      QByteArray nm(name, len);
      if (nm.endsWith("[0]")) nm.chop(3);
      p.loc.insert(nm, gl->glGetUniformLocation(p.id, nm.constData()));
    }
  }

  bool init(QOpenGLExtraFunctions* f) {
    gl = f;
    clock.start();
    const char* r = reinterpret_cast<const char*>(gl->glGetString(GL_RENDERER));
    const char* v = reinterpret_cast<const char*>(gl->glGetString(GL_VENDOR));
    adapter = QString::fromLatin1(r ? r : "unknown");
    if (v) adapter = QString::fromLatin1(v) + QStringLiteral(" ") + adapter;
    const QByteArray common(gl_shaders::COMMON);
    main_prog.id = compile(gl_shaders::MESH_VERT, common + gl_shaders::MESH_FRAG, "mesh");
    shadow_prog.id = compile(gl_shaders::MESH_VERT, gl_shaders::SHADOW_FRAG, "shadow");
    if (!main_prog.id || !shadow_prog.id) return false;
    collect_uniforms(main_prog);
    collect_uniforms(shadow_prog);
    procedural_sky.id = compile(gl_shaders::SKY_VERT,
                                common + gl_shaders::SKY_FRAG_HEAD + gl_shaders::PROCEDURAL_SKY + gl_shaders::SKY_FRAG_MAIN, "sky");
    flat_sky.id = compile(gl_shaders::SKY_VERT, common + gl_shaders::SKY_FRAG_HEAD + gl_shaders::FLAT_SKY + gl_shaders::SKY_FRAG_MAIN, "sky");
    gl->glGenVertexArrays(1, &empty_vao);

    QOpenGLContext* ctx = QOpenGLContext::currentContext();
    if (ctx && ctx->hasExtension("GL_EXT_texture_filter_anisotropic")) {
      gl->glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &max_aniso);
    }
    // Shadow atlas.
    gl->glGenTextures(1, &shadow_tex);
    gl->glBindTexture(GL_TEXTURE_2D, shadow_tex);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, SHADOW_SIZE, SHADOW_SIZE, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    gl->glGenFramebuffers(1, &shadow_fbo);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_tex, 0);
    gl->glDrawBuffers(0, nullptr);
    gl->glReadBuffer(GL_NONE);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Light list textures.
    auto make_tex = [&](GLuint& t) {
      gl->glGenTextures(1, &t);
      gl->glBindTexture(GL_TEXTURE_2D, t);
      gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    };
    make_tex(light_tex);
    make_tex(tile_tex);
    make_tex(index_tex);
    gl->glGenBuffers(1, &sorted_list.vbo);
    gl->glVertexAttrib4f(3, 1.0f, 1.0f, 1.0f, 1.0f);
    label_quad = Primitives::quad(vec2(1.0f));
    return true;
  }

  void release_all() {
    if (!gl) return;
    for (auto& [id, m] : meshes) free_mesh(m);
    meshes.clear();
    for (auto& [id, t] : textures) gl->glDeleteTextures(1, &t.id);
    textures.clear();
    for (auto& [id, t] : label_texs) gl->glDeleteTextures(1, &t.id);
    label_texs.clear();
    for (Batch& b : batches) {
      for (InstanceList& l : b.lists) {
        if (l.vbo) gl->glDeleteBuffers(1, &l.vbo);
      }
    }
    batches.clear();
    batch_of_key.clear();
    free_batches.clear();
    items.clear();
    opaque_order.clear();
    if (sorted_list.vbo) gl->glDeleteBuffers(1, &sorted_list.vbo);
    sorted_list = InstanceList();
    for (auto& [id, p] : sky_progs) {
      if (p.id) gl->glDeleteProgram(p.id);
    }
    sky_progs.clear();
    for (GLuint p : {main_prog.id, shadow_prog.id, procedural_sky.id, flat_sky.id}) {
      if (p) gl->glDeleteProgram(p);
    }
    main_prog = MeshProg();
    shadow_prog = MeshProg();
    procedural_sky = SkyProg();
    flat_sky = SkyProg();
    for (GLuint* t : {&shadow_tex, &light_tex, &tile_tex, &index_tex}) {
      if (*t) gl->glDeleteTextures(1, t);
      *t = 0;
    }
    if (shadow_fbo) gl->glDeleteFramebuffers(1, &shadow_fbo);
    shadow_fbo = 0;
    if (empty_vao) gl->glDeleteVertexArrays(1, &empty_vao);
    empty_vao = 0;
    ok = false;
    last_scene = 0;
  }

  // ------------------------------------------------------------- resources
  void free_mesh(GpuMesh& m) {
    for (GpuSurface& s : m.surfs) {
      if (s.vao) gl->glDeleteVertexArrays(1, &s.vao);
      if (s.vbo) gl->glDeleteBuffers(1, &s.vbo);
      if (s.ibo) gl->glDeleteBuffers(1, &s.ibo);
    }
    m.surfs.clear();
  }

  const GpuSurface* gpu_surface(const MeshPtr& mesh, int surface) {
    auto it = meshes.find(mesh->id());
    if (it == meshes.end()) {
      GpuMesh gm;
      gm.src = mesh;
      for (const Mesh::Surface& s : mesh->surfaces()) gm.surfs.push_back(upload_surface(s));
      it = meshes.emplace(mesh->id(), std::move(gm)).first;
    }
    if (surface < 0 || surface >= int(it->second.surfs.size())) return nullptr;
    return &it->second.surfs[size_t(surface)];
  }

  GpuSurface upload_surface(const Mesh::Surface& s) {
    GpuSurface g;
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
    gl->glGenVertexArrays(1, &g.vao);
    gl->glBindVertexArray(g.vao);
    gl->glGenBuffers(1, &g.vbo);
    gl->glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    const GLsizei stride = 12 * sizeof(float);
    gl->glEnableVertexAttribArray(0);
    gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    gl->glEnableVertexAttribArray(1);
    gl->glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    gl->glEnableVertexAttribArray(2);
    gl->glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    gl->glEnableVertexAttribArray(3);
    gl->glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
    for (GLuint l = 4; l <= 8; ++l) {
      gl->glEnableVertexAttribArray(l);
      gl->glVertexAttribDivisor(l, 1);
    }
    if (!s.indices.empty()) {
      gl->glGenBuffers(1, &g.ibo);
      gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
      gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(s.indices.size() * sizeof(quint32)), s.indices.data(), GL_STATIC_DRAW);
      g.indexed = true;
    }
    gl->glBindVertexArray(0);
    g.count = GLsizei(s.element_count());
    g.mode = s.primitive == Mesh::Primitive::Lines ? GL_LINES : GL_TRIANGLES;
    return g;
  }

  GLuint gpu_texture(const TexturePtr& t, StandardMaterial::TextureFilter filter) {
    if (!t || t->image().is_empty()) return 0;
    GpuTexture& g = textures[t->id()];
    if (!g.id) gl->glGenTextures(1, &g.id);
    gl->glBindTexture(GL_TEXTURE_2D, g.id);
    if (g.rev != t->revision()) {
      g.rev = t->revision();
      g.src = t;
      const Image& img = t->image();
      gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, img.width(), img.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, img.bits());
      gl->glGenerateMipmap(GL_TEXTURE_2D);
      g.filter = -1;
    }
    if (g.filter != int(filter)) {
      g.filter = int(filter);
      using F = StandardMaterial::TextureFilter;
      GLint minf = GL_LINEAR_MIPMAP_LINEAR, magf = GL_LINEAR;
      float aniso = 1.0f;
      switch (filter) {
        case F::Nearest: minf = GL_NEAREST; magf = GL_NEAREST; break;
        case F::Linear: minf = GL_LINEAR; break;
        case F::NearestMipmap: minf = GL_NEAREST_MIPMAP_NEAREST; magf = GL_NEAREST; break;
        case F::LinearMipmap: break;
        case F::NearestMipmapAnisotropic: minf = GL_NEAREST_MIPMAP_LINEAR; magf = GL_NEAREST; aniso = 16.0f; break;
        case F::LinearMipmapAnisotropic: aniso = 16.0f; break;
      }
      gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minf);
      gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magf);
      gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
      gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
      if (max_aniso > 1.0f) gl->glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(aniso, max_aniso));
    }
    return g.id;
  }

  void collect_garbage() {
    // Meshes and textures nobody holds any more.
    for (auto it = meshes.begin(); it != meshes.end();) {
      if (it->second.src.expired()) {
        free_mesh(it->second);
        it = meshes.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = textures.begin(); it != textures.end();) {
      if (it->second.src.expired()) {
        gl->glDeleteTextures(1, &it->second.id);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = label_texs.begin(); it != label_texs.end();) {
      if (it->second.frame + 2 < frame) {
        gl->glDeleteTextures(1, &it->second.id);
        it = label_texs.erase(it);
      } else {
        ++it;
      }
    }
  }

  // --------------------------------------------------------------- batches
  static quint64 key_of(const MeshPtr& mesh, int surface, const Material* m) {
    quint64 h = 1469598103934665603ull;
    auto mix = [&](quint64 v) {
      for (int i = 0; i < 8; ++i) {
        h ^= (v >> (i * 8)) & 0xFF;
        h *= 1099511628211ull;
      }
    };
    mix(mesh->id());
    mix(quint64(surface));
    if (!m) {
      mix(default_material().batch_key());
    } else if (m->kind() == Material::Kind::Standard) {
      mix(static_cast<const StandardMaterial*>(m)->batch_key());
    } else {
      mix(0xABCDEFull ^ m->id());
    }
    return h;
  }

  int batch_for(quint64 key, const MeshPtr& mesh, int surface, const MaterialPtr& mat) {
    auto it = batch_of_key.find(key);
    if (it != batch_of_key.end()) return it->second;
    int idx;
    if (!free_batches.empty()) {
      idx = free_batches.back();
      free_batches.pop_back();
    } else {
      idx = int(batches.size());
      batches.emplace_back();
    }
    Batch& b = batches[size_t(idx)];
    b.alive = true;
    b.key = key;
    b.mesh = mesh;
    b.surface = surface;
    b.mat = mat;
    b.members.clear();
    b.member_data.clear();
    for (InstanceList& l : b.lists) {
      l.count = 0;
      l.dirty = true;
    }
    const auto* sm = dynamic_cast<const StandardMaterial*>(mat.get());
    const StandardMaterial& s = sm ? *sm : default_material();
    b.transparent = s.is_transparent();
    b.overlay = s.no_depth_test();
    b.priority = mat ? mat->render_priority() : 0;
    batch_of_key.emplace(key, idx);
    order_dirty = true;
    return idx;
  }

  void remove_ref(const Ref& r) {
    Batch& b = batches[size_t(r.batch)];
    const int last = int(b.members.size()) - 1;
    if (r.pos != last) {
      const int moved_slot = b.members[size_t(last)];
      b.members[size_t(r.pos)] = moved_slot;
      std::memcpy(&b.member_data[size_t(r.pos) * INST_FLOATS], &b.member_data[size_t(last) * INST_FLOATS], INST_STRIDE);
      for (Ref& mr : items[size_t(moved_slot)].refs) {
        if (mr.batch == r.batch && mr.pos == last) {
          mr.pos = r.pos;
          break;
        }
      }
    }
    b.members.pop_back();
    b.member_data.resize(b.members.size() * INST_FLOATS);
    for (InstanceList& l : b.lists) l.dirty = true;
    if (b.members.empty()) {
      b.alive = false;
      batch_of_key.erase(b.key);
      b.mesh.reset();
      b.mat.reset();
      free_batches.push_back(r.batch);
      order_dirty = true;
    }
  }

  static void instance_values(const Material* m, Color& color, vec3& uvs) {
    const auto* sm = m && m->kind() == Material::Kind::Standard ? static_cast<const StandardMaterial*>(m) : nullptr;
    color = sm ? sm->albedo_color() : Color(1, 1, 1, 1);
    uvs = sm ? sm->uv1_scale() : vec3(1.0f);
  }

  // Puts an instance into the batches of its surfaces (after taking it out of the old ones).
  void assign(int slot, const RenderScene::MeshItem& it) {
    ItemCache& c = items[size_t(slot)];
    for (const Ref& r : c.refs) remove_ref(r);
    c.refs.clear();
    c.rev = it.revision;
    c.bits = 0;
    if (!it.node || !it.visible || !it.mesh) return;
    const int sc = it.mesh->surface_count();
    for (int s = 0; s < sc; ++s) {
      const MaterialPtr& mp = s < int(it.materials.size()) ? it.materials[size_t(s)] : nullptr;
      const Material* m = mp.get();
      if (m && m->kind() != Material::Kind::Standard) continue;  // shader materials draw the sky only
      const quint64 key = key_of(it.mesh, s, m);
      const int bi = batch_for(key, it.mesh, s, mp);
      Batch& b = batches[size_t(bi)];
      Ref r;
      r.batch = bi;
      r.pos = int(b.members.size());
      r.mat = m;
      r.mat_rev = m ? m->revision() : 0;
      b.members.push_back(slot);
      b.member_data.resize(b.members.size() * INST_FLOATS);
      Color col;
      vec3 uvs;
      instance_values(m, col, uvs);
      write_instance(&b.member_data[size_t(r.pos) * INST_FLOATS], it.transform, col, uvs);
      for (InstanceList& l : b.lists) l.dirty = true;
      c.refs.push_back(r);
    }
  }

  // Same batches, new transform: rewrite the member data in place.
  bool same_batches(const RenderScene::MeshItem& it, const ItemCache& c) const {
    if (!it.node || !it.visible || !it.mesh) return false;
    size_t k = 0;
    const int sc = it.mesh->surface_count();
    for (int s = 0; s < sc; ++s) {
      const Material* m = s < int(it.materials.size()) ? it.materials[size_t(s)].get() : nullptr;
      if (m && m->kind() != Material::Kind::Standard) continue;
      if (k >= c.refs.size()) return false;
      const Ref& r = c.refs[k++];
      if (r.mat != m || r.mat_rev != (m ? m->revision() : 0)) return false;
      const Batch& b = batches[size_t(r.batch)];
      if (b.mesh != it.mesh || b.surface != s) return false;
    }
    return k == c.refs.size();
  }

  void update_in_place(const RenderScene::MeshItem& it, ItemCache& c) {
    c.rev = it.revision;
    for (const Ref& r : c.refs) {
      Batch& b = batches[size_t(r.batch)];
      Color col;
      vec3 uvs;
      instance_values(r.mat, col, uvs);
      const float* src = &b.member_data[size_t(r.pos) * INST_FLOATS];
      write_instance(const_cast<float*>(src), it.transform, col, uvs);
      // A move changes no membership: patch the compacted lists in place.
      for (int li = 0; li < 5; ++li) {
        if (!(c.bits & (1 << li))) continue;
        InstanceList& l = b.lists[li];
        if (l.dirty || size_t(r.pos) >= l.pos.size() || l.pos[size_t(r.pos)] < 0) {
          l.dirty = true;
          continue;
        }
        const int q = l.pos[size_t(r.pos)];
        std::memcpy(&l.data[size_t(q) * INST_FLOATS], src, INST_STRIDE);
        l.patches.push_back(q);
      }
    }
  }

  void upload_patches(InstanceList& l) {
    if (l.patches.empty() || !l.vbo) return;
    gl->glBindBuffer(GL_ARRAY_BUFFER, l.vbo);
    if (l.patches.size() <= 128) {
      for (int q : l.patches) {
        gl->glBufferSubData(GL_ARRAY_BUFFER, GLintptr(size_t(q) * INST_STRIDE), INST_STRIDE, &l.data[size_t(q) * INST_FLOATS]);
      }
    } else {
      const auto [lo, hi] = std::minmax_element(l.patches.begin(), l.patches.end());
      gl->glBufferSubData(GL_ARRAY_BUFFER, GLintptr(size_t(*lo) * INST_STRIDE), GLsizeiptr(size_t(*hi - *lo + 1) * INST_STRIDE),
                          &l.data[size_t(*lo) * INST_FLOATS]);
    }
    l.patches.clear();
  }

  void upload(InstanceList& l, const float* data, int count) {
    l.count = count;
    if (count == 0) return;
    if (!l.vbo) gl->glGenBuffers(1, &l.vbo);
    gl->glBindBuffer(GL_ARRAY_BUFFER, l.vbo);
    const size_t floats = size_t(count) * INST_FLOATS;
    if (floats > l.gpu_floats) {
      l.gpu_floats = std::max(floats + floats / 2, size_t(INST_FLOATS * 16));
      gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(l.gpu_floats * sizeof(float)), nullptr, GL_DYNAMIC_DRAW);
    }
    gl->glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(floats * sizeof(float)), data);
  }

  // ------------------------------------------------------------ frame prep
  void setup_environment(RenderScene* scene) {
    env = scene->environment();
    sky_mat.reset();
    tonemap = 0;
    exposure = 1.0f;
    white = 1.0f;
    fog_on = false;
    clear_color = vec3(0.3f);
    ambient = vec3(0.25f);
    if (!env) return;
    const Environment& e = *env;
    clear_color = vec3(e.background_color.r, e.background_color.g, e.background_color.b);
    if (e.background_mode == Environment::Background::Sky && e.sky && e.sky->material) sky_mat = e.sky->material;
    switch (e.ambient_source) {
      case Environment::AmbientSource::Disabled: ambient = vec3(0.0f); break;
      case Environment::AmbientSource::Color:
        ambient = srgb_to_linear(e.ambient_light_color) * e.ambient_light_energy;
        break;
      default:
        if (!sky_mat) ambient = srgb_to_linear(e.background_color) * e.ambient_light_energy;
        else ambient = srgb_to_linear(e.ambient_light_color) * e.ambient_light_energy;
        break;
    }
    switch (e.tonemap_mode) {
      case Environment::ToneMapper::Linear: tonemap = 0; break;
      case Environment::ToneMapper::Reinhard: tonemap = 1; break;
      case Environment::ToneMapper::Filmic: tonemap = 2; break;
      case Environment::ToneMapper::Aces: tonemap = 3; break;
    }
    exposure = e.tonemap_exposure;
    white = e.tonemap_white;
    fog_on = e.fog_enabled;
    fog_mode = e.fog_mode == Environment::FogMode::Depth ? 1 : 0;
    fog_color = srgb_to_linear(e.fog_light_color) * e.fog_light_energy;
    fog_density = e.fog_density;
    fog_begin = e.fog_depth_begin;
    fog_end = e.fog_depth_end;
    fog_sky = e.fog_sky_affect;
  }

  void setup_lights_and_shadows(RenderScene* scene) {
    dir_count = 0;
    shadow_on = false;
    sun_present = false;
    const DirectionalLight* sun = nullptr;
    for (Light3D* l : scene->lights()) {
      if (l->light_type() != Light3D::Type::Directional || !l->is_visible_in_tree()) continue;
      if (dir_count >= MAX_DIR) break;
      const vec3 to_light = -l->direction();
      if (dir_count == 0) {
        sun = static_cast<const DirectionalLight*>(l);
        sun_present = true;
        sun_sky_dir = to_light;
        sun_sky_color = srgb_to_linear(l->color()) * l->energy();
      }
      dir_dir[dir_count] = to_light;
      dir_color[dir_count] = srgb_to_linear(l->color()) * l->energy();
      dir_spec[dir_count] = l->specular();
      ++dir_count;
    }
    if (!sun || !sun->shadow_enabled() || sun->energy() <= 0.0f) return;
    shadow_on = true;
    shadow_opacity = std::clamp(sun->shadow_opacity(), 0.0f, 1.0f);
    shadow_blur = sun->shadow_blur();
    shadow_max = std::max(std::min(sun->shadow_max_distance(), cam_far), cam_near + 0.1f);
    cascades = sun->split_count();
    static const float ratios4[4] = {0.1f, 0.2f, 0.5f, 1.0f};
    static const float ratios2[2] = {0.25f, 1.0f};
    static const float ratios1[1] = {1.0f};
    const float* ratios = cascades == 4 ? ratios4 : cascades == 2 ? ratios2 : ratios1;
    const vec3 shine = sun->direction();
    const mat3 lb = basis_looking_at(shine, std::abs(shine.y) > 0.99f ? vec3(0, 0, 1) : vec3(0, 1, 0));
    const mat3 lb_inv = glm::transpose(lb);
    const float aspect = float(width) / float(std::max(height, 1));
    const float ty = std::tan(glm::radians(cam_fov) * 0.5f), tx = ty * aspect;
    const mat3 cam_rot = cam_basis;
    float prev = cam_near;
    const float extra = 100.0f;
    const int tiles_per_row = 2;
    const float tile_res = float(SHADOW_SIZE / tiles_per_row);
    vec3 box_min(1e30f), box_max(-1e30f);
    for (int c = 0; c < 4; ++c) splits[c] = 1e30f;
    for (int c = 0; c < cascades; ++c) {
      const float far_d = shadow_max * ratios[c];
      const float near_d = prev;
      prev = far_d;
      splits[c] = far_d;
      // Bounding sphere of the slice: stable under camera turns.
      vec3 centre(0.0f);
      vec3 corners[8];
      int k = 0;
      for (float d : {near_d, far_d}) {
        for (float sx : {-1.0f, 1.0f}) {
          for (float sy : {-1.0f, 1.0f}) {
            corners[k] = cam_pos + cam_rot * vec3(sx * tx * d, sy * ty * d, -d);
            centre += corners[k++];
          }
        }
      }
      centre /= 8.0f;
      float radius = 0.0f;
      for (const vec3& p : corners) radius = std::max(radius, glm::length(p - centre));
      radius = std::ceil(radius * 16.0f) / 16.0f;
      // Snap the centre to whole texels in light space.
      const float texel = 2.0f * radius / tile_res;
      vec3 lc = lb_inv * centre;
      lc.x = std::floor(lc.x / texel) * texel;
      lc.y = std::floor(lc.y / texel) * texel;
      const vec3 snapped = lb * lc;
      const Transform3D lt(lb, snapped);
      const mat4 lview = lt.affine_inverse().to_mat4();
      const mat4 lproj = glm::ortho(-radius, radius, -radius, radius, -(radius + extra), radius + 1.0f);
      shadow_mat[c] = lproj * lview;
      frustum_planes(shadow_mat[c], cascade_planes[c]);
      const int tx_i = c % tiles_per_row, ty_i = c / tiles_per_row;
      shadow_rect[c] = vec4(float(tx_i) / tiles_per_row, float(ty_i) / tiles_per_row, 1.0f / tiles_per_row, 1.0f / tiles_per_row);
      const float depth_range = 2.0f * radius + extra + 1.0f;
      shadow_bias[c] = texel * (1.0f + 2.0f * std::max(sun->shadow_bias(), 0.0f)) / depth_range;
      shadow_normal[c] = texel * std::max(sun->shadow_normal_bias(), 0.0f) * 1.5f;
      box_min = glm::min(box_min, vec3(lc.x - radius, lc.y - radius, lc.z - radius - 1.0f));
      box_max = glm::max(box_max, vec3(lc.x + radius, lc.y + radius, lc.z + radius + extra));
    }
    // One light-space box around all cascades, for culling casters.
    const Transform3D lt(lb, vec3(0.0f));
    const mat4 lview = lt.affine_inverse().to_mat4();
    const mat4 box_proj = glm::ortho(box_min.x, box_max.x, box_min.y, box_max.y, -box_max.z, -box_min.z);
    frustum_planes(box_proj * lview, shadow_box);
  }

  float cam_fov = 75.0f;
  mat3 cam_basis{1.0f};

  void prepare_lights(RenderScene* scene) {
    light_data.clear();
    light_rects.clear();
    tiles_x = std::max(1, (width + TILE - 1) / TILE);
    tiles_y = std::max(1, (height + TILE - 1) / TILE);
    int n = 0;
    for (Light3D* l : scene->lights()) {
      const Light3D::Type t = l->light_type();
      if (t == Light3D::Type::Directional || !l->is_visible_in_tree() || l->energy() <= 0.0f) continue;
      float range, atten, cos_cut = -2.0f, angle_att = 1.0f;
      if (t == Light3D::Type::Omni) {
        auto* o = static_cast<OmniLight*>(l);
        range = o->range();
        atten = o->attenuation();
      } else {
        auto* s = static_cast<SpotLight*>(l);
        range = s->range();
        atten = s->attenuation();
        cos_cut = std::cos(glm::radians(std::clamp(s->spot_angle(), 0.0f, 179.0f)));
        angle_att = s->spot_angle_attenuation();
      }
      if (range <= 0.0f) continue;
      const vec3 pos = l->global_position();
      if (!sphere_in(frustum, pos, range)) continue;
      // Screen rectangle of the light's sphere (whole screen when it reaches the camera).
      int x0 = 0, y0 = 0, x1 = tiles_x - 1, y1 = tiles_y - 1;
      if (glm::length(pos - cam_pos) > range + cam_near * 2.0f) {
        vec2 mn(1e30f), mx(-1e30f);
        bool behind = false;
        for (int k = 0; k < 8; ++k) {
          const vec3 corner = pos + vec3((k & 1) ? range : -range, (k & 2) ? range : -range, (k & 4) ? range : -range);
          const vec4 clip = view_proj * vec4(corner, 1.0f);
          if (clip.w <= 1e-3f) {
            behind = true;
            break;
          }
          const vec2 ndc = vec2(clip) / clip.w;
          mn = glm::min(mn, ndc);
          mx = glm::max(mx, ndc);
        }
        if (!behind) {
          mn = glm::clamp(mn, vec2(-1.0f), vec2(1.0f));
          mx = glm::clamp(mx, vec2(-1.0f), vec2(1.0f));
          x0 = std::clamp(int((mn.x * 0.5f + 0.5f) * width) / TILE, 0, tiles_x - 1);
          x1 = std::clamp(int((mx.x * 0.5f + 0.5f) * width) / TILE, 0, tiles_x - 1);
          y0 = std::clamp(int((mn.y * 0.5f + 0.5f) * height) / TILE, 0, tiles_y - 1);
          y1 = std::clamp(int((mx.y * 0.5f + 0.5f) * height) / TILE, 0, tiles_y - 1);
        }
      }
      const vec3 col = srgb_to_linear(l->color()) * l->energy();
      const vec3 dir = l->direction();
      const float d[16] = {pos.x, pos.y, pos.z, range, col.x, col.y, col.z, atten,
                           dir.x, dir.y, dir.z, cos_cut, l->specular(), angle_att, 0, 0};
      light_data.insert(light_data.end(), d, d + 16);
      light_rects.insert(light_rects.end(), {x0, y0, x1, y1});
      ++n;
    }
    stats.lights = n;
    const size_t tiles = size_t(tiles_x) * size_t(tiles_y);
    tile_counts.assign(tiles, 0);
    for (int i = 0; i < n; ++i) {
      const int* r = &light_rects[size_t(i) * 4];
      for (int y = r[1]; y <= r[3]; ++y) {
        for (int x = r[0]; x <= r[2]; ++x) ++tile_counts[size_t(y * tiles_x + x)];
      }
    }
    tile_data.resize(tiles * 2);
    quint32 offset = 0;
    for (size_t t = 0; t < tiles; ++t) {
      tile_data[t * 2] = offset;
      tile_data[t * 2 + 1] = 0;
      offset += tile_counts[t];
    }
    light_index.assign(std::max<size_t>(offset, 1), 0);
    light_index.resize(((light_index.size() + INDEX_WIDTH - 1) / INDEX_WIDTH) * INDEX_WIDTH, 0);
    for (int i = 0; i < n; ++i) {
      const int* r = &light_rects[size_t(i) * 4];
      for (int y = r[1]; y <= r[3]; ++y) {
        for (int x = r[0]; x <= r[2]; ++x) {
          const size_t t = size_t(y * tiles_x + x);
          light_index[tile_data[t * 2] + tile_data[t * 2 + 1]++] = quint32(i);
        }
      }
    }
    if (light_data.empty()) light_data.assign(16, 0.0f);
    // Upload.
    const int rows = int(light_data.size() / 16);
    gl->glBindTexture(GL_TEXTURE_2D, light_tex);
    if (rows != light_tex_rows) {
      gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 4, rows, 0, GL_RGBA, GL_FLOAT, light_data.data());
      light_tex_rows = rows;
    } else {
      gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, rows, GL_RGBA, GL_FLOAT, light_data.data());
    }
    gl->glBindTexture(GL_TEXTURE_2D, tile_tex);
    if (tiles_x != tile_w || tiles_y != tile_h) {
      gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RG32UI, tiles_x, tiles_y, 0, GL_RG_INTEGER, GL_UNSIGNED_INT, tile_data.data());
      tile_w = tiles_x;
      tile_h = tiles_y;
    } else {
      gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, tiles_x, tiles_y, GL_RG_INTEGER, GL_UNSIGNED_INT, tile_data.data());
    }
    const int irows = int(light_index.size() / INDEX_WIDTH);
    gl->glBindTexture(GL_TEXTURE_2D, index_tex);
    if (irows != index_rows) {
      gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_R32UI, INDEX_WIDTH, irows, 0, GL_RED_INTEGER, GL_UNSIGNED_INT, light_index.data());
      index_rows = irows;
    } else {
      gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, INDEX_WIDTH, irows, GL_RED_INTEGER, GL_UNSIGNED_INT, light_index.data());
    }
  }

  void prepare(RenderScene* scene, Camera3D* camera, int w, int h) {
    QElapsedTimer t;
    t.start();
    ++frame;
    width = std::max(w, 1);
    height = std::max(h, 1);
    stats.draw_calls = 0;
    stats.objects = 0;
    stats.culled = 0;
    sorted.clear();
    label_draws.clear();
    have_camera = false;
    if (!ok || !scene) return;
    if (scene->id() != last_scene) {
      // Another scene: start the batches afresh.
      for (ItemCache& c : items) {
        for (const Ref& r : c.refs) remove_ref(r);
        c.refs.clear();
      }
      items.clear();
      last_scene = scene->id();
    }
    scene->sync();
    if (!camera) camera = scene->current_camera();
    setup_environment(scene);
    if (!camera) {
      stats.prepare_ms = double(t.nsecsElapsed()) / 1e6;
      return;
    }
    have_camera = true;
    const Transform3D ct = camera->global_transform();
    cam_basis = orthonormalized(ct.basis);
    cam_pos = ct.origin;
    cam_fwd = -cam_basis[2];
    cam_near = camera->near();
    cam_far = camera->far();
    cam_fov = camera->fov();
    view = Transform3D(cam_basis, cam_pos).affine_inverse().to_mat4();
    proj = glm::perspective(glm::radians(cam_fov), float(width) / float(height), cam_near, cam_far);
    view_proj = proj * view;
    frustum_planes(view_proj, frustum);
    setup_lights_and_shadows(scene);

    // Batches follow the scene's instances.
    const auto& its = scene->mesh_items();
    if (items.size() < its.size()) items.resize(its.size());
    const quint64 mrev = Material::global_revision();
    const bool check_materials = mrev != seen_material_rev;
    seen_material_rev = mrev;
    // While the camera and the sun stand still, only changed instances are culled again.
    ViewKey key;
    std::memset(static_cast<void*>(&key), 0, sizeof(ViewKey));
    key.view_proj = view_proj;
    key.cam_pos = cam_pos;
    key.shadow_on = shadow_on;
    key.cascades = shadow_on ? cascades : 0;
    for (int c = 0; c < key.cascades; ++c) key.shadow[c] = shadow_mat[c];
    const bool view_same = std::memcmp(&key, &last_view, sizeof(ViewKey)) == 0;
    last_view = key;
    const int n = int(its.size());
    for (int slot = 0; slot < n; ++slot) {
      const RenderScene::MeshItem& it = its[size_t(slot)];
      ItemCache& c = items[size_t(slot)];
      bool changed = false;
      if (it.revision != c.rev) {
        if (!c.refs.empty() && same_batches(it, c)) update_in_place(it, c);
        else assign(slot, it);
        changed = true;
      } else if (check_materials && !c.refs.empty()) {
        bool stale = false;
        for (const Ref& r : c.refs) {
          if (r.mat && r.mat->revision() != r.mat_rev) stale = true;
        }
        if (stale) {
          assign(slot, it);
          changed = true;
        }
      }
      if (c.refs.empty()) continue;
      if (view_same && !changed) {
        if (!(c.bits & 1)) ++stats.culled;
        continue;
      }
      // Culling.
      const vec3 mn = it.world_aabb.position, mx = mn + it.world_aabb.size;
      quint8 bits = 0;
      if (aabb_in(frustum, mn, mx)) {
        bits = 1;
        if (it.visibility_range_end > 0.0f && glm::length(it.transform.origin - cam_pos) > it.visibility_range_end) bits = 0;
      }
      if (bits == 0) ++stats.culled;
      if (shadow_on && it.cast_shadow && aabb_in(shadow_box, mn, mx)) {
        for (int sc = 0; sc < cascades; ++sc) {
          if (aabb_in(cascade_planes[sc], mn, mx)) bits |= quint8(2 << sc);
        }
      }
      if (bits != c.bits) {
        const quint8 changed = bits ^ c.bits;
        for (const Ref& r : c.refs) {
          Batch& b = batches[size_t(r.batch)];
          for (int li = 0; li < 5; ++li) {
            if (changed & (1 << li)) b.lists[li].dirty = true;
          }
        }
        c.bits = bits;
      }
    }
    for (size_t slot = its.size(); slot < items.size(); ++slot) {
      ItemCache& c = items[slot];
      for (const Ref& r : c.refs) remove_ref(r);
      c.refs.clear();
    }

    // Compact visible instances per batch; gather blended ones for sorting.
    int live = 0;
    for (int bi = 0; bi < int(batches.size()); ++bi) {
      Batch& b = batches[size_t(bi)];
      if (!b.alive) continue;
      ++live;
      const bool sorted_kind = b.transparent || b.overlay;
      const int lists = sorted_kind ? 0 : 1 + (shadow_on ? cascades : 0);
      for (int li = 0; li < lists; ++li) {
        InstanceList& l = b.lists[li];
        if (!l.dirty) {
          upload_patches(l);
          continue;
        }
        l.dirty = false;
        l.patches.clear();
        const quint8 mask = quint8(1 << li);
        l.data.resize(b.member_data.size());
        const int m = int(b.members.size());
        l.pos.resize(size_t(m));
        int count = 0;
        for (int p = 0; p < m; ++p) {
          if (items[size_t(b.members[size_t(p)])].bits & mask) {
            std::memcpy(&l.data[size_t(count) * INST_FLOATS], &b.member_data[size_t(p) * INST_FLOATS], INST_STRIDE);
            l.pos[size_t(p)] = count++;
          } else {
            l.pos[size_t(p)] = -1;
          }
        }
        upload(l, l.data.data(), count);
      }
      if (sorted_kind) {
        const int m = int(b.members.size());
        for (int p = 0; p < m; ++p) {
          const int slot = b.members[size_t(p)];
          if (!(items[size_t(slot)].bits & 1)) continue;
          const RenderScene::MeshItem& it = its[size_t(slot)];
          const float depth = glm::dot(it.world_aabb.center() - cam_pos, cam_fwd);
          sorted.push_back({b.overlay, b.priority, depth, bi, p});
        }
      } else {
        stats.objects += b.lists[0].count;
      }
    }
    stats.batches = live;
    if (order_dirty) {
      opaque_order.clear();
      for (int bi = 0; bi < int(batches.size()); ++bi) {
        const Batch& b = batches[size_t(bi)];
        if (b.alive && !b.transparent && !b.overlay) opaque_order.push_back(bi);
      }
      std::stable_sort(opaque_order.begin(), opaque_order.end(), [&](int a, int c) {
        const Batch& x = batches[size_t(a)];
        const Batch& y = batches[size_t(c)];
        if (x.priority != y.priority) return x.priority < y.priority;
        return x.mat.get() < y.mat.get();
      });
      order_dirty = false;
    }

    prepare_labels(scene);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Sorted& a, const Sorted& b) {
      if (a.overlay != b.overlay) return !a.overlay;
      if (a.priority != b.priority) return a.priority < b.priority;
      return a.depth > b.depth;
    });
    sorted_data.resize(sorted.size() * INST_FLOATS);
    for (size_t i = 0; i < sorted.size(); ++i) {
      const Sorted& s = sorted[i];
      if (s.batch >= 0) {
        std::memcpy(&sorted_data[i * INST_FLOATS], &batches[size_t(s.batch)].member_data[size_t(s.pos) * INST_FLOATS], INST_STRIDE);
      } else {
        std::memcpy(&sorted_data[i * INST_FLOATS], &label_inst[size_t(s.pos) * INST_FLOATS], INST_STRIDE);
      }
    }
    stats.objects += int(sorted.size());
    upload(sorted_list, sorted_data.data(), int(sorted.size()));
    prepare_lights(scene);
    if ((frame % 120) == 0) collect_garbage();
    stats.prepare_ms = double(t.nsecsElapsed()) / 1e6;
  }

  std::vector<float> label_inst;

  void prepare_labels(RenderScene* scene) {
    label_inst.clear();
    for (Label3D* l : scene->labels()) {
      if (!l->is_visible_in_tree() || l->modulate().a <= 0.0f) continue;
      const Image& img = l->image();
      if (img.is_empty()) continue;
      const QRectF r = l->quad_rect();
      Transform3D g = l->global_transform();
      if (l->billboard() != Label3D::Billboard::Disabled) {
        const vec3 s = basis_scale(g.basis);
        mat3 rot = cam_basis;
        if (l->billboard() == Label3D::Billboard::FixedY) {
          vec3 z = cam_basis[2];
          z.y = 0;
          z = glm::length(z) > 1e-6f ? glm::normalize(z) : vec3(0, 0, 1);
          rot = mat3(glm::cross(vec3(0, 1, 0), z), vec3(0, 1, 0), z);
        }
        g.basis = basis_scaled(rot, s);
      }
      const vec3 centre = g.xform(vec3(float(r.center().x()), float(r.center().y()), 0.0f));
      if (!sphere_in(frustum, centre, float(std::max(r.width(), r.height())) * glm::length(g.basis[0]) + 0.01f)) continue;
      const Transform3D quad(g.basis * mat3(vec3(float(r.width()), 0, 0), vec3(0, float(r.height()), 0), vec3(0, 0, 1)), centre);
      // Texture.
      LabelTex& lt = label_texs[l->instance_id()];
      lt.frame = frame;
      if (!lt.id) {
        gl->glGenTextures(1, &lt.id);
        gl->glBindTexture(GL_TEXTURE_2D, lt.id);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      }
      if (lt.rev != l->image_revision()) {
        lt.rev = l->image_revision();
        gl->glBindTexture(GL_TEXTURE_2D, lt.id);
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, img.width(), img.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, img.bits());
        gl->glGenerateMipmap(GL_TEXTURE_2D);
      }
      const int idx = int(label_draws.size());
      label_draws.push_back({lt.id, 1.0f, l->shaded(), l->double_sided()});
      label_inst.resize(label_inst.size() + INST_FLOATS);
      write_instance(&label_inst[size_t(idx) * INST_FLOATS], quad, Color(1, 1, 1, l->modulate().a), vec3(1.0f));
      const float depth = glm::dot(centre - cam_pos, cam_fwd);
      sorted.push_back({l->no_depth_test(), l->render_priority(), depth, -1, idx});
    }
  }

  // ------------------------------------------------------------------ draw
  void bind_instances(GLuint vbo, int first) {
    gl->glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const size_t base = size_t(first) * INST_STRIDE;
    for (GLuint l = 0; l < 5; ++l) {
      gl->glVertexAttribPointer(4 + l, 4, GL_FLOAT, GL_FALSE, INST_STRIDE, reinterpret_cast<void*>(base + l * 16));
    }
  }

  void draw_surface(const GpuSurface& s, int count) {
    if (s.indexed) gl->glDrawElementsInstanced(s.mode, s.count, GL_UNSIGNED_INT, nullptr, count);
    else gl->glDrawArraysInstanced(s.mode, 0, s.count, count);
    ++stats.draw_calls;
  }

  const Material* bound_material = nullptr;
  quint64 bound_rev = 0;

  void apply_material(const StandardMaterial& m, bool sorted_pass) {
    const MeshProg& p = main_prog;
    gl->glUniform1i(p.u("u_unshaded"), m.shading_mode() == StandardMaterial::ShadingMode::Unshaded);
    gl->glUniform1f(p.u("u_roughness"), m.roughness());
    gl->glUniform1f(p.u("u_metallic"), m.metallic());
    gl->glUniform1f(p.u("u_specular"), m.specular());
    gl->glUniform1i(p.u("u_spec_on"), m.specular_mode() != StandardMaterial::SpecularMode::Disabled);
    const vec3 em = m.emission_enabled() ? srgb_to_linear(m.emission()) * m.emission_energy() : vec3(0.0f);
    gl->glUniform3fv(p.u("u_emission"), 1, glm::value_ptr(em));
    const GLuint tex = gpu_texture(m.albedo_texture(), m.texture_filter());
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, tex);
    gl->glUniform1i(p.u("u_use_tex"), tex != 0);
    gl->glUniform1i(p.u("u_triplanar"), m.uv1_triplanar() ? (m.uv1_world_triplanar() ? 2 : 1) : 0);
    gl->glUniform1f(p.u("u_sharpness"), m.uv1_triplanar_sharpness());
    gl->glUniform3fv(p.u("u_uv_offset"), 1, glm::value_ptr(m.uv1_offset()));
    gl->glUniform1i(p.u("u_vertex_color"), m.vertex_color_use_as_albedo());
    gl->glUniform1f(p.u("u_alpha_scale"), 1.0f);
    gl->glUniform1i(p.u("u_double_sided"), m.cull_mode() == StandardMaterial::CullMode::Disabled);
    switch (m.cull_mode()) {
      case StandardMaterial::CullMode::Back:
        gl->glEnable(GL_CULL_FACE);
        gl->glCullFace(GL_BACK);
        break;
      case StandardMaterial::CullMode::Front:
        gl->glEnable(GL_CULL_FACE);
        gl->glCullFace(GL_FRONT);
        break;
      case StandardMaterial::CullMode::Disabled: gl->glDisable(GL_CULL_FACE); break;
    }
    if (m.is_transparent()) gl->glEnable(GL_BLEND);
    else gl->glDisable(GL_BLEND);
    if (m.no_depth_test()) gl->glDisable(GL_DEPTH_TEST);
    else gl->glEnable(GL_DEPTH_TEST);
    const bool write = m.depth_draw_mode() == StandardMaterial::DepthDrawMode::Always ||
                       (m.depth_draw_mode() == StandardMaterial::DepthDrawMode::OpaqueOnly && !m.is_transparent());
    gl->glDepthMask(write && !m.no_depth_test() ? GL_TRUE : GL_FALSE);
    (void)sorted_pass;
  }

  void set_frame_uniforms() {
    const MeshProg& p = main_prog;
    gl->glUseProgram(p.id);
    gl->glUniformMatrix4fv(p.u("u_view_proj"), 1, GL_FALSE, glm::value_ptr(view_proj));
    gl->glUniformMatrix4fv(p.u("u_view"), 1, GL_FALSE, glm::value_ptr(view));
    gl->glUniform1f(p.u("u_normal_offset"), 0.0f);
    gl->glUniform3fv(p.u("u_cam_pos"), 1, glm::value_ptr(cam_pos));
    gl->glUniform3fv(p.u("u_ambient"), 1, glm::value_ptr(ambient));
    set_common_uniforms(p.id);
    gl->glUniform1i(p.u("u_dir_count"), dir_count);
    if (dir_count > 0) {
      gl->glUniform3fv(p.u("u_dir_dir"), dir_count, glm::value_ptr(dir_dir[0]));
      gl->glUniform3fv(p.u("u_dir_color"), dir_count, glm::value_ptr(dir_color[0]));
      gl->glUniform1fv(p.u("u_dir_spec"), dir_count, dir_spec);
    }
    gl->glUniform1i(p.u("u_shadow_on"), shadow_on);
    gl->glUniform1i(p.u("u_albedo_tex"), 0);
    gl->glUniform1i(p.u("u_shadow_map"), 1);
    gl->glUniform1i(p.u("u_light_data"), 2);
    gl->glUniform1i(p.u("u_tile_data"), 3);
    gl->glUniform1i(p.u("u_light_index"), 4);
    if (shadow_on) {
      gl->glUniformMatrix4fv(p.u("u_shadow_mat"), cascades, GL_FALSE, glm::value_ptr(shadow_mat[0]));
      gl->glUniform4fv(p.u("u_shadow_rect"), cascades, glm::value_ptr(shadow_rect[0]));
      gl->glUniform4f(p.u("u_splits"), splits[0], splits[1], splits[2], splits[3]);
      gl->glUniform1i(p.u("u_cascades"), cascades);
      gl->glUniform1f(p.u("u_shadow_opacity"), shadow_opacity);
      gl->glUniform1f(p.u("u_shadow_blur"), shadow_blur);
      gl->glUniform1fv(p.u("u_shadow_bias"), cascades, shadow_bias);
      gl->glUniform1fv(p.u("u_shadow_normal"), cascades, shadow_normal);
      gl->glUniform1f(p.u("u_shadow_max"), shadow_max);
      gl->glUniform2f(p.u("u_shadow_texel"), 1.0f / SHADOW_SIZE, 1.0f / SHADOW_SIZE);
    }
    gl->glUniform1i(p.u("u_tile_size"), TILE);
    gl->glUniform1i(p.u("u_tiles_x"), tiles_x);
    gl->glUniform1i(p.u("u_tiles_y"), tiles_y);
    gl->glUniform1i(p.u("u_index_width"), INDEX_WIDTH);
    gl->glActiveTexture(GL_TEXTURE1);
    gl->glBindTexture(GL_TEXTURE_2D, shadow_tex);
    gl->glActiveTexture(GL_TEXTURE2);
    gl->glBindTexture(GL_TEXTURE_2D, light_tex);
    gl->glActiveTexture(GL_TEXTURE3);
    gl->glBindTexture(GL_TEXTURE_2D, tile_tex);
    gl->glActiveTexture(GL_TEXTURE4);
    gl->glBindTexture(GL_TEXTURE_2D, index_tex);
    gl->glActiveTexture(GL_TEXTURE0);
  }

  void set_common_uniforms(GLuint prog) {
    auto u = [&](const char* n) { return gl->glGetUniformLocation(prog, n); };
    gl->glUniform1i(u("u_tonemap"), tonemap);
    gl->glUniform1f(u("u_exposure"), exposure);
    gl->glUniform1f(u("u_white"), white);
    gl->glUniform1i(u("u_fog_on"), fog_on);
    gl->glUniform1i(u("u_fog_mode"), fog_mode);
    gl->glUniform3fv(u("u_fog_color"), 1, glm::value_ptr(fog_color));
    gl->glUniform1f(u("u_fog_density"), fog_density);
    gl->glUniform1f(u("u_fog_begin"), fog_begin);
    gl->glUniform1f(u("u_fog_end"), fog_end);
  }

  void draw_shadows() {
    if (!shadow_on) return;
    gl->glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    gl->glViewport(0, 0, SHADOW_SIZE, SHADOW_SIZE);
    gl->glDepthMask(GL_TRUE);
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDepthFunc(GL_LESS);
    gl->glClear(GL_DEPTH_BUFFER_BIT);
    gl->glDisable(GL_CULL_FACE);
    gl->glDisable(GL_BLEND);
    gl->glUseProgram(shadow_prog.id);
    gl->glUniform1f(shadow_prog.u("u_normal_offset"), 0.0f);
    gl->glUniformMatrix4fv(shadow_prog.u("u_view"), 1, GL_FALSE, glm::value_ptr(view));
    gl->glEnable(GL_POLYGON_OFFSET_FILL);
    gl->glPolygonOffset(1.5f, 2.0f);
    const int tile = SHADOW_SIZE / 2;
    for (int c = 0; c < cascades; ++c) {
      gl->glViewport((c % 2) * tile, (c / 2) * tile, tile, tile);
      gl->glUniformMatrix4fv(shadow_prog.u("u_view_proj"), 1, GL_FALSE, glm::value_ptr(shadow_mat[c]));
      for (int bi : opaque_order) {
        Batch& b = batches[size_t(bi)];
        const InstanceList& l = b.lists[1 + c];
        if (l.count == 0) continue;
        const GpuSurface* s = gpu_surface(b.mesh, b.surface);
        if (!s || s->mode != GL_TRIANGLES) continue;
        gl->glBindVertexArray(s->vao);
        bind_instances(l.vbo, 0);
        draw_surface(*s, l.count);
      }
    }
    gl->glDisable(GL_POLYGON_OFFSET_FILL);
  }

  SkyProg* sky_program() {
    if (!sky_mat) return nullptr;
    if (sky_mat->kind() == Material::Kind::ProceduralSky) return procedural_sky.id ? &procedural_sky : nullptr;
    if (sky_mat->kind() != Material::Kind::Shader) return nullptr;
    auto* sm = static_cast<ShaderMaterial*>(sky_mat.get());
    SkyProg& p = sky_progs[sm->id()];
    if (p.code_rev != sm->code_revision()) {
      if (p.id) gl->glDeleteProgram(p.id);
      p = SkyProg();
      p.code_rev = sm->code_revision();
      const QByteArray fs = QByteArray(gl_shaders::COMMON) + gl_shaders::SKY_FRAG_HEAD + sm->code().toUtf8() + gl_shaders::SKY_FRAG_MAIN;
      p.id = compile(gl_shaders::SKY_VERT, fs, "sky");
      p.failed = p.id == 0;
    }
    return p.failed ? nullptr : &p;
  }

  // Sets a uniform from a parameter value, converted to the uniform's own type.
  void set_param(SkyProg& p, const QString& name, const QVariant& v) {
    if (p.types.isEmpty()) {
      GLint n = 0;
      gl->glGetProgramiv(p.id, GL_ACTIVE_UNIFORMS, &n);
      for (GLint i = 0; i < n; ++i) {
        char nm[256];
        GLsizei len = 0;
        GLint size = 0;
        GLenum type = 0;
        gl->glGetActiveUniform(p.id, GLuint(i), sizeof(nm), &len, &size, &type, nm);
        p.types.insert(QString::fromLatin1(nm, len), type);
      }
      if (p.types.isEmpty()) p.types.insert(QString(), 0);
    }
    const GLenum type = p.types.value(name, 0);
    if (!type) return;
    const GLint l = p.u(gl, name);
    if (l < 0) return;
    float f[4] = {0, 0, 0, 1};
    const int t = v.typeId();
    if (t == qMetaTypeId<glm::vec3>()) {
      const vec3 x = v.value<glm::vec3>();
      f[0] = x.x, f[1] = x.y, f[2] = x.z;
    } else if (t == qMetaTypeId<Color>()) {
      const Color c = v.value<Color>();
      f[0] = c.r, f[1] = c.g, f[2] = c.b, f[3] = c.a;
    } else if (t == QMetaType::QColor) {
      const QColor c = v.value<QColor>();
      f[0] = float(c.redF()), f[1] = float(c.greenF()), f[2] = float(c.blueF()), f[3] = float(c.alphaF());
    } else if (t == QMetaType::QVariantList) {
      const QVariantList lst = v.toList();
      for (int i = 0; i < lst.size() && i < 4; ++i) f[i] = float(lst[i].toDouble());
    } else if (t == QMetaType::Bool) {
      f[0] = v.toBool() ? 1.0f : 0.0f;
    } else {
      bool okd = false;
      f[0] = float(v.toDouble(&okd));
      if (!okd) return;
    }
    switch (type) {
      case GL_BOOL:
      case GL_INT: gl->glUniform1i(l, int(std::lround(f[0]))); break;
      case GL_FLOAT: gl->glUniform1f(l, f[0]); break;
      case GL_FLOAT_VEC2: gl->glUniform2f(l, f[0], f[1]); break;
      case GL_FLOAT_VEC3: gl->glUniform3f(l, f[0], f[1], f[2]); break;
      case GL_FLOAT_VEC4: gl->glUniform4f(l, f[0], f[1], f[2], f[3]); break;
      default: break;
    }
  }

  void draw_sky() {
    SkyProg* p = sky_program();
    if (!p) return;
    gl->glUseProgram(p->id);
    const mat4 inv = glm::inverse(view_proj);
    gl->glUniformMatrix4fv(p->u(gl, QStringLiteral("u_inv_view_proj")), 1, GL_FALSE, glm::value_ptr(inv));
    gl->glUniform3fv(p->u(gl, QStringLiteral("u_cam_pos")), 1, glm::value_ptr(cam_pos));
    gl->glUniform1f(p->u(gl, QStringLiteral("u_fog_sky")), fog_sky);
    gl->glUniform1f(p->u(gl, QStringLiteral("TIME")), float(clock.elapsed() / 1000.0));
    set_common_uniforms(p->id);
    if (sky_mat->kind() == Material::Kind::Shader) {
      const QVariantMap& params = static_cast<ShaderMaterial*>(sky_mat.get())->shader_parameters();
      for (auto it = params.begin(); it != params.end(); ++it) set_param(*p, it.key(), it.value());
    } else {
      const auto* m = static_cast<ProceduralSkyMaterial*>(sky_mat.get());
      auto c3 = [&](const char* n, const Color& c) { gl->glUniform3f(p->u(gl, QString::fromLatin1(n)), c.r, c.g, c.b); };
      c3("sky_top_color", m->sky_top_color());
      c3("sky_horizon_color", m->sky_horizon_color());
      c3("ground_bottom_color", m->ground_bottom_color());
      c3("ground_horizon_color", m->ground_horizon_color());
      gl->glUniform1f(p->u(gl, QStringLiteral("sky_curve")), m->sky_curve());
      gl->glUniform1f(p->u(gl, QStringLiteral("ground_curve")), m->ground_curve());
      gl->glUniform1f(p->u(gl, QStringLiteral("sun_angle_max")), m->sun_angle_max());
      gl->glUniform1f(p->u(gl, QStringLiteral("sun_curve")), m->sun_curve());
      gl->glUniform1f(p->u(gl, QStringLiteral("sun_on")), sun_present ? 1.0f : 0.0f);
      gl->glUniform3fv(p->u(gl, QStringLiteral("sun_dir")), 1, glm::value_ptr(sun_sky_dir));
      gl->glUniform3fv(p->u(gl, QStringLiteral("sun_color")), 1, glm::value_ptr(sun_sky_color));
    }
    gl->glDisable(GL_CULL_FACE);
    gl->glDisable(GL_BLEND);
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDepthFunc(GL_LEQUAL);
    gl->glDepthMask(GL_FALSE);
    gl->glBindVertexArray(empty_vao);
    gl->glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.draw_calls;
    gl->glDepthFunc(GL_LESS);
  }

  void draw(GLuint fbo) {
    if (!ok) return;
    gl->glFrontFace(GL_CW);
    if (have_camera) draw_shadows();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl->glViewport(0, 0, width, height);
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl->glClearColor(clear_color.r, clear_color.g, clear_color.b, 1.0f);
    gl->glDepthMask(GL_TRUE);
    gl->glClearDepthf(1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!have_camera) return;
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDepthFunc(GL_LESS);
    // Straight alpha; the frame keeps alpha 1 so compositing over the window stays opaque.
    gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);

    set_frame_uniforms();
    for (int bi : opaque_order) {
      Batch& b = batches[size_t(bi)];
      if (b.lists[0].count == 0) continue;
      const GpuSurface* s = gpu_surface(b.mesh, b.surface);
      if (!s) continue;
      const auto* sm = dynamic_cast<const StandardMaterial*>(b.mat.get());
      apply_material(sm ? *sm : default_material(), false);
      gl->glBindVertexArray(s->vao);
      bind_instances(b.lists[0].vbo, 0);
      draw_surface(*s, b.lists[0].count);
    }
    draw_sky();
    if (!sorted.empty()) {
      set_frame_uniforms();
      const GpuSurface* quad = gpu_surface(label_quad, 0);
      size_t i = 0;
      while (i < sorted.size()) {
        const Sorted& s = sorted[i];
        size_t j = i + 1;
        if (s.batch >= 0) {
          while (j < sorted.size() && sorted[j].batch == s.batch) ++j;
          Batch& b = batches[size_t(s.batch)];
          const GpuSurface* gs = gpu_surface(b.mesh, b.surface);
          if (gs) {
            const auto* sm = dynamic_cast<const StandardMaterial*>(b.mat.get());
            apply_material(sm ? *sm : default_material(), true);
            gl->glBindVertexArray(gs->vao);
            bind_instances(sorted_list.vbo, int(i));
            draw_surface(*gs, int(j - i));
          }
        } else {
          const LabelDraw& ld = label_draws[size_t(s.pos)];
          const MeshProg& p = main_prog;
          gl->glUniform1i(p.u("u_unshaded"), !ld.shaded);
          gl->glUniform1f(p.u("u_roughness"), 1.0f);
          gl->glUniform1f(p.u("u_metallic"), 0.0f);
          gl->glUniform1f(p.u("u_specular"), 0.0f);
          gl->glUniform1i(p.u("u_spec_on"), 0);
          gl->glUniform3f(p.u("u_emission"), 0, 0, 0);
          gl->glActiveTexture(GL_TEXTURE0);
          gl->glBindTexture(GL_TEXTURE_2D, ld.tex);
          gl->glUniform1i(p.u("u_use_tex"), 1);
          gl->glUniform1i(p.u("u_triplanar"), 0);
          gl->glUniform3f(p.u("u_uv_offset"), 0, 0, 0);
          gl->glUniform1i(p.u("u_vertex_color"), 0);
          gl->glUniform1f(p.u("u_alpha_scale"), 1.0f);
          gl->glUniform1i(p.u("u_double_sided"), ld.double_sided);
          if (ld.double_sided) gl->glDisable(GL_CULL_FACE);
          else {
            gl->glEnable(GL_CULL_FACE);
            gl->glCullFace(GL_BACK);
          }
          gl->glEnable(GL_BLEND);
          if (s.overlay) gl->glDisable(GL_DEPTH_TEST);
          else gl->glEnable(GL_DEPTH_TEST);
          gl->glDepthMask(GL_FALSE);
          gl->glBindVertexArray(quad->vao);
          bind_instances(sorted_list.vbo, int(i));
          draw_surface(*quad, 1);
        }
        i = j;
      }
    }
    gl->glBindVertexArray(0);
    gl->glDisable(GL_BLEND);
    gl->glDisable(GL_CULL_FACE);
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDepthMask(GL_TRUE);
    gl->glFrontFace(GL_CCW);
    gl->glUseProgram(0);
  }
};

GLRenderer::GLRenderer() : d(std::make_unique<Impl>()) {}

GLRenderer::~GLRenderer() = default;

bool GLRenderer::initialize(QOpenGLExtraFunctions* gl) {
  if (d->ok) return true;
  d->ok = d->init(gl);
  if (!d->ok) print_error(QStringLiteral("Renderer: the OpenGL 3.3 shaders cannot run here; nothing will be drawn"));
  return d->ok;
}

bool GLRenderer::is_initialized() const { return d->ok; }

void GLRenderer::release() { d->release_all(); }

void GLRenderer::prepare(RenderScene* scene, Camera3D* camera, int width, int height) {
  d->prepare(scene, camera, width, height);
}

void GLRenderer::draw(unsigned fbo) { d->draw(fbo); }

const GLRenderer::Stats& GLRenderer::stats() const { return d->stats; }

QString GLRenderer::adapter_name() const { return d->adapter; }

double GLRenderer::time() const { return d->clock.isValid() ? d->clock.elapsed() / 1000.0 : 0.0; }

}  // namespace engine
