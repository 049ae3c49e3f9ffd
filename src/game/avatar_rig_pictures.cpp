// Face and shirt pictures. Textures are made once per name for the whole
// process and shared by every rig; missing pictures are not remembered, so a
// later look tries again (a custom cosmetic may have arrived meanwhile).

#include "engine/core/console.h"
#include "engine/core/resources.h"
#include "engine/geometry/primitives.h"
#include "engine/scene/image.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/standard_material.h"
#include "game/avatar_rig.h"

#include <algorithm>
#include <cmath>

using engine::vec3;

namespace {

// Built on first use, so no other static object has to exist before it. Nothing locks it: rigs
// must load their pictures from one thread.
QHash<QString, engine::TexturePtr>& face_cache() {
  static QHash<QString, engine::TexturePtr> cache;
  return cache;
}

QHash<QString, engine::TexturePtr>& shirt_cache() {
  static QHash<QString, engine::TexturePtr> cache;
  return cache;
}

// The prefix alone picks the route: these ids go to the custom service and the rest to the shipped
// folders. A shipped picture must therefore not have a name that begins with it, or it would not
// be looked up in its folder.
bool is_custom(const QString& id) { return id.startsWith(QLatin1String(AvatarRig::CUSTOM_PREFIX)); }

// A shipped picture, without the console line of an unreadable path.
std::optional<engine::Image> shipped_image(const QString& relative) {
  if (!engine::Resources::exists(relative)) return std::nullopt;
  return engine::Image::load_resource(relative);
}

// Light and grey become clear, dark lines black ink as opaque as they are
// dark; coloured details keep their colour.
void to_ink(engine::Image& img) {
  // For an opaque grey pixel of level 96, lum is 0.376 and ink (0.75 - 0.376) / 0.75 = 0.498, so
  // it becomes black with alpha 127. Level 0 stays fully opaque, and from level 191 upwards the
  // pixel comes out clear.
  const double cutoff = AvatarRig::FACE_WHITE_CUTOFF;
  for (int y = 0; y < img.height(); ++y) {
    // Rows are stepped by bytes_per_line, since a row may be padded beyond its pixels. The loop
    // relies on four bytes per pixel in the order red, green, blue, alpha.
    uchar* row = img.bits() + y * img.bytes_per_line();
    for (int x = 0; x < img.width(); ++x) {
      uchar* p = row + x * 4;
      const double r = p[0] / 255.0, g = p[1] / 255.0, b = p[2] / 255.0, a = p[3] / 255.0;
      const double lum = (r + g + b) / 3.0;
      // The plain spread between the strongest and weakest channel, not divided by brightness. The
      // limit of 0.06 lies between 15 and 16 levels of 255: a spread of 15 is still treated as
      // grey, one of 16 keeps its colour and its alpha.
      const double sat = std::max({r, g, b}) - std::min({r, g, b});
      const double ink = std::clamp((cutoff - lum) / cutoff, 0.0, 1.0);
      double alpha = a;
      if (sat <= 0.06) {
        p[0] = p[1] = p[2] = 0;
        alpha = a * ink;
      }
      // The limit is just above 1/255, so a pixel with no more than one step of alpha is wiped
      // whole, coloured ones included.
      if (alpha <= 0.004) {
        p[0] = p[1] = p[2] = p[3] = 0;
      } else {
        p[3] = uchar(std::lround(alpha * 255.0));
      }
    }
  }
}

}  // namespace

// A missing service, a file not there yet and an unreadable or empty image all end as null, which
// the callers do not cache. No ink step runs here, so a custom face keeps its light areas.
engine::TexturePtr AvatarRig::_custom_texture(const QString& id) {
  if (!is_inside_tree() || !_custom_assets) return nullptr;
  const QString path = _custom_assets(id);
  if (path.isEmpty()) return nullptr;
  const std::optional<engine::Image> img = engine::Image::load(path);
  if (!img || img->is_empty()) return nullptr;
  return engine::Texture::from_image(*img);
}

engine::TexturePtr AvatarRig::_face_texture(const QString& name) {
  // The name may come from another player's look: it only ever names a picture.
  if (!is_picture_id(name)) return nullptr;
  // A name that is not in the cache yields a null pointer, which fails the test and falls through
  // to loading.
  if (engine::TexturePtr cached = face_cache().value(name)) return cached;
  engine::TexturePtr tex;
  if (is_custom(name)) {
    tex = _custom_texture(name);
  } else {
    std::optional<engine::Image> img = shipped_image(QString::fromLatin1(FACE_DIR) + name + QString::fromLatin1(FACE_EXT));
    if (!img || img->is_empty()) return nullptr;
    // The ink step works on the image before the texture is made, so the cache holds the finished
    // face and other rigs skip the pixel loop.
    to_ink(*img);
    tex = engine::Texture::from_image(*img);
  }
  if (tex) face_cache().insert(name, tex);
  return tex;
}

// Does not check the id itself, although it becomes part of a path: the caller must have passed it
// through is_picture_id first, as _apply_shirt_picture does. Shirts are shown as drawn, without
// the ink step of the faces.
engine::TexturePtr AvatarRig::_shirt_texture(const QString& id) {
  if (engine::TexturePtr cached = shirt_cache().value(id)) return cached;
  engine::TexturePtr tex;
  if (is_custom(id)) {
    tex = _custom_texture(id);
  } else {
    const std::optional<engine::Image> img = shipped_image(QString::fromLatin1(SHIRT_DIR) + id + QString::fromLatin1(SHIRT_EXT));
    if (img && !img->is_empty()) tex = engine::Texture::from_image(*img);
  }
  if (tex) shirt_cache().insert(id, tex);
  return tex;
}

// Each call makes a new material around the shared texture, so a change to one rig's material
// leaves the others alone.
engine::MaterialPtr AvatarRig::_picture_material(const engine::TexturePtr& texture) {
  auto m = engine::StandardMaterial::create();
  m->set_albedo_texture(texture);
  m->set_transparency(engine::StandardMaterial::Transparency::Alpha);
  m->set_shading_mode(engine::StandardMaterial::ShadingMode::Unshaded);
  m->set_cull_mode(engine::StandardMaterial::CullMode::Back);
  // The picture is tested against depth, so things in front cover it, but as a transparent surface
  // it writes none. Otherwise its clear areas could hide what is drawn behind them later.
  m->set_no_depth_test(false);
  m->set_depth_draw_mode(engine::StandardMaterial::DepthDrawMode::OpaqueOnly);
  m->set_texture_filter(engine::StandardMaterial::TextureFilter::Linear);
  return m;
}

// The name is stored before anything can fail, so face_name() gives the face asked for and not
// necessarily one on show. A failed lookup hides the node instead of leaving the previous face on
// it.
bool AvatarRig::set_face(const QString& name) {
  _face_name = name;
  if (!_face_node) return false;
  const engine::TexturePtr tex = _face_texture(name);
  if (!tex) {
    engine::print_warning(QStringLiteral("AvatarRig: face not found: ") + name);
    _face_node->hide();
    return false;
  }
  _face_node->set_material_override(_picture_material(tex));
  _face_node->show();
  return true;
}

// The old picture goes before the new id is looked at, so an empty, malformed or unknown id leaves
// the shirt plain.
void AvatarRig::_apply_shirt_picture(const QString& worn_shirt) {
  if (_shirt_design_node) {
    if (engine::Node* parent = _shirt_design_node->parent_node()) parent->remove_child(_shirt_design_node);
    _shirt_design_node->queue_free();
    // queue_free deletes later, and the weak pointer turns null only then. Without this line the
    // early returns below would leave shirt_design_node() handing out a node about to die.
    _shirt_design_node = nullptr;
  }
  const QString id = worn_shirt.trimmed();
  if (id.isEmpty() || !is_picture_id(id)) return;
  const engine::TexturePtr tex = _shirt_texture(id);
  if (!tex) {
    engine::print_warning(QStringLiteral("AvatarRig: shirt design not found: ") + id);
    return;
  }
  engine::MeshNode* torso = part(QString::fromLatin1(PART_TORSO));
  if (!torso) return;

  // Fits the picture into 0.34 by 0.46 without distorting it, width first. A square one becomes
  // 0.34 by 0.34; one twice as high as wide would need a height of 0.68, so the height is cut to
  // 0.46 and the width follows as 0.23.
  const double aspect = double(tex->width()) / double(std::max(1, tex->height()));
  double w = SHIRT_WIDTH;
  double h = SHIRT_WIDTH / std::max(aspect, 0.01);
  if (h > SHIRT_MAX_HEIGHT) {
    h = SHIRT_MAX_HEIGHT;
    w = SHIRT_MAX_HEIGHT * aspect;
  }
  const engine::AABB box = torso->get_aabb();
  // The quad lies just outside the front of the torso: a depth of 0.2 puts it at z = 0.102. The
  // gap of SHIRT_OFFSET keeps the two surfaces from flickering through each other. A mesh without
  // depth is taken as 0.15 deep.
  const double depth = box.size.z > 0.0f ? double(box.size.z) : 0.15;
  auto* picture = new engine::MeshNode(QString::fromLatin1(SHIRT_NODE));
  picture->set_mesh(engine::Primitives::quad(engine::vec2(float(w), float(h))));
  picture->set_position(vec3(0.0f, 0.0f, float(depth / 2.0 + SHIRT_OFFSET)));
  picture->set_material_override(_picture_material(tex));
  picture->set_cast_shadow(false);
  torso->add_child(picture);
  _shirt_design_node = picture;
}
