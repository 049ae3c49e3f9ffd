/*
 * Fills in a block's material in place from a material name. Materials::apply is the entry: bricks
 * are baked per tint into a texture of their own, other textured names share one texture per file,
 * and surface values come from a table. Textures, source images and baked bricks sit in
 * function-local static tables that last for the whole run. The projection depends on the block
 * size, so a resized block needs refresh_uv_scale, which reads back the tile factor that
 * set_projection left on the material.
 */
#include "world/materials.h"

#include "engine/core/resources.h"
#include "engine/scene/environment.h"
#include "engine/scene/image.h"
#include "engine/scene/texture.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <optional>

using engine::Color;
using engine::StandardMaterial;
using engine::vec3;

const QStringList Materials::LIST = {
    QStringLiteral("Plastic"), QStringLiteral("Smooth"),  QStringLiteral("Concrete"),  QStringLiteral("Bricks"),
    QStringLiteral("Wood"),    QStringLiteral("Grass"),   QStringLiteral("Wool"),      QStringLiteral("Granite"),
    QStringLiteral("Dried Mud"), QStringLiteral("Platform Edge Line"), QStringLiteral("Glass"), QStringLiteral("Neon"),
};

// Smooth, Glass and Neon have no entry, so apply leaves their texture and projection as they are
// and goes on to the surface values.
const QMap<QString, QString> Materials::TEXTURE_FILES = {
    {QStringLiteral("Plastic"), QStringLiteral("textures/plastic.png")},
    {QStringLiteral("Concrete"), QStringLiteral("textures/concrete.png")},
    {QStringLiteral("Bricks"), QStringLiteral("textures/bricks.png")},
    {QStringLiteral("Wood"), QStringLiteral("textures/wood.png")},
    {QStringLiteral("Grass"), QStringLiteral("textures/grass.png")},
    {QStringLiteral("Wool"), QStringLiteral("textures/wool.png")},
    {QStringLiteral("Granite"), QStringLiteral("textures/granite.png")},
    {QStringLiteral("Dried Mud"), QStringLiteral("textures/dried mud.png")},
    {QStringLiteral("Platform Edge Line"), QStringLiteral("textures/platform edge line.png")},
};

const QMap<QString, QString> Materials::MORTAR_FILES = {
    {QStringLiteral("Bricks"), QStringLiteral("textures/bricks_mortar.png")},
};

// With 0.5 a block 4 units wide gets a UV scale of 2 instead of 4, so the picture repeats half as
// often and looks twice as large.
const QMap<QString, double> Materials::TEXTURE_SCALE = {
    {QStringLiteral("Granite"), 0.5},
    {QStringLiteral("Dried Mud"), 0.5},
    {QStringLiteral("Platform Edge Line"), 0.35},
};

namespace {

struct Surface {
  float roughness, metallic, specular;
};

Surface surface_of(const QString& name) {
  // Metal and SmoothPlastic are not in LIST, so is_valid refuses them, yet a material given either
  // name still finds its values here.
  static const QHash<QString, Surface> table = {
      {QStringLiteral("Plastic"), {0.8f, 0.0f, 0.5f}},
      {QStringLiteral("Smooth"), {0.12f, 0.0f, 0.7f}},
      {QStringLiteral("Concrete"), {1.0f, 0.0f, 0.0f}},
      {QStringLiteral("Bricks"), {0.95f, 0.0f, 0.1f}},
      {QStringLiteral("Wood"), {0.9f, 0.0f, 0.2f}},
      {QStringLiteral("Grass"), {1.0f, 0.0f, 0.0f}},
      {QStringLiteral("Wool"), {1.0f, 0.0f, 0.0f}},
      {QStringLiteral("Granite"), {0.82f, 0.0f, 0.18f}},
      {QStringLiteral("Dried Mud"), {1.0f, 0.0f, 0.0f}},
      {QStringLiteral("Platform Edge Line"), {0.72f, 0.0f, 0.28f}},
      {QStringLiteral("Glass"), {0.05f, 0.0f, 1.0f}},
      {QStringLiteral("Neon"), {0.35f, 0.0f, 0.2f}},
      {QStringLiteral("Metal"), {0.35f, 1.0f, 1.0f}},
      {QStringLiteral("SmoothPlastic"), {0.3f, 0.0f, 0.5f}},
  };
  // Unknown names get the same values as Plastic.
  return table.value(name, Surface{0.8f, 0.0f, 0.5f});
}

// Applied at the end of set_surface_params, so higher table values act as 0.3: Glass at 1.0 and
// Plastic at 0.5 end up with equal specular.
constexpr float SPECULAR_CAP = 0.3f;

// Block textures are shared by every material that shows them.
engine::TexturePtr shared_texture(const QString& relative) {
  static QHash<QString, engine::TexturePtr> cache;
  auto it = cache.constFind(relative);
  if (it != cache.constEnd()) return *it;
  // Failures are not cached, so a missing or empty file is tried again on the next call.
  if (!engine::Resources::exists(relative)) return nullptr;
  std::optional<engine::Image> img = engine::Image::load_resource(relative);
  if (!img || img->is_empty()) return nullptr;
  img->generate_mipmaps();
  engine::TexturePtr tex = engine::Texture::from_image(*img);
  cache.insert(relative, tex);
  return tex;
}

// The source images of the bake, read once.
const engine::Image* shared_image(const QString& relative) {
  static QHash<QString, engine::Image> cache;
  auto it = cache.constFind(relative);
  if (it != cache.constEnd()) return &*it;
  if (!engine::Resources::exists(relative)) return nullptr;
  std::optional<engine::Image> img = engine::Image::load_resource(relative);
  if (!img || img->is_empty()) return nullptr;
  // The table keeps ownership of the image; bake_bricks uses the pointer within one call, and
  // baked_bricks copies the picture before changing pixels.
  return &*cache.insert(relative, *img);
}

QHash<QString, engine::TexturePtr>& bricks_cache() {
  static QHash<QString, engine::TexturePtr> c;
  return c;
}

// The baked pixels depend on the tint alone: blocks of one tint and other
// sizes share one texture, each with its own projection.
QHash<QString, engine::TexturePtr>& bricks_by_tint() {
  static QHash<QString, engine::TexturePtr> c;
  return c;
}

// Rounds half up, as lround does for the bake's non-negative channels, without
// a library call per channel.
inline uchar to_byte(float v) { return uchar(std::clamp(int(v * 255.0f + 0.5f), 0, 255)); }

// The brick picture with its bricks in the tint and its joints in mortar.
engine::TexturePtr baked_bricks(const engine::Image& brick, const engine::Image& mask, const Color& tint) {
  // Starts from a copy of the brick picture, so where the mask is smaller the remaining pixels
  // stay untinted. The loop below steps four bytes per pixel in both images, so both must be
  // stored that way.
  engine::Image out = brick;
  const int w = std::min(brick.width(), mask.width());
  const int h = std::min(brick.height(), mask.height());
  const Color& mortar = Materials::BRICK_MORTAR_COLOR;
  const float mr = mortar.r, mg = mortar.g, mb = mortar.b;
  const float tr = tint.r, tg = tint.g, tb = tint.b;
  const uchar alpha = to_byte(tint.a);
  // Every term that depends on one byte alone, worked out once per byte value:
  // the same operations in the same order, so the pixels come out as before.
  struct Joint {
    // keep is the brick's share of the pixel; r, g and b are the mortar colour already multiplied
    // by the mask's share.
    float keep, r, g, b;
  };
  float unit[256];
  Joint joint[256];
  for (int v = 0; v < 256; ++v) {
    unit[v] = v / 255.0f;
    const float jm = v / 255.0f;
    joint[v] = Joint{1.0f - jm, mr * jm, mg * jm, mb * jm};
  }
  for (int y = 0; y < h; ++y) {
    uchar* px = out.bits() + y * out.bytes_per_line();
    const uchar* mk = mask.bits() + y * mask.bytes_per_line();
    for (int x = 0; x < w; ++x, px += 4, mk += 4) {
      const Joint& j = joint[mk[0]];
      // Mask 255 gives keep 0 and pure mortar: red 0.72 becomes 184. Mask 0 leaves the tinted
      // brick: a byte of 128 under a tint of 0.5 becomes 64.
      px[0] = to_byte(unit[px[0]] * tr * j.keep + j.r);
      px[1] = to_byte(unit[px[1]] * tg * j.keep + j.g);
      px[2] = to_byte(unit[px[2]] * tb * j.keep + j.b);
      px[3] = alpha;
    }
  }
  out.generate_mipmaps();
  return engine::Texture::from_image(out);
}

}  // namespace

bool Materials::is_valid(const QString& name) { return LIST.contains(name); }

void Materials::disable_glow(engine::Environment* environment) {
  if (environment) environment->glow_enabled = false;
}

void Materials::set_surface_params(StandardMaterial& m, const QString& name) {
  m.set_specular_mode(StandardMaterial::SpecularMode::SchlickGGX);
  m.set_metallic(0.0f);
  m.set_specular(0.0f);
  const Surface s = surface_of(name);
  m.set_shading_mode(StandardMaterial::ShadingMode::PerPixel);
  m.set_roughness(s.roughness);
  m.set_metallic(s.metallic);
  m.set_specular(s.specular);
  if (name == QLatin1String("Neon")) {
    m.set_emission_enabled(true);
    // The glow takes the albedo colour as it stands now, so that colour must be set before apply
    // is called.
    m.set_emission(m.albedo_color());
    m.set_emission_energy(2.5f);
  }
  if (m.specular() > SPECULAR_CAP) m.set_specular(SPECULAR_CAP);
}

void Materials::set_projection(StandardMaterial& m, const vec3& block_size, double tile) {
  m.set_uv1_triplanar(true);
  // Projecting in the block's own space makes the picture move and turn with the block.
  m.set_uv1_world_triplanar(false);
  m.set_uv1_triplanar_sharpness(4.0f);
  // Negative sizes lose their sign and zero is lifted to 0.001, so the scale stays positive. A
  // block of (4, 1, 2) with tile 0.5 gets the scale (2, 0.5, 1).
  const vec3 size = glm::max(glm::abs(block_size), vec3(0.001f));
  m.set_uv1_scale(size * float(tile));
  m.set_meta(QStringLiteral("zv_texture_scale"), tile);
  m.set_texture_filter(StandardMaterial::TextureFilter::LinearMipmapAnisotropic);
}

// Opaque red on a block of (4, 1, 2) gives "ff0000ff|4.000,1.000,2.000".
QString Materials::bricks_cache_key(const Color& tint, const vec3& s) {
  return QStringLiteral("%1|%2,%3,%4")
      .arg(tint.to_hex(true))
      .arg(double(s.x), 0, 'f', 3)
      .arg(double(s.y), 0, 'f', 3)
      .arg(double(s.z), 0, 'f', 3);
}

int Materials::bricks_cache_size() { return int(bricks_cache().size()); }

bool Materials::bricks_cache_contains(const QString& key) { return bricks_cache().contains(key); }

bool Materials::bake_bricks(StandardMaterial& m, const vec3& block_size) {
  const engine::Image* brick = shared_image(TEXTURE_FILES.value(QStringLiteral("Bricks")));
  const engine::Image* mask = shared_image(MORTAR_FILES.value(QStringLiteral("Bricks")));
  if (!brick || !mask) return false;

  // Must be read before the albedo turns white below. Baking the same material again without
  // setting its colour anew would take white as the tint.
  const Color tint = m.albedo_color();
  const QString key = bricks_cache_key(tint, block_size);
  auto& cache = bricks_cache();
  engine::TexturePtr tex = cache.value(key);
  if (!tex) {
    auto& by_tint = bricks_by_tint();
    const QString tint_key = tint.to_hex(true);
    // A new size of a known tint misses the first table but finds its texture here, which saves a
    // second bake.
    tex = by_tint.value(tint_key);
    if (!tex) {
      tex = baked_bricks(*brick, *mask, tint);
      // Checked before the insert, so the table stays within BRICKS_CACHE_MAX entries; a full one
      // is emptied whole rather than entry by entry.
      if (by_tint.size() >= BRICKS_CACHE_MAX) by_tint.clear();
      by_tint.insert(tint_key, tex);
    }
    if (cache.size() >= BRICKS_CACHE_MAX) cache.clear();
    cache.insert(key, tex);
  }
  m.set_albedo_texture(tex);
  // The tint is in the pixels now; leaving it in the albedo as well would multiply it in twice.
  m.set_albedo_color(Color(1.0f, 1.0f, 1.0f, tint.a));
  m.set_meta(QString::fromLatin1(BAKED_TINT_META), tint.to_hex());
  set_projection(m, block_size, 1.0);
  return true;
}

engine::StandardMaterialPtr Materials::apply(const engine::StandardMaterialPtr& material, const QString& name,
                                             const vec3& block_size, bool plain) {
  if (!material) return material;
  StandardMaterial& m = *material;
  if (plain) {
    set_surface_params(m, name);
    return material;
  }
  const QString path = TEXTURE_FILES.value(name);
  // A copy of a baked material must not keep the old tint.
  m.set_meta(QString::fromLatin1(BAKED_TINT_META), QVariant());
  // If either brick image cannot be loaded the bake changes nothing, and bricks go on to the
  // shared texture path like the other names.
  if (name == QLatin1String("Bricks") && bake_bricks(m, block_size)) return material;
  if (!path.isEmpty()) {
    if (engine::TexturePtr tex = shared_texture(path)) {
      m.set_albedo_texture(tex);
      set_projection(m, block_size, TEXTURE_SCALE.value(name, 1.0));
    }
  }
  set_surface_params(m, name);
  return material;
}

bool Materials::refresh_uv_scale(const engine::MaterialPtr& material, const vec3& block_size) {
  auto m = std::dynamic_pointer_cast<StandardMaterial>(material);
  if (!m || !m->uv1_triplanar() || !m->albedo_texture()) return false;
  const double tile = m->get_meta(QStringLiteral("zv_texture_scale"), 1.0).toDouble();
  // Must match the lower bound and formula of set_projection, or a resize would change the tiling.
  // Baked bricks need no new texture here, because their pixels do not depend on size.
  m->set_uv1_scale(glm::max(glm::abs(block_size), vec3(0.001f)) * float(tile));
  return true;
}
