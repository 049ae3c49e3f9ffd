/*
 * Builds immutable meshes from surfaces and turns them into a binary format and back. Surfaces
 * from callers and from files pass check_surface before the constructor computes their boxes; the
 * copying methods reuse surfaces of an existing mesh and go straight to the constructor. to_bytes
 * and from_bytes mirror each other field by field, so a change to one needs the same change in the
 * other and a new VERSION. Textures are stored as PNG bytes, and those bytes are also the key
 * under which loaded textures are shared across meshes.
 */
#include "engine/scene/mesh.h"

#include "engine/core/console.h"
#include "engine/core/file_util.h"
#include "engine/scene/standard_material.h"

#include <QDataStream>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <atomic>
#include <cmath>

namespace engine {

namespace {
// Every constructed mesh takes a new id, including the results of translated and with_materials,
// so an id stands for one fixed content.
std::atomic<quint64> g_next_mesh_id{1};

AABB bounds_of(const std::vector<vec3>& pts) {
  if (pts.empty()) return AABB();
  vec3 mn = pts[0], mx = pts[0];
  for (const vec3& p : pts) {
    mn = glm::min(mn, p);
    mx = glm::max(mx, p);
  }
  return AABB::from_min_max(mn, mx);
}

// Returns the reason a surface is unusable, or an empty string. Normals, UVs and colours may each
// be missing, but when present they need one entry per vertex. Later code indexes positions
// without checking, so it relies on the index test here.
QString check_surface(const Mesh::Surface& s) {
  const size_t n = s.positions.size();
  if (!s.normals.empty() && s.normals.size() != n) return QStringLiteral("normal count differs from vertex count");
  if (!s.uvs.empty() && s.uvs.size() != n) return QStringLiteral("UV count differs from vertex count");
  if (!s.colors.empty() && s.colors.size() != n) return QStringLiteral("colour count differs from vertex count");
  for (quint32 i : s.indices) {
    if (i >= n) return QStringLiteral("index out of range");
  }
  const int per = s.primitive == Mesh::Primitive::Triangles ? 3 : 2;
  // Four elements pass as two lines (4 % 2 = 0) but fail as triangles (4 % 3 = 1).
  if (s.element_count() % per != 0) return QStringLiteral("incomplete primitive");
  // One NaN or infinite coordinate would spoil the bounding box of the whole mesh.
  for (const vec3& p : s.positions) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return QStringLiteral("non-finite position");
  }
  return QString();
}
}  // namespace

Mesh::Mesh(std::vector<Surface> surfaces) : _surfaces(std::move(surfaces)), _id(g_next_mesh_id++) {
  bool first = true;
  for (Surface& s : _surfaces) {
    s.aabb = bounds_of(s.positions);
    // A surface without vertices has only a default box, which must not stretch the mesh's box.
    // The flag makes the first real box replace the initial one instead of merging with it.
    if (s.positions.empty()) continue;
    _aabb = first ? s.aabb : _aabb.merge(s.aabb);
    first = false;
  }
}

// Drops bad surfaces with a warning and keeps the rest, so later surfaces move down: if surface 1
// of 0, 1, 2 is dropped, the old 2 becomes 1. Material lists given by index must follow the new
// numbering. The result is never null, though it may have no surfaces.
std::shared_ptr<const Mesh> Mesh::create(std::vector<Surface> surfaces) {
  std::vector<Surface> ok;
  ok.reserve(surfaces.size());
  for (Surface& s : surfaces) {
    const QString err = check_surface(s);
    if (!err.isEmpty()) {
      print_warning(QStringLiteral("Mesh: surface dropped: %1").arg(err));
      continue;
    }
    ok.push_back(std::move(s));
  }
  return std::make_shared<const Mesh>(std::move(ok));
}

std::shared_ptr<const Mesh> Mesh::empty() { return std::make_shared<const Mesh>(std::vector<Surface>{}); }

MaterialPtr Mesh::surface_material(int i) const {
  // Null means either an index out of range or a surface without a material.
  if (i < 0 || i >= surface_count()) return nullptr;
  return _surfaces[size_t(i)].material;
}

// Each run of three points is one triangle, with indices resolved and shared vertices repeated.
// Line surfaces are left out.
std::vector<vec3> Mesh::triangle_soup() const {
  std::vector<vec3> out;
  for (const Surface& s : _surfaces) {
    if (s.primitive != Primitive::Triangles) continue;
    const int n = s.element_count();
    for (int i = 0; i < n; ++i) out.push_back(s.positions[s.index(i)]);
  }
  return out;
}

// The constructor computes the boxes again from the moved points, so no stale bounds are carried
// over.
std::shared_ptr<const Mesh> Mesh::translated(const vec3& offset) const {
  std::vector<Surface> copy = _surfaces;
  for (Surface& s : copy) {
    for (vec3& p : s.positions) p += offset;
  }
  return std::make_shared<const Mesh>(std::move(copy));
}

std::shared_ptr<const Mesh> Mesh::with_materials(const std::vector<MaterialPtr>& materials) const {
  std::vector<Surface> copy = _surfaces;
  for (size_t i = 0; i < copy.size() && i < materials.size(); ++i) {
    // A null entry keeps the surface's own material, as does a list shorter than the surfaces;
    // surplus entries are ignored.
    if (materials[i]) copy[i].material = materials[i];
  }
  return std::make_shared<const Mesh>(std::move(copy));
}

// --- file format ------------------------------------------------------------

namespace {
constexpr quint32 MAGIC = 0x5A564D48;  // "ZVMH"
constexpr quint32 VERSION = 1;
constexpr quint32 MAX_SURFACES = 4096;
constexpr quint32 MAX_ELEMENTS = 64u * 1024u * 1024u;

// Surfaces often share one texture: it is encoded and decoded once per mesh.
using PngByTexture = QHash<const Texture*, QByteArray>;
using TextureByPng = QHash<QByteArray, TexturePtr>;

// Mesh files of one process carry the same few look textures over and over:
// each picture is decoded once and its texture shared while anything holds
// it. A texture whose image changed since no longer stands for its picture.
struct SharedTexture {
  std::weak_ptr<Texture> texture;
  quint64 revision = 0;
};

QHash<QByteArray, SharedTexture>& shared_textures() {
  static QHash<QByteArray, SharedTexture> textures;
  return textures;
}

void remember_texture(const QByteArray& png, const TexturePtr& tex) {
  auto& all = shared_textures();
  // Expired entries are swept only once the table has grown past 256. Live ones stay, so this is a
  // threshold for cleaning and not a hard limit.
  if (all.size() > 256) {
    for (auto it = all.begin(); it != all.end();) it = it->texture.expired() ? all.erase(it) : std::next(it);
  }
  all.insert(png, SharedTexture{tex, tex->revision()});
}

TexturePtr shared_texture(const QByteArray& png) {
  auto found = shared_textures().constFind(png);
  if (found != shared_textures().constEnd()) {
    TexturePtr known = found->texture.lock();
    // The lock keeps the texture alive while its revision is compared. An expired or altered
    // texture falls through to a new decode, whose entry then replaces the old one.
    if (known && known->revision() == found->revision) return known;
  }
  auto img = Image::load_from_data(png);
  if (!img) return nullptr;
  img->generate_mipmaps();
  TexturePtr tex = Texture::from_image(*img);
  remember_texture(png, tex);
  return tex;
}

void write_material(QDataStream& out, const MaterialPtr& mat, PngByTexture& pngs) {
  auto sm = std::dynamic_pointer_cast<StandardMaterial>(mat);
  // A missing material and one that is not a StandardMaterial are both written as a lone 0 byte,
  // and both read back as null.
  out << quint8(sm ? 1 : 0);
  if (!sm) return;
  const Color& a = sm->albedo_color();
  out << a.r << a.g << a.b << a.a;
  out << qint32(sm->transparency()) << qint32(sm->cull_mode()) << qint32(sm->shading_mode())
      << qint32(sm->specular_mode()) << qint32(sm->depth_draw_mode()) << sm->no_depth_test()
      << sm->vertex_color_use_as_albedo();
  out << sm->roughness() << sm->metallic() << sm->specular();
  const Color& e = sm->emission();
  out << sm->emission_enabled() << e.r << e.g << e.b << e.a << sm->emission_energy();
  out << sm->uv1_triplanar() << sm->uv1_world_triplanar() << sm->uv1_triplanar_sharpness();
  for (int i = 0; i < 3; ++i) out << sm->uv1_scale()[i];
  for (int i = 0; i < 3; ++i) out << sm->uv1_offset()[i];
  out << qint32(sm->texture_filter()) << qint32(sm->render_priority());
  out << sm->meta();
  const TexturePtr& t = sm->albedo_texture();
  if (!t) {
    // An empty array stands for no texture, so the field is present in every standard material.
    out << QByteArray();
    return;
  }
  auto it = pngs.constFind(t.get());
  // Looked up by pointer, so ten surfaces sharing a texture cost one PNG encoding, though the
  // bytes are still written for each surface.
  if (it == pngs.constEnd()) {
    it = pngs.insert(t.get(), t->image().to_png());
    // What a load would make of the picture: the same image with its mipmaps.
    if (t->has_mipmaps()) remember_texture(*it, t);
  }
  out << *it;
}

MaterialPtr read_material(QDataStream& in, TextureByPng& textures) {
  quint8 kind = 0;
  in >> kind;
  // Null with the stream still Ok means no material was stored; null after a failed read is told
  // apart by the caller through the stream status.
  if (kind != 1) return nullptr;
  auto sm = StandardMaterial::create();
  Color a, e;
  qint32 tr, cull, shade, spec_mode, depth, filter, prio;
  bool ndt, vc, em, tri, wtri;
  float rough, metal, specular, energy, sharp;
  vec3 scale, offset;
  QVariantMap meta;
  QByteArray png;
  in >> a.r >> a.g >> a.b >> a.a;
  in >> tr >> cull >> shade >> spec_mode >> depth >> ndt >> vc;
  in >> rough >> metal >> specular;
  in >> em >> e.r >> e.g >> e.b >> e.a >> energy;
  in >> tri >> wtri >> sharp;
  for (int i = 0; i < 3; ++i) in >> scale[i];
  for (int i = 0; i < 3; ++i) in >> offset[i];
  in >> filter >> prio;
  in >> meta;
  in >> png;
  if (in.status() != QDataStream::Ok) return nullptr;
  // Enum values outside the known range become 0 instead of an invalid enumerator: a cull mode of
  // 7 with 3 choices is read as 0.
  auto en = [](qint32 v, int count) { return v >= 0 && v < count ? v : 0; };
  sm->set_albedo_color(a);
  sm->set_transparency(StandardMaterial::Transparency(en(tr, 2)));
  sm->set_cull_mode(StandardMaterial::CullMode(en(cull, 3)));
  sm->set_shading_mode(StandardMaterial::ShadingMode(en(shade, 2)));
  sm->set_specular_mode(StandardMaterial::SpecularMode(en(spec_mode, 2)));
  sm->set_depth_draw_mode(StandardMaterial::DepthDrawMode(en(depth, 3)));
  sm->set_no_depth_test(ndt);
  sm->set_vertex_color_use_as_albedo(vc);
  sm->set_roughness(rough);
  sm->set_metallic(metal);
  sm->set_specular(specular);
  sm->set_emission_enabled(em);
  sm->set_emission(e);
  sm->set_emission_energy(energy);
  sm->set_uv1_triplanar(tri);
  sm->set_uv1_world_triplanar(wtri);
  sm->set_uv1_triplanar_sharpness(sharp);
  sm->set_uv1_scale(scale);
  sm->set_uv1_offset(offset);
  sm->set_texture_filter(StandardMaterial::TextureFilter(en(filter, 6)));
  sm->set_render_priority(prio);
  for (auto it = meta.begin(); it != meta.end(); ++it) sm->set_meta(it.key(), it.value());
  // A picture that cannot be decoded leaves the material untextured but does not fail the load.
  if (!png.isEmpty()) {
    auto known = textures.constFind(png);
    if (known != textures.constEnd()) {
      sm->set_albedo_texture(*known);
    } else if (TexturePtr tex = shared_texture(png)) {
      textures.insert(png, tex);
      sm->set_albedo_texture(tex);
    }
  }
  return sm;
}

// Elements are written as raw memory after their count, so changing the layout of T changes the
// file format.
template <class T> void write_array(QDataStream& out, const std::vector<T>& v) {
  out << quint32(v.size());
  out.writeRawData(reinterpret_cast<const char*>(v.data()), int(v.size() * sizeof(T)));
}

template <class T> bool read_array(QDataStream& in, std::vector<T>& v) {
  quint32 n = 0;
  in >> n;
  // The count is checked before memory is allocated for it. At the limit, 67,108,864 positions of
  // 12 bytes make 805,306,368 bytes, which still fits the int passed below.
  if (in.status() != QDataStream::Ok || n > MAX_ELEMENTS) return false;
  v.resize(n);
  const qint64 bytes = qint64(n) * qint64(sizeof(T));
  return in.readRawData(reinterpret_cast<char*>(v.data()), int(bytes)) == bytes;
}
}  // namespace

QByteArray Mesh::to_bytes() const {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  // The stream version, precision and byte order must equal those in from_bytes, or the fields
  // after them are misread.
  out.setVersion(QDataStream::Qt_6_4);
  out.setFloatingPointPrecision(QDataStream::SinglePrecision);
  out.setByteOrder(QDataStream::LittleEndian);
  out << MAGIC << VERSION << quint32(_surfaces.size());
  PngByTexture pngs;
  for (const Surface& s : _surfaces) {
    out << quint8(s.primitive == Primitive::Lines ? 1 : 0);
    write_array(out, s.positions);
    write_array(out, s.normals);
    write_array(out, s.uvs);
    write_array(out, s.colors);
    write_array(out, s.indices);
    write_material(out, s.material, pngs);
  }
  return bytes;
}

// Unlike create, one bad surface rejects the whole mesh. Failure returns null and puts the reason
// in error when that is given.
std::shared_ptr<const Mesh> Mesh::from_bytes(const QByteArray& bytes, QString* error) {
  QDataStream in(bytes);
  in.setVersion(QDataStream::Qt_6_4);
  in.setFloatingPointPrecision(QDataStream::SinglePrecision);
  in.setByteOrder(QDataStream::LittleEndian);
  quint32 magic = 0, version = 0, count = 0;
  in >> magic >> version >> count;
  auto fail = [&](const QString& why) -> std::shared_ptr<const Mesh> {
    if (error) *error = why;
    return nullptr;
  };
  if (in.status() != QDataStream::Ok || magic != MAGIC) return fail(QStringLiteral("not a mesh file"));
  if (version != VERSION) return fail(QStringLiteral("unsupported mesh version %1").arg(version));
  if (count > MAX_SURFACES) return fail(QStringLiteral("too many surfaces"));
  std::vector<Surface> surfaces;
  TextureByPng textures;
  for (quint32 i = 0; i < count; ++i) {
    Surface s;
    quint8 prim = 0;
    in >> prim;
    s.primitive = prim == 1 ? Primitive::Lines : Primitive::Triangles;
    if (!read_array(in, s.positions) || !read_array(in, s.normals) || !read_array(in, s.uvs) ||
        !read_array(in, s.colors) || !read_array(in, s.indices))
      return fail(QStringLiteral("truncated surface %1").arg(i));
    s.material = read_material(in, textures);
    // Checked right after read_material, whose null result alone could also mean a surface without
    // a material.
    if (in.status() != QDataStream::Ok) return fail(QStringLiteral("truncated material of surface %1").arg(i));
    const QString err = check_surface(s);
    if (!err.isEmpty()) return fail(QStringLiteral("surface %1: %2").arg(i).arg(err));
    surfaces.push_back(std::move(s));
  }
  return std::make_shared<const Mesh>(std::move(surfaces));
}

bool Mesh::save(const QString& path) const {
  if (!write_file_atomic(path, to_bytes())) {
    print_warning(QStringLiteral("Mesh: cannot write %1").arg(path));
    return false;
  }
  return true;
}

std::shared_ptr<const Mesh> Mesh::load(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    print_warning(QStringLiteral("Mesh: cannot open %1").arg(path));
    return nullptr;
  }
  QString err;
  // Read in place where the file can be mapped: large meshes skip a copy.
  const qint64 size = f.size();
  // An empty file is not mapped; it goes through readAll and fails as not being a mesh file. A
  // failed mapping takes the same route.
  uchar* mapped = size > 0 ? f.map(0, size) : nullptr;
  auto m = mapped ? from_bytes(QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), size), &err)
                  : from_bytes(f.readAll(), &err);
  // The byte array only points into the mapping, so unmapping has to wait until from_bytes has
  // copied out what the mesh keeps.
  if (mapped) f.unmap(mapped);
  if (!m) print_warning(QStringLiteral("Mesh: cannot read %1: %2").arg(path, err));
  return m;
}

}  // namespace engine
