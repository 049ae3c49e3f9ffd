/*
 * Builds an avatar of boxes from block records, then recolours and measures it. The build picks
 * the records whose names match body parts and makes a root turned half round; under it hangs one
 * joint per part, with the part's mesh below the joint. Later calls find these nodes by key, and
 * part() leaves out a mesh that has left the rig. Sizes and centres come from the live nodes,
 * while the height and the offsets from the torso stay as they were at the build.
 */
#include "game/avatar_rig.h"

#include "engine/core/console.h"
#include "engine/core/resources.h"
#include "engine/core/variant_util.h"
#include "engine/geometry/primitives.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/standard_material.h"
#include "world/materials.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <limits>

using engine::vec3;

// A record's name is lowered before it is compared with these, so a key with a capital letter
// would never match.
const QStringList AvatarRig::PART_KEYS = {QString::fromLatin1(PART_HEAD),      QString::fromLatin1(PART_TORSO),
                                          QString::fromLatin1(PART_LEFT_ARM),  QString::fromLatin1(PART_RIGHT_ARM),
                                          QString::fromLatin1(PART_LEFT_LEG),  QString::fromLatin1(PART_RIGHT_LEG)};

namespace {

constexpr double PI = 3.141592653589793;
const QString PLASTIC = QStringLiteral("Plastic");

// A missing key, text that is no number, infinity and NaN all give the fallback.
double num(const QVariantMap& r, const char* key, double fallback) {
  const QVariant v = r.value(QString::fromLatin1(key));
  bool ok = false;
  const double d = v.toDouble(&ok);
  return ok && std::isfinite(d) ? d : fallback;
}

vec3 vec_of(const QVariantMap& r, const char* x, const char* y, const char* z, double fallback) {
  return vec3(float(num(r, x, fallback)), float(num(r, y, fallback)), float(num(r, z, fallback)));
}

QString key_of(const QVariantMap& r) { return r.value(QStringLiteral("Name")).toString().toLower(); }

bool is_part_key(const QString& key) { return AvatarRig::PART_KEYS.contains(key); }

engine::StandardMaterialPtr plain_material(const engine::Color& color, const QString& material, const vec3& size) {
  auto m = engine::StandardMaterial::create();
  m->set_albedo_color(color);
  return Materials::apply(m, material, size, true);
}

}  // namespace

AvatarRig::AvatarRig(CustomAssets custom_assets, const QString& name) : PlayerRig(name), _custom_assets(std::move(custom_assets)) {}

// --- building

bool AvatarRig::build_from_blocks(const QVariantList& blocks) {
  _blocks = engine::deep_copy(blocks).toList();
  // Every child of the rig is removed, not only the root, so nodes that others hung directly on
  // the rig go as well.
  for (engine::Node* c : children()) {
    remove_child(c);
    c->queue_free();
  }
  _parts.clear();
  _joints.clear();
  _order.clear();
  _root = nullptr;
  _face_node = nullptr;
  _shirt_design_node = nullptr;
  _accessory_holders.clear();

  QHash<QString, QVariantMap> taken;
  QStringList order;
  for (const QVariant& v : _blocks) {
    if (v.typeId() != QMetaType::QVariantMap) continue;
    const QVariantMap r = v.toMap();
    const QString key = key_of(r);
    // The first record of a name wins and later duplicates are dropped. The separate list keeps
    // the order of the records, which the hash does not.
    if (!is_part_key(key) || taken.contains(key)) continue;
    taken.insert(key, r);
    order << key;
  }
  // The old nodes are already gone here, so a failed build leaves the rig without parts, while the
  // height and offsets keep their earlier values.
  if (order.isEmpty()) {
    engine::print_warning(QStringLiteral("AvatarRig: no body parts matched the expected names"));
    return false;
  }

  // Starting at the infinities lets the first part set both ends. A leg at Y 0.5 with SizeY 1
  // begins at 0, and a head at Y 2.25 with SizeY 0.5 ends at 2.5, so the height is 2.5. Rotations
  // are not counted.
  double bottom = std::numeric_limits<double>::infinity();
  double top = -std::numeric_limits<double>::infinity();
  for (const QString& key : order) {
    const double y = num(taken[key], "Y", 0.0);
    const double sy = num(taken[key], "SizeY", 1.0);
    bottom = std::min(bottom, y - sy / 2.0);
    top = std::max(top, y + sy / 2.0);
  }
  _height = top - bottom;
  const QString torso = QString::fromLatin1(PART_TORSO);
  if (taken.contains(torso)) {
    const double ty = num(taken[torso], "Y", 0.0);
    // With the torso at Y 1.5 in that model, the top is at 1.0 and the bottom at -1.5.
    _top_from_center = top - ty;
    _bottom_from_center = bottom - ty;
  } else {
    _top_from_center = _height / 2.0;
    _bottom_from_center = -_height / 2.0;
  }
  const QVariantMap& ref = taken.contains(torso) ? taken[torso] : taken[order.first()];
  // This point becomes the root's origin: the torso, or without one the first part found, ends up
  // at zero and the others are placed relative to it.
  _ref_pos = vec_of(ref, "X", "Y", "Z", 0.0);

  auto* root = new engine::Node3D(QString::fromLatin1(ROOT_NODE));
  // The model's +Z front faces the owner's -Z forward.
  root->set_rotation(vec3(0.0f, float(PI), 0.0f));
  add_child(root);
  _root = root;
  for (const QString& key : order) _make_part(key, taken[key]);
  return true;
}

// The joint's position and the mesh's position add up to the record's offset from _ref_pos. A turn
// of the joint therefore swings the part about its pivot, while the unturned part stays where the
// record puts it.
void AvatarRig::_make_part(const QString& key, const QVariantMap& r) {
  const vec3 pos = vec_of(r, "X", "Y", "Z", 0.0);
  vec3 size = vec_of(r, "SizeX", "SizeY", "SizeZ", 1.0);
  const vec3 local = pos - _ref_pos;

  // The pivot: the neck for the head, shoulders and hips for the limbs.
  vec3 pivot = local;
  // A head 0.5 tall centred at 1.0 pivots at 0.75, its lower edge; an arm 1 tall centred at 0
  // pivots at 0.5, its upper edge. The torso turns about its centre.
  if (key == QLatin1String(PART_HEAD)) pivot.y -= size.y / 2.0f;
  else if (key != QLatin1String(PART_TORSO)) pivot.y += size.y / 2.0f;
  auto* joint = new engine::Node3D(QString::fromLatin1(JOINT_PREFIX) + key);
  joint->set_position(pivot);
  _root->add_child(joint);

  const bool head = key == QLatin1String(PART_HEAD);
  // A head wider than tall gets a square front, so that the face fills it.
  if (head && HEAD_MATCH_FACE && std::abs(std::min(size.x, size.y) - size.x) > 0.001f) size.x = size.y;

  const QString name = r.value(QStringLiteral("Name")).toString();
  auto* part = new engine::MeshNode(name.isEmpty() ? QStringLiteral("Part") : name);
  part->set_mesh(engine::Primitives::box(size));
  engine::Color color = parse_color(r.contains(QStringLiteral("Color")) ? r.value(QStringLiteral("Color")).toString()
                                                                          : QStringLiteral("#FFFFFF"));
  auto m = engine::StandardMaterial::create();
  const double transparency = num(r, "Transparency", 0.0);
  // Blending is switched on only for parts that need it. A transparency of 0.25 gives alpha 0.75,
  // and values above 1 give alpha 0.
  if (transparency > 0.0) {
    color.a = float(std::clamp(1.0 - transparency, 0.0, 1.0));
    m->set_transparency(engine::StandardMaterial::Transparency::Alpha);
  }
  m->set_albedo_color(color);
  const QString material = r.value(QStringLiteral("Material")).toString();
  part->set_material_override(Materials::apply(m, material.isEmpty() ? PLASTIC : material, size, true));
  // Takes back the joint's shift: the arm above hangs 0.5 below its joint.
  part->set_position(local - pivot);
  part->set_rotation(vec_of(r, "RotX", "RotY", "RotZ", 0.0));
  joint->add_child(part);

  _parts.insert(key, part);
  _joints.insert(key, joint);
  _order << key;
  if (head) {
    // Must be set before _make_face, which sizes and places the face by it. It holds the size
    // after the front was made square, not the record's.
    _head_size = size;
    _make_face(part);
  }
}

void AvatarRig::_make_face(engine::MeshNode* head) {
  // The face is square, so the smaller of the head's width and height sets its side.
  const float side = float(FACE_FILL) * std::min(_head_size.x, _head_size.y);
  auto* face = new engine::MeshNode(QString::fromLatin1(FACE_NODE));
  face->set_mesh(engine::Primitives::quad(engine::vec2(side)));
  // The offset separates the face from the box's +Z side; two surfaces at the same depth would
  // flicker.
  face->set_position(vec3(0.0f, 0.0f, _head_size.z / 2.0f + float(FACE_OFFSET)));
  face->set_cast_shadow(false);
  head->add_child(face);
  _face_node = face;
  set_face(QString::fromLatin1(FACE_DEFAULT));
}

// --- colours and the look

engine::Color AvatarRig::parse_color(const QString& text) {
  // White is the result for text in neither form, hexadecimal or three numbers with commas, so
  // callers have no failure to handle.
  const engine::Color white(1.0f, 1.0f, 1.0f);
  QString t = text.trimmed();
  if (t.startsWith(QLatin1Char('#'))) t = t.mid(1);
  if (t.size() == 6) {
    // Six characters that are not all hexadecimal digits are white too.
    for (const QChar ch : t) {
      // The cast matters where char is signed: characters above 0x7f would become negative, and
      // isxdigit is undefined for those.
      if (!std::isxdigit(static_cast<unsigned char>(ch.toLatin1())) || ch.unicode() > 0x7f) return white;
    }
    // FF8000 splits into 255, 128 and 0.
    const uint rgb = t.toUInt(nullptr, 16);
    return engine::Color::from_rgba8(int((rgb >> 16) & 0xff), int((rgb >> 8) & 0xff), int(rgb & 0xff));
  }
  const QStringList parts = t.split(QLatin1Char(','));
  if (parts.size() != 3) return white;
  float c[3];
  for (int i = 0; i < 3; ++i) {
    bool ok = false;
    const double v = parts[i].trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return white;
    // The text "300,51,-5" gives 1, 0.2 and 0.
    c[i] = float(std::clamp(v / 255.0, 0.0, 1.0));
  }
  return engine::Color(c[0], c[1], c[2]);
}

// Accepts 1 to PICTURE_ID_MAX characters out of a-z, 0-9 and underscore, so an accepted id holds
// no path separator, dot or capital letter.
bool AvatarRig::is_picture_id(const QString& id) {
  if (id.isEmpty() || id.size() > PICTURE_ID_MAX) return false;
  for (const QChar ch : id) {
    const char16_t u = ch.unicode();
    if (!((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_')) return false;
  }
  return true;
}

// An empty skin, shirt or face text leaves that part of the look as it is, whereas the accessories
// and the worn shirt are passed on at each call, even when empty.
void AvatarRig::apply_appearance(const QString& skin_text, const QString& shirt_text, const QString& face_text,
                                 const QVariantMap& accessories, const QString& worn_shirt) {
  const QString skin = skin_text.trimmed();
  const QString shirt = shirt_text.trimmed();
  const QString face = face_text.trimmed();
  engine::print(QStringLiteral("AvatarRig: appearance skin %1, shirt %2, face %3").arg(skin, shirt, face));
  if (!skin.isEmpty()) {
    for (const char* key : {PART_HEAD, PART_LEFT_ARM, PART_RIGHT_ARM, PART_LEFT_LEG, PART_RIGHT_LEG})
      set_part_color(QString::fromLatin1(key), skin);
  }
  if (!shirt.isEmpty()) set_part_color(QString::fromLatin1(PART_TORSO), shirt);
  if (!face.isEmpty()) set_face(face);
  apply_accessories(accessories);
  _apply_shirt_picture(worn_shirt);
}

bool AvatarRig::set_part_color(const QString& key, const QString& color_text) {
  engine::MeshNode* p = part(key);
  if (!p) return false;
  // The whole material is replaced, so the Material and Transparency of the part's record no
  // longer apply after a recolouring.
  p->set_material_override(plain_material(parse_color(color_text), PLASTIC, part_size(key)));
  return true;
}

// --- nodes

// A part flung off as debris is no longer the rig's.
engine::MeshNode* AvatarRig::part(const QString& key) const {
  // The table still holds the entry of such a part, so the test is made at each look-up; colouring
  // and measuring then treat the part as missing.
  engine::MeshNode* p = _parts.value(key).data();
  return p && is_ancestor_of(p) ? p : nullptr;
}

// Unlike part(), this does not check that the node still hangs under the rig.
engine::Node3D* AvatarRig::joint(const QString& key) const { return _joints.value(key).data(); }

QList<engine::MeshNode*> AvatarRig::part_nodes() const {
  QList<engine::MeshNode*> out;
  for (const QString& key : _order) {
    if (engine::MeshNode* p = part(key)) out << p;
  }
  return out;
}

// --- measures

void AvatarRig::_chain_to_root(const engine::Node3D* node, vec3& position, vec3& scale) const {
  // Sums the offsets and multiplies the scales up to the root, which is itself left out, so its
  // half turn is not in the result. Turns of the joints do not enter either: the position is that
  // of the body at rest. Without a root the walk ends at the rig.
  position = vec3(0.0f);
  scale = vec3(1.0f);
  const engine::Node* stop = _root ? static_cast<const engine::Node*>(_root.data()) : this;
  for (const engine::Node3D* n = node; n && n != stop; n = n->parent_3d()) {
    position += n->position();
    scale *= n->scale();
  }
}

vec3 AvatarRig::part_size(const QString& key) const {
  engine::MeshNode* p = part(key);
  if (!p) return vec3(0.0f);
  // Only the mesh's own scale counts here, not that of its joint.
  return p->get_aabb().size * p->scale();
}

vec3 AvatarRig::part_center_local(const QString& key) const {
  engine::MeshNode* p = part(key);
  if (!p) return vec3(0.0f);
  vec3 pos, scale;
  _chain_to_root(p, pos, scale);
  return pos;
}

vec3 AvatarRig::part_position(const QString& key) const {
  engine::MeshNode* p = part(key);
  // A missing part gives the rig's own position, so the caller still gets a point in the world.
  return p ? p->global_position() : global_position();
}

double AvatarRig::eye_height() const {
  engine::MeshNode* head = part(QString::fromLatin1(PART_HEAD));
  if (!head) return _height / 2.0;
  const double h = double(head->get_aabb().size.y * head->scale().y);
  // The eyes lie 15 percent of the head's height below its top. A head 0.5 tall centred at 1.0
  // gives 1.0 + 0.25 - 0.075 = 1.175 above the root's origin.
  return double(part_center_local(QString::fromLatin1(PART_HEAD)).y) + h / 2.0 - 0.15 * h;
}

vec3 AvatarRig::body_size() const {
  bool any = false;
  vec3 lo(0.0f), hi(0.0f);
  for (const QString& key : _order) {
    engine::MeshNode* p = part(key);
    if (!p) continue;
    vec3 pos, scale;
    _chain_to_root(p, pos, scale);
    // Without the absolute value a negative scale would swap the low and high corners.
    const vec3 half = glm::abs(p->get_aabb().size * scale) / 2.0f;
    // The first part sets both corners by itself; starting from zero would pull the origin into
    // the box even where no part reaches it.
    lo = any ? glm::min(lo, pos - half) : pos - half;
    hi = any ? glm::max(hi, pos + half) : pos + half;
    any = true;
  }
  return any ? hi - lo : vec3(0.6f, 1.8f, 0.6f);
}

// Works on the records alone, so no rig has to be built first. For a body from 0 to 2.5 with the
// torso at 1.5, the foot offset is 1.5 and the head offset 1.0.
AvatarRig::ModelMeasures AvatarRig::measure_model(const QVariantList& blocks) {
  ModelMeasures out;
  double bottom = std::numeric_limits<double>::infinity();
  double top = -std::numeric_limits<double>::infinity();
  bool any = false;
  std::optional<QVariantMap> torso;
  for (const QVariant& v : blocks) {
    if (v.typeId() != QMetaType::QVariantMap) continue;
    const QVariantMap r = v.toMap();
    const QString key = key_of(r);
    if (!is_part_key(key)) continue;
    any = true;
    const double y = num(r, "Y", 0.0);
    const double sy = num(r, "SizeY", 1.0);
    bottom = std::min(bottom, y - sy / 2.0);
    top = std::max(top, y + sy / 2.0);
    if (key == QLatin1String(PART_TORSO)) torso = r;
  }
  if (!any) return out;
  // Without a torso the middle of the body is the centre, so both offsets come out equal.
  const double center = torso ? num(*torso, "Y", 0.0) : (bottom + top) / 2.0;
  out.foot_offset = std::max(center - bottom, 0.0);
  out.head_offset = std::max(top - center, 0.0);
  if (torso) out.torso_size = vec_of(*torso, "SizeX", "SizeY", "SizeZ", 0.0);
  return out;
}

QStringList AvatarRig::available_faces() {
  QStringList out;
  const QString dir = QString::fromLatin1(FACE_DIR).chopped(1);
  for (const QString& n : engine::Resources::list(dir)) {
    if (n.endsWith(QLatin1String(".import"))) continue;
    // Returns bare names without the ending; files of other kinds are left out.
    if (n.endsWith(QLatin1String(FACE_EXT))) out << n.chopped(int(qstrlen(FACE_EXT)));
  }
  return out;
}
