// The light gizmo: a line from where the selected Light hangs to the end of
// its reach, and its brightness at the far end, both seen through blocks.

#include "editor_model/game_main.h"
#include "engine/core/variant_util.h"
#include "engine/geometry/primitives.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/standard_material.h"
#include "studio/viewport/editor_transform_bar.h"

#include <cmath>

using engine::vec3;

namespace {

const vec3 FALLBACK_ANCHOR(0.0f, 3.0f, 0.0f);
const vec3 DOWN(0.0f, -1.0f, 0.0f);

// The world model places lights once its component nodes offer it.
template <class Model> vec3 light_anchor(Model* model, const QString& id) {
  // The check runs at compile time and has to sit in a template: a model type without
  // get_light_anchor() drops the call instead of failing to build, and each light then gets
  // FALLBACK_ANCHOR. A null model ends there too.
  if constexpr (requires(Model& m) { { m.get_light_anchor(id) } -> std::convertible_to<vec3>; }) {
    if (model) return model->get_light_anchor(id);
  }
  return FALLBACK_ANCHOR;
}

// Works like light_anchor(): a model type without get_light_facing_dir(), or a null model, gives
// DOWN. The result need not be unit length, since update_light_gizmo() passes it through
// normalized_or().
template <class Model> vec3 light_facing(Model* model, const QString& id) {
  if constexpr (requires(Model& m) { { m.get_light_facing_dir(id) } -> std::convertible_to<vec3>; }) {
    if (model) return model->get_light_facing_dir(id);
  }
  return DOWN;
}

// A zero, tiny or non-finite vector would divide into NaN or infinity, so it yields the fallback:
// (0, 0, -4) becomes (0, 0, -1), while (0, 0, 0) gives the fallback. The fallback is returned as
// it is and must already be unit length.
vec3 normalized_or(const vec3& v, const vec3& fallback) {
  const float len = glm::length(v);
  return (std::isfinite(len) && len > 1e-6f) ? v / len : fallback;
}

}  // namespace

// Takes down the gizmo shown before, so the members track one at a time; without a viewport the
// old one is still gone and nothing replaces it.
void EditorTransformBar::show_light_gizmo(const QString& entity_id, const QVariantMap& data) {
  hide_light_gizmo();
  engine::Node* viewport = _host ? _host->world_viewport() : nullptr;
  if (!viewport) return;
  auto* root = new engine::Node3D(QString::fromLatin1(GIZMO_PREFIX) + entity_id);
  viewport->add_child(root);

  _gizmo_material = engine::StandardMaterial::create();
  _gizmo_material->set_shading_mode(engine::StandardMaterial::ShadingMode::Unshaded);
  _gizmo_material->set_transparency(engine::StandardMaterial::Transparency::Alpha);
  _gizmo_material->set_no_depth_test(true);

  auto* line = new engine::MeshNode(QStringLiteral("Line"));
  // The height is 1 so that the transform alone sets the length: light_line_transform() scales the
  // Y axis by the range.
  line->set_mesh(engine::Primitives::cylinder(LIGHT_LINE_RADIUS, LIGHT_LINE_RADIUS, 1.0f));
  line->set_material_override(_gizmo_material);
  line->set_cast_shadow(false);
  root->add_child(line);

  auto* label = new engine::Label3D(QStringLiteral("Brightness"));
  label->set_font_size(LIGHT_LABEL_FONT);
  label->set_pixel_size(LIGHT_LABEL_PIXEL);
  label->set_no_depth_test(true);
  label->set_outline_size(LIGHT_LABEL_OUTLINE);
  root->add_child(label);

  // The members must be set before the update below, which returns at once while _gizmo_root is
  // null.
  _gizmo_root = root;
  _gizmo_line = line;
  _gizmo_label = label;
  _gizmo_id = entity_id;
  update_light_gizmo(entity_id, data);
}

void EditorTransformBar::update_light_gizmo(const QString& entity_id, const QVariantMap& data) {
  if (!_gizmo_root) return;
  GameMain* model = _host ? _host->game_main() : nullptr;
  // Only the root moves to the light; line and label are placed relative to it.
  _gizmo_root->set_position(model ? light_anchor(model, entity_id) : FALLBACK_ANCHOR);

  const float range = std::max(float(engine::to_double(data.value(QStringLiteral("Range")), 10.0)), MIN_RANGE);
  const engine::Color colour =
      engine::Color::from_hex_or(data.value(QStringLiteral("Color"), QStringLiteral("#FFFFFF")).toString(),
                                 engine::Color(1, 1, 1, 1));
  vec3 direction = DOWN;
  // Only a Spot has a facing; other types, and a record without a type, point straight down.
  if (data.value(QStringLiteral("LightType"), QStringLiteral("Point")).toString() == QLatin1String("Spot")) {
    direction = model ? light_facing(model, entity_id) : DOWN;
  }
  _place_light_line(normalized_or(direction, DOWN), range, colour);

  if (_gizmo_label) {
    const double brightness = engine::to_double(data.value(QStringLiteral("Brightness")), 1.0);
    _gizmo_label->set_text(QString::asprintf("%.1f", brightness));
    _gizmo_label->set_position(normalized_or(direction, DOWN) * range);
    _gizmo_label->set_modulate(colour);
  }
}

// Expects a unit direction. The Y column carries the length and the origin lies halfway, so a
// centred unit cylinder runs from the anchor to the end of the reach. Straight down with range 10
// gives x (1, 0, 0), y (0, -10, 0), z (0, 0, -1) and origin (0, -5, 0).
engine::Transform3D EditorTransformBar::light_line_transform(const vec3& direction, float range) {
  const vec3 up(0.0f, 1.0f, 0.0f);
  // A direction almost parallel to the reference makes the cross product vanish, and normalizing
  // it would give NaN, so near-vertical lines use -Z instead of up.
  const vec3 reference = std::abs(glm::dot(direction, up)) >= 0.99f ? vec3(0.0f, 0.0f, -1.0f) : up;
  const vec3 x = glm::normalize(glm::cross(direction, reference));
  const vec3 z = glm::normalize(glm::cross(x, direction));
  return engine::Transform3D(engine::mat3(x, direction * range, z), direction * (range * 0.5f));
}

void EditorTransformBar::_place_light_line(const vec3& direction, float range, const engine::Color& colour) {
  if (!_gizmo_line) return;
  _gizmo_line->set_transform(light_line_transform(direction, range));
  if (_gizmo_material) _gizmo_material->set_albedo_color(colour.with_alpha(LIGHT_LINE_ALPHA));
}

void EditorTransformBar::refresh_light_gizmo(const QString& entity_id) {
  if (!_gizmo_root || entity_id != _gizmo_id) return;
  GameMain* model = _host ? _host->game_main() : nullptr;
  if (!model) return;
  const QVariantMap record = model->get_entity(entity_id);
  // An empty record means the model has no data for this entity any more, so the gizmo goes rather
  // than falling back to default values.
  if (record.isEmpty()) {
    hide_light_gizmo();
    return;
  }
  update_light_gizmo(entity_id, record);
}

// Can be called with no gizmo shown. The pointers are cleared at once though the nodes live until
// the frame ends, so a later update or refresh returns early instead of touching them.
void EditorTransformBar::hide_light_gizmo() {
  if (_gizmo_root) {
    // Freed at the end of the frame: its name goes at once, so a gizmo shown
    // in the same frame takes it without a number appended.
    _gizmo_root->set_name(_gizmo_root->name() + QStringLiteral("_freed"));
    _gizmo_root->queue_free();
  }
  _gizmo_root = nullptr;
  _gizmo_line = nullptr;
  _gizmo_label = nullptr;
  _gizmo_material.reset();
  _gizmo_id.clear();
}
