// The world model's side of avatar accessories: a display-only figure to fit
// a model around, the anchor of each category on it, and the accessory file
// made from a model.

#include "editor_model/game_main.h"
#include "engine/core/console.h"
#include "engine/core/json.h"
#include "engine/core/resources.h"
#include "engine/core/variant_util.h"
#include "engine/geometry/primitives.h"
#include "engine/scene/image.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/standard_material.h"
#include "engine/scene/texture.h"
#include "world/world_builder.h"

#include <QImage>

using engine::vec3;
using dvec3 = glm::dvec3;

namespace {

// These names are matched exactly, case included, against the Name of each block in the mannequin
// model. A part renamed there is no longer found, and accessory_anchor falls back to the fixed
// positions below.
const QString P_HEAD = QStringLiteral("Head");
const QString P_TORSO = QStringLiteral("Torso");
const QString MANNEQUIN_NODE = QStringLiteral("Mannequin");
const QString FACE_NODE = QStringLiteral("MannequinFace");
constexpr double MANNEQUIN_DISTANCE = 6.0;
constexpr float FACE_SIDE = 0.26f;
// Lifts the face quad off the front of the head; two surfaces at the same depth would flicker.
constexpr float FACE_GAP = 0.002f;
// Ends the climb in find_entity_for_block when parent links form a loop.
constexpr int PARENT_CHAIN_LIMIT = 64;
constexpr double MIN_ACCESSORY_SIZE = 0.0001;
const vec3 DEFAULT_HEAD_SIZE(0.25f, 0.25f, 0.15f);

// The player model's parts, as the file places them.
const dvec3 HEAD_DEFAULT(0.475, 2.075, -0.325);
// Both defaults are in the file's own coordinates, so accessory_anchor takes MANNEQUIN_FOOT_Y off
// them before use, just as the loaded parts have it taken off.
const dvec3 TORSO_DEFAULT(0.475, 1.7, -0.325);

double num(const QVariantMap& m, const QString& key, double fallback) {
  return m.contains(key) ? engine::to_double(m.value(key), fallback) : fallback;
}

// Only a missing key gives the fallback: a stored empty string is returned as it is. The same name
// in game_main_models.cpp treats empty as missing.
QVariant text_or(const QVariantMap& m, const QString& key, const QString& fallback) {
  return m.contains(key) ? m.value(key) : QVariant(fallback);
}

// One true flag in any of the three places is enough; _meta counts only when it is a map.
bool is_reference_block(const QVariantMap& b) {
  const QVariant meta = b.value(QStringLiteral("_meta"));
  if (engine::is_map(meta) && engine::to_bool(meta.toMap().value(QStringLiteral("reference")), false)) return true;
  return engine::to_bool(b.value(QStringLiteral("Reference")), false) || engine::to_bool(b.value(QStringLiteral("reference")), false);
}

}  // namespace

bool GameMain::is_mannequin_visible() const { return mannequin_root && mannequin_root->is_visible(); }

// Showing can fail, for instance when the model file is not found, so the state is read back and
// returned, not assumed.
bool GameMain::toggle_mannequin() {
  set_mannequin_visible(!is_mannequin_visible());
  return is_mannequin_visible();
}

// The old figure goes first in every case, so a call with true while one is shown replaces it in
// front of the camera. An early return leaves the root null and the part table empty, which the
// other methods read as hidden.
void GameMain::set_mannequin_visible(bool on) {
  if (mannequin_root) {
    engine::Node3D* old = mannequin_root;
    // Detached at once, so the old figure is out of the tree before a new one is added, whenever
    // the queued free takes place.
    if (engine::Node* p = old->parent_node()) p->remove_child(old);
    old->queue_free();
  }
  mannequin_root = nullptr;
  _mannequin_parts.clear();
  if (!on || !hub()) return;

  const std::optional<QByteArray> text = engine::Resources::read(MANNEQUIN_MODEL);
  if (!text) {
    engine::print_warning(QStringLiteral("Mannequin: Player.zvproj not found"));
    return;
  }
  const engine::Json::ParseResult doc = engine::Json::parse(*text);
  if (!doc.ok || !engine::is_map(doc.value) || !engine::is_list(doc.value.toMap().value(QStringLiteral("blocks")))) {
    engine::print_warning(QStringLiteral("Mannequin: Player.zvproj has no blocks"));
    return;
  }

  auto* group = new engine::Node3D(MANNEQUIN_NODE);
  vec3 at(0.0f);
  if (_camera) {
    const engine::Transform3D g = _camera->global_transform();
    // The camera looks along its negative Z axis, hence the minus; normalising takes out any scale
    // in the basis.
    const vec3 forward = -glm::normalize(g.basis[2]);
    at = g.origin + forward * float(MANNEQUIN_DISTANCE);
    // The figure stands on the ground whatever the camera's height or pitch. A camera at (0, 5, 0)
    // looking level along -Z puts it at (0, 0, -6); pitched down by 60 degrees, it stands only 3
    // units away horizontally.
    at.y = 0.0f;
  }
  group->set_position(at);
  hub()->add_child(group);
  // Must be set before the loop ends, because _add_mannequin_face returns without a root.
  mannequin_root = group;

  bool head = false;
  vec3 head_pos(0.0f), head_size = DEFAULT_HEAD_SIZE;
  for (const QVariant& v : doc.value.toMap().value(QStringLiteral("blocks")).toList()) {
    if (!engine::is_map(v)) continue;
    const QVariantMap b = v.toMap();
    const QString name = text_or(b, QStringLiteral("Name"), QStringLiteral("Part")).toString();
    // The record is built anew so that each key has a value and nothing else from the file gets
    // through. Y is lowered so that the height MANNEQUIN_FOOT_Y in the file becomes the group's
    // zero, and collision is forced off whatever the file says.
    const QVariantMap record{
        {QStringLiteral("X"), num(b, QStringLiteral("X"), 0.0)},
        {QStringLiteral("Y"), num(b, QStringLiteral("Y"), 0.0) - MANNEQUIN_FOOT_Y},
        {QStringLiteral("Z"), num(b, QStringLiteral("Z"), 0.0)},
        {QStringLiteral("SizeX"), num(b, QStringLiteral("SizeX"), 1.0)},
        {QStringLiteral("SizeY"), num(b, QStringLiteral("SizeY"), 1.0)},
        {QStringLiteral("SizeZ"), num(b, QStringLiteral("SizeZ"), 1.0)},
        {QStringLiteral("RotX"), num(b, QStringLiteral("RotX"), 0.0)},
        {QStringLiteral("RotY"), num(b, QStringLiteral("RotY"), 0.0)},
        {QStringLiteral("RotZ"), num(b, QStringLiteral("RotZ"), 0.0)},
        {QStringLiteral("Type"), text_or(b, QStringLiteral("Type"), QStringLiteral("Cube"))},
        {QStringLiteral("Color"), text_or(b, QStringLiteral("Color"), QStringLiteral("#FFFFFF"))},
        {QStringLiteral("Material"), text_or(b, QStringLiteral("Material"), QStringLiteral("Plastic"))},
        {QStringLiteral("Transparency"), num(b, QStringLiteral("Transparency"), 0.0)},
        {QStringLiteral("Name"), name},
        {QStringLiteral("CanCollide"), false},
        {QStringLiteral("Anchored"), true},
    };
    engine::MeshNode* part = WorldBuilder::build_block(group, record);
    if (!part) continue;
    part->set_meta(QStringLiteral("mannequin"), true);
    const dvec3 pos(record.value(QStringLiteral("X")).toDouble(), record.value(QStringLiteral("Y")).toDouble(),
                    record.value(QStringLiteral("Z")).toDouble());
    // Kept relative to the group, so accessory_anchor has to add the group's position. Of two
    // parts with one name, the later wins.
    _mannequin_parts.insert(name, pos);
    if (name == P_HEAD) {
      head = true;
      head_pos = vec3(pos);
      head_size = vec3(float(record.value(QStringLiteral("SizeX")).toDouble()), float(record.value(QStringLiteral("SizeY")).toDouble()),
                       float(record.value(QStringLiteral("SizeZ")).toDouble()));
    }
  }
  if (head) _add_mannequin_face(head_pos, head_size);
  const vec3 p = group->position();
  engine::print(QStringLiteral("Mannequin visible at (%1, %2, %3)")
                    .arg(engine::Json::number_text(p.x), engine::Json::number_text(p.y), engine::Json::number_text(p.z)));
}

void GameMain::_add_mannequin_face(const vec3& head_position, const vec3& head_size) {
  if (!mannequin_root) return;
  // Looked up like every shipped resource: beside the program, in the source
  // tree for build-folder runs, else packed in.
  const std::optional<QByteArray> bytes = engine::Resources::read(MANNEQUIN_FACE_TEXTURE);
  if (!bytes) return;
  const QImage image = QImage::fromData(*bytes).convertToFormat(QImage::Format_RGBA8888);
  // Bytes that cannot be decoded give a null image, which stays null through the conversion, so
  // one test covers both steps.
  if (image.isNull()) return;
  auto m = engine::StandardMaterial::create();
  m->set_albedo_texture(engine::Texture::from_image(engine::Image::from_qimage(image)));
  // Unshaded keeps the picture's own colours in any light, and alpha lets the head show through
  // its clear areas.
  m->set_shading_mode(engine::StandardMaterial::ShadingMode::Unshaded);
  m->set_transparency(engine::StandardMaterial::Transparency::Alpha);
  m->set_cull_mode(engine::StandardMaterial::CullMode::Back);
  m->set_texture_filter(engine::StandardMaterial::TextureFilter::Linear);
  auto* face = new engine::MeshNode(FACE_NODE);
  face->set_mesh(engine::Primitives::quad(engine::vec2(FACE_SIDE), m));
  // The quad is centred on the head and moved out along Z by half its depth plus the gap: a head
  // 0.15 deep gives 0.075 + 0.002 = 0.077.
  face->set_position(head_position + vec3(0.0f, 0.0f, head_size.z / 2.0f + FACE_GAP));
  face->set_cast_shadow(false);
  face->set_meta(QStringLiteral("mannequin"), true);
  mannequin_root->add_child(face);
}

// Gives the world point that an accessory's coordinates are measured from. Only "back" uses the
// torso; any other category, an unknown one included, uses the head. With no figure shown the base
// is the world origin.
dvec3 GameMain::accessory_anchor(const QString& category) const {
  const dvec3 base = is_mannequin_visible() ? dvec3(mannequin_root->position()) : dvec3(0.0);
  const dvec3 foot(0.0, MANNEQUIN_FOOT_Y, 0.0);
  if (category == QLatin1String("back"))
    return base + (_mannequin_parts.contains(P_TORSO) ? _mannequin_parts.value(P_TORSO) : TORSO_DEFAULT - foot);
  return base + (_mannequin_parts.contains(P_HEAD) ? _mannequin_parts.value(P_HEAD) : HEAD_DEFAULT - foot);
}

// Climbs from the id through block parents to the first entity, which may be the id itself. The
// result is empty when a link names neither a block nor an entity, the chain ends, or the step
// limit is reached.
QString GameMain::find_entity_for_block(const QString& id) {
  QString cur = id;
  for (int step = 0; step < PARENT_CHAIN_LIMIT && !cur.isEmpty(); ++step) {
    if (_is_entity_id(cur)) return cur;
    engine::MeshNode* b = get_block_by_id(cur);
    if (!b) return QString();
    cur = _blocks.record(b)->parent();
  }
  return QString();
}

// Turns the entity's block records into one flat model placed relative to the category's anchor.
// An unknown entity, or one with no block left after the filters, gives an empty map. The anchor
// depends on whether the mannequin is shown, and where.
QVariantMap GameMain::build_accessory_zvmodel(const QString& entity_id, const QString& category) {
  const QVariantMap* e = get_entity_by_id(entity_id);
  if (!e) return {};
  const QString name = e->value(QStringLiteral("Name")).toString();
  const QVariantMap tree = _serialize_entity(entity_id);
  const dvec3 anchor = accessory_anchor(category);
  QVariantList blocks;
  for (const QVariant& v : ModelFiles::all_block_records(tree)) {
    const QVariantMap b = v.toMap();
    if (is_reference_block(b)) continue;
    const double sx = num(b, QStringLiteral("size_x"), 1.0), sy = num(b, QStringLiteral("size_y"), 1.0),
                 sz = num(b, QStringLiteral("size_z"), 1.0);
    // One side at or under the limit is enough to drop the block, so zero and negative sizes go
    // too. A missing size was read as 1 and passes.
    if (sx <= MIN_ACCESSORY_SIZE || sy <= MIN_ACCESSORY_SIZE || sz <= MIN_ACCESSORY_SIZE) continue;
    QString color = text_or(b, QStringLiteral("color"), QStringLiteral("#FFFFFF")).toString();
    if (!color.startsWith(QLatin1Char('#'))) color.prepend(QLatin1Char('#'));
    // Only these keys are written, so block ids and parent ids stay behind. With an anchor x of
    // 0.475, a block at x 1.475 is stored at 1.0.
    blocks.append(QVariantMap{
        {QStringLiteral("x"), num(b, QStringLiteral("x"), 0.0) - anchor.x},
        {QStringLiteral("y"), num(b, QStringLiteral("y"), 0.0) - anchor.y},
        {QStringLiteral("z"), num(b, QStringLiteral("z"), 0.0) - anchor.z},
        {QStringLiteral("size_x"), sx},
        {QStringLiteral("size_y"), sy},
        {QStringLiteral("size_z"), sz},
        {QStringLiteral("rot_x"), num(b, QStringLiteral("rot_x"), 0.0)},
        {QStringLiteral("rot_y"), num(b, QStringLiteral("rot_y"), 0.0)},
        {QStringLiteral("rot_z"), num(b, QStringLiteral("rot_z"), 0.0)},
        {QStringLiteral("color"), color},
        {QStringLiteral("transparency"), num(b, QStringLiteral("transparency"), 0.0)},
        {QStringLiteral("material"), text_or(b, QStringLiteral("material"), QStringLiteral("Plastic")).toString()},
        {QStringLiteral("type"), text_or(b, QStringLiteral("type"), QStringLiteral("Cube")).toString()},
    });
  }
  if (blocks.isEmpty()) return {};
  const QVariantMap entity{{QStringLiteral("Id"), QStringLiteral("accessory")},
                           {QStringLiteral("Type"), QStringLiteral("Model")},
                           {QStringLiteral("Name"), name.isEmpty() ? QStringLiteral("Accessory") : name},
                           {QStringLiteral("ParentId"), QString()},
                           {QStringLiteral("blocks"), blocks},
                           {QStringLiteral("nested"), QVariantList()},
                           {QStringLiteral("scripts"), QVariantList()}};
  return {{QStringLiteral("format"), ModelFiles::ZVMODEL_FORMAT},
          {QStringLiteral("version"), ModelFiles::ZVMODEL_VERSION},
          {QStringLiteral("entity"), entity}};
}
