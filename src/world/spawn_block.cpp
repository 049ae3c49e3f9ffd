/*
 * Builds the parts of the spawn pad: a box mesh, a collision box and an icon quad laid on top.
 * attach_decal leads the icon path: it asks make_decal_material for a material, whose texture
 * comes from load_texture, which runs the picture through ink_image and keeps the result in a
 * process-wide cache. From then on the pad's transform signal drives place_decal, so the icon's
 * height follows later scaling.
 */
#include "world/spawn_block.h"

#include "engine/core/console.h"
#include "engine/core/resources.h"
#include "engine/geometry/primitives.h"
#include "engine/scene/image.h"
#include "engine/scene/mesh_node.h"
#include "world/block_fields.h"
#include "world/block_shapes.h"

#include <QHash>
#include <QPointer>
#include <algorithm>

using engine::vec3;

namespace {
QHash<QString, engine::TexturePtr>& tex_cache() {
  static QHash<QString, engine::TexturePtr> c;
  return c;
}

// Keeps the icon DECAL_OFFSET world units above the pad's top face.
void place_decal(engine::MeshNode* pad, engine::MeshNode* decal) {
  // The decal is a child of the pad, so its local height is multiplied by the pad's y scale and
  // the gap must be divided by it: at scale 0.1 the local gap is 0.06, which is 0.006 in the
  // world. The lower bound avoids dividing by zero on a flattened pad.
  const float sy = std::max(std::abs(pad->scale().y), 1e-6f);
  decal->set_position(vec3(0.0f, 0.5f + float(SpawnBlock::DECAL_OFFSET) / sy, 0.0f));
}
}  // namespace

engine::Image SpawnBlock::ink_image(const engine::Image& source) {
  engine::Image out = source;
  const float cutoff = float(WHITE_CUTOFF);
  for (int y = 0; y < out.height(); ++y) {
    // The walk steps four bytes per pixel with alpha last, so the image must be in such a format.
    uchar* px = out.bits() + y * out.bytes_per_line();
    for (int x = 0; x < out.width(); ++x, px += 4) {
      const float lum = (px[0] + px[1] + px[2]) / (3.0f * 255.0f);
      // Ink fades from full at black to none at the cutoff: a grey of 96 has lum 0.376 and ink
      // 0.498, so an opaque pixel ends with alpha 127.
      const float ink = std::clamp((cutoff - lum) / cutoff, 0.0f, 1.0f);
      const float a = px[3] / 255.0f * ink;
      px[0] = px[1] = px[2] = 0;
      px[3] = a <= 0.004f ? 0 : uchar(std::clamp(int(std::lround(a * 255.0f)), 0, 255));
    }
  }
  return out;
}

engine::TexturePtr SpawnBlock::load_texture() {
  auto& cache = tex_cache();
  auto it = cache.constFind(TEXTURE_NAME);
  if (it != cache.constEnd()) return *it;
  std::optional<engine::Image> img;
  if (engine::Resources::exists(TEXTURE_PATH)) img = engine::Image::load_resource(TEXTURE_PATH);
  if (!img || img->is_empty()) {
    engine::print_warning(QStringLiteral("SpawnBlock: texture not found — %1").arg(TEXTURE_PATH));
    return nullptr;
  }
  engine::TexturePtr tex = engine::Texture::from_image(ink_image(*img));
  cache.insert(TEXTURE_NAME, tex);
  return tex;
}

engine::StandardMaterialPtr SpawnBlock::make_decal_material() {
  auto m = engine::StandardMaterial::create();
  m->set_shading_mode(engine::StandardMaterial::ShadingMode::Unshaded);
  m->set_transparency(engine::StandardMaterial::Transparency::Alpha);
  m->set_cull_mode(engine::StandardMaterial::CullMode::Back);
  m->set_no_depth_test(false);
  m->set_depth_draw_mode(engine::StandardMaterial::DepthDrawMode::OpaqueOnly);
  m->set_render_priority(0);
  m->set_texture_filter(engine::StandardMaterial::TextureFilter::Linear);
  m->set_albedo_texture(load_texture());
  return m;
}

engine::MeshNode* SpawnBlock::attach_decal(engine::MeshNode* block) {
  if (!block) return nullptr;
  float side = 1.0f;
  // The shared box of the pad shape is the unit cube; other meshes get a unit quad.
  if (block->mesh() && block->mesh() == BlockShapes::create_mesh(QStringLiteral("SpawnBlock"))) {
    const vec3 s = block->mesh()->aabb().size;
    side = std::min(s.x, s.z);
  }
  auto* decal = new engine::MeshNode(QStringLiteral("Decal"));
  decal->set_mesh(engine::Primitives::quad(engine::vec2(side)));
  decal->set_material_override(make_decal_material());
  decal->set_cast_shadow(false);
  decal->set_rotation(vec3(engine::deg_to_rad(-90.0f), 0.0f, 0.0f));
  block->add_child(decal);
  place_decal(block, decal);
  QPointer<engine::MeshNode> pad(block), icon(decal);
  // With decal as the context object, Qt drops the connection when the icon is destroyed.
  QObject::connect(block, &engine::Node3D::transform_changed, decal, [pad, icon] {
    if (pad && icon) place_decal(pad, icon);
  });
  return decal;
}

engine::MeshNode* SpawnBlock::find_first_spawn(const QList<engine::Node*>& nodes) {
  for (engine::Node* n : nodes) {
    // The cast gives null for null entries and for other node types, so the list may hold both.
    auto* m = qobject_cast<engine::MeshNode*>(n);
    if (m && !m->is_queued_for_deletion() && BlockFields::type(*m) == QLatin1String("SpawnBlock"))
      return m;
  }
  return nullptr;
}

engine::MeshPtr SpawnBlock::make_mesh() { return engine::Primitives::box(vec3(1.0f, float(THICKNESS), 1.0f)); }

// The box has the same size as the one in make_mesh; change both together, or the pad collides
// differently from how it looks.
engine::Shape SpawnBlock::make_collision_shape() {
  engine::Shape s = engine::Shape::box(vec3(1.0f, float(THICKNESS), 1.0f));
  s.set_margin(BlockShapes::COLLISION_MARGIN);
  return s;
}
