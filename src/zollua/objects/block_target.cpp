/*
 * Lets scripts read and change a block that may exist as a scene node, as a stored record, or as
 * both. Reads of position, size and rotation prefer the node and fall back to the record; colour,
 * transparency and flags come from the record. Writes update the record and the node, then call
 * notify() so that the owner's callback sees the finished state. Record keys come in a lower-case
 * and a capitalised spelling, and much of the code keeps the two in agreement. Property names and
 * method calls are sorted out in zol_get_prop, zol_set_prop and zol_call_method, which lead to the
 * same few writers.
 */
#include "zollua/objects/block_target.h"

#include "engine/core/variant_util.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/node3d.h"
#include "engine/scene/standard_material.h"
#include "zollua/objects/zol_block_services.h"
#include "zollua/objects/zol_variant.h"

#include <algorithm>
#include <cmath>

namespace {

const QString K_TRANSPARENCY = QStringLiteral("transparency");
const QString K_TRANSPARENCY_UP = QStringLiteral("Transparency");
const QString K_COLOR = QStringLiteral("color");
const QString K_COLOR_UP = QStringLiteral("Color");

bool is_one_of(const QString& name, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    if (name == QLatin1String(n)) return true;
  }
  return false;
}

ZolValue vec_table(const engine::vec3& v) { return ZolVariant::vec3_table(v.x, v.y, v.z); }

const QSet<QString>& own_methods() {
  static const QSet<QString> m = {QStringLiteral("col"), QStringLiteral("setpos"), QStringLiteral("setsize"),
                                  QStringLiteral("setrot")};
  return m;
}

// Tells a leading self argument from a real one; any block counts, not just the one being called.
bool is_block_value(const ZolValue& v) {
  return v.kind() == ZolKind::Object && dynamic_cast<BlockTarget*>(v.object()) != nullptr;
}

}  // namespace

// A null record is replaced by an empty one, so the other methods use _record without a check.
BlockTarget::BlockTarget(engine::Node* node, std::shared_ptr<ZolRecord> record, std::function<void()> changed,
                         BlockComponentProviders providers)
    : _node(node),
      _record(record ? std::move(record) : std::make_shared<ZolMapRecord>()),
      _changed(std::move(changed)),
      _providers(std::move(providers)) {}

// The first spelling wins by being present, whatever it holds: with an empty "color" and a filled
// "Color", the empty one is returned. An invalid QVariant means that neither key exists.
QVariant BlockTarget::rec(const char* first, const char* second) const {
  const QString a = QLatin1String(first);
  if (_record->contains(a)) return _record->value(a);
  const QString b = QLatin1String(second);
  if (_record->contains(b)) return _record->value(b);
  return {};
}

double BlockTarget::rec_number(const char* first, const char* second, double fallback) const {
  return engine::to_double(rec(first, second), fallback);
}

bool BlockTarget::rec_flag(const char* first, const char* second, bool fallback) const {
  return engine::to_bool(rec(first, second), fallback);
}

engine::Color BlockTarget::record_color() const {
  const QVariant v = rec("color", "Color");
  return ZolLuaAPI::parse_color(v.isValid() ? v.toString() : QStringLiteral("#FFFFFF"));
}

double BlockTarget::record_transparency() const { return rec_number("transparency", "Transparency", 0.0); }

// qobject_cast gives null both for a missing node and for one that is no Node3D, so either case
// falls back to the record, with 0 for absent coordinates.
engine::vec3 BlockTarget::position() const {
  if (auto* n = qobject_cast<engine::Node3D*>(_node.data())) return n->global_position();
  return engine::vec3(rec_number("x", "X", 0), rec_number("y", "Y", 0), rec_number("z", "Z", 0));
}

engine::vec3 BlockTarget::size() const {
  if (auto* n = qobject_cast<engine::Node3D*>(_node.data())) return n->scale();
  return engine::vec3(rec_number("size_x", "SizeX", 1), rec_number("size_y", "SizeY", 1),
                      rec_number("size_z", "SizeZ", 1));
}

// Node and record both hold radians, and the conversion to degrees happens only here at the end. A
// stored rot_y of about 1.5708 reads as 90.
engine::vec3 BlockTarget::rotation_degrees() const {
  engine::vec3 r;
  if (auto* n = qobject_cast<engine::Node3D*>(_node.data())) r = n->rotation();
  else r = engine::vec3(rec_number("rot_x", "RotX", 0), rec_number("rot_y", "RotY", 0), rec_number("rot_z", "RotZ", 0));
  return engine::vec3(engine::rad_to_deg(r.x), engine::rad_to_deg(r.y), engine::rad_to_deg(r.z));
}

// The node's global basis also carries its scale, so it is orthonormalized to leave pure
// directions. The record's angles go in as radians, without the conversion that rotation_degrees
// makes.
engine::mat3 BlockTarget::orientation() const {
  if (auto* n = qobject_cast<engine::Node3D*>(_node.data())) return engine::orthonormalized(n->global_transform().basis);
  return engine::basis_from_euler_yxz(
      engine::vec3(rec_number("rot_x", "RotX", 0), rec_number("rot_y", "RotY", 0), rec_number("rot_z", "RotZ", 0)));
}

// The record is asked first, then the node's "material" meta, and an empty result becomes
// "Plastic". apply_look depends on this order when it picks the material for a mesh.
QString BlockTarget::material_name() const {
  QString m = rec("material", "Material").toString();
  if (m.isEmpty() && _node) m = _node->get_meta(QStringLiteral("material"), QStringLiteral("Plastic")).toString();
  return m.isEmpty() ? QStringLiteral("Plastic") : m;
}

void BlockTarget::notify() {
  if (_changed) _changed();
}

// The single writer behind the three setters and the script methods. Rotation arrives in degrees,
// the other two in the units they are stored in.
void BlockTarget::write_vec(Vec which, const engine::vec3& v) {
  static const char* lower[3][3] = {{"x", "y", "z"}, {"size_x", "size_y", "size_z"}, {"rot_x", "rot_y", "rot_z"}};
  static const char* upper[3][3] = {{"X", "Y", "Z"}, {"SizeX", "SizeY", "SizeZ"}, {"RotX", "RotY", "RotZ"}};
  const int w = int(which);
  engine::vec3 stored = v;
  // Converted before either target is written, since both keep radians: 180 is stored as about
  // 3.1416.
  if (which == Vec::Rotation) {
    stored = engine::vec3(engine::deg_to_rad(v.x), engine::deg_to_rad(v.y), engine::deg_to_rad(v.z));
  }
  if (auto* n = qobject_cast<engine::Node3D*>(_node.data())) {
    switch (which) {
      case Vec::Position: n->set_global_position(stored); break;
      case Vec::Size: n->set_scale(stored); break;
      case Vec::Rotation: n->set_rotation(stored); break;
    }
  }
  // The first component stands for the whole triple: a record with "x" gets x, y and z written,
  // and "X", "Y" and "Z" only if "X" is there too. A spelling the record lacks is not added.
  const bool has_lower = _record->contains(QLatin1String(lower[w][0]));
  const bool has_upper = _record->contains(QLatin1String(upper[w][0]));
  for (int i = 0; i < 3; ++i) {
    if (has_lower) _record->insert(QLatin1String(lower[w][i]), double(stored[i]));
    if (has_upper) _record->insert(QLatin1String(upper[w][i]), double(stored[i]));
  }
  notify();
}

void BlockTarget::set_position(const engine::vec3& p) { write_vec(Vec::Position, p); }
void BlockTarget::set_size(const engine::vec3& s) { write_vec(Vec::Size, s); }
void BlockTarget::set_rotation_degrees(const engine::vec3& r) { write_vec(Vec::Rotation, r); }

// Writes both spellings even if the record had neither, so a later read finds the same value under
// each. The node's meta gets the lower-case key only. It does not notify; callers do that once any
// physics update is done.
void BlockTarget::write_flag(const char* lower, const char* upper, bool on) {
  _record->insert(QLatin1String(lower), on);
  _record->insert(QLatin1String(upper), on);
  if (_node) _node->set_meta(QLatin1String(lower), on);
}

// Rebuilds the material override of surface 0 from a colour and an alpha. It does nothing for a
// node that is no mesh or has no surfaces, so the record may change without a visible effect.
void BlockTarget::apply_look(const engine::Color& color, float alpha) {
  auto* mesh = qobject_cast<engine::MeshNode*>(_node.data());
  if (!mesh || mesh->surface_count() < 1) return;
  engine::StandardMaterialPtr m;
  const engine::MaterialPtr current = mesh->surface_override_material(0);
  if (current && current->kind() == engine::Material::Kind::Standard) {
    // The material is held by a shared pointer and may be in use elsewhere, so a copy is changed
    // instead.
    m = std::static_pointer_cast<engine::StandardMaterial>(current)->duplicate();
  } else {
    m = engine::StandardMaterial::create();
  }
  m->set_albedo_color(engine::Color(color.r, color.g, color.b, alpha));
  // Alpha mode is switched on only below full opacity; an alpha of exactly 1 turns it off again.
  m->set_transparency(alpha < 1.0f ? engine::StandardMaterial::Transparency::Alpha
                                   : engine::StandardMaterial::Transparency::Disabled);
  // The material service may hand back another material or null; with null, the one prepared here
  // is used.
  engine::StandardMaterialPtr done = ZolLuaAPI::block_services().apply_material(m, material_name(), mesh->scale());
  mesh->set_surface_override_material(0, done ? done : m);
}

void BlockTarget::zol_apply_color(const engine::Color& color) {
  // Picks the key that rec() would read first, so the new colour is the one record_color() returns
  // next. "Color" is created when neither exists.
  const QString key = _record->contains(K_COLOR) ? K_COLOR : K_COLOR_UP;
  _record->insert(key, ZolLuaAPI::color_to_text(color));
  // Alpha is the complement of transparency: a stored 0.25 gives 0.75.
  apply_look(color, float(1.0 - record_transparency()));
  notify();
}

void BlockTarget::zol_set_transparency(double t) {
  // NaN would pass through std::clamp, so anything not finite becomes 0, fully opaque.
  if (!std::isfinite(t)) t = 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const QString key = _record->contains(K_TRANSPARENCY) ? K_TRANSPARENCY : K_TRANSPARENCY_UP;
  _record->insert(key, t);
  apply_look(record_color(), float(1.0 - t));
  notify();
}

// A provider, when set, has the last word, even if it returns nil. Otherwise the block's direct
// children are searched through the host, provided _tree_components is on, and the first child
// whose "Type" matches becomes the result.
ZolValue BlockTarget::component(const char* type, const BlockComponentProviders::Provider& provider) const {
  if (provider) return provider();
  WorldHost* host = this->host();
  if (!_tree_components || !host) return {};
  std::optional<QStringList> ids = host->zollua_get_children(instance_id());
  if (!ids) return {};
  for (const QString& id : *ids) {
    std::optional<QVariantMap> r = host->zollua_get_instance(id);
    // A child whose record cannot be had ends the search with nil; the children after it are not
    // tried.
    if (!r) return {};
    if (r->value(QStringLiteral("Type")).toString() == QLatin1String(type)) {
      return ZolLuaAPI::create_instance_from_record(host, id, *r);
    }
  }
  return {};
}

// Answers from the first group of names that matches and gives nil for unknown ones. Vectors are
// returned as freshly made tables, so a script that changes a field of one must assign the table
// back to move the block.
ZolValue BlockTarget::zol_get_prop(const QString& name) {
  if (is_one_of(name, {"light", "Light"})) return component("Light", _providers.light);
  if (is_one_of(name, {"sound", "Sound"})) return component("Sound", _providers.sound);
  if (is_one_of(name, {"textlabel", "text", "TextLabel"})) return component("TextLabel", _providers.text);
  if (is_one_of(name, {"detect", "clickdetector", "ClickDetector"})) {
    return component("ClickDetector", _providers.click);
  }
  if (is_one_of(name, {"physicsmove", "PhysicsMove"})) return component("PhysicsMove", _providers.physicsmove);
  if (is_one_of(name, {"weld", "Weld"})) return component("Weld", _providers.weld);
  if (is_one_of(name, {"value", "Value"})) return component("Value", _providers.value);
  if (name == QLatin1String("transperency")) return ZolValue::real(record_transparency());
  // A record without the key counts as anchored and collidable, but not as locked.
  if (is_one_of(name, {"anchored", "Anchored"})) return ZolValue::boolean(rec_flag("anchored", "Anchored", true));
  if (is_one_of(name, {"can_collide", "CanCollide", "canCollide"})) {
    return ZolValue::boolean(rec_flag("can_collide", "CanCollide", true));
  }
  if (is_one_of(name, {"locked", "Locked"})) return ZolValue::boolean(rec_flag("locked", "Locked", false));
  if (name == QLatin1String("Name")) {
    // A name held by the instance itself goes before the one in the record.
    if (!_h_name.isEmpty()) return ZolValue::text(_h_name);
    return ZolValue::text(rec("Name", "name").toString());
  }
  if (is_one_of(name, {"ClassName", "className"})) return ZolValue::text(_h_class);
  if (is_one_of(name, {"pos", "Position"})) return vec_table(position());
  // Forward is the negated third axis: an unrotated block looks along (0, 0, -1).
  if (is_one_of(name, {"lookvector", "LookVector", "forward"})) return vec_table(-orientation()[2]);
  if (is_one_of(name, {"rightvector", "RightVector"})) return vec_table(orientation()[0]);
  if (is_one_of(name, {"upvector", "UpVector"})) return vec_table(orientation()[1]);
  if (is_one_of(name, {"size", "Size"})) return vec_table(size());
  if (is_one_of(name, {"rot", "Rotation"})) return vec_table(rotation_degrees());
  if (is_one_of(name, {"material", "Material"})) return ZolValue::text(material_name());
  if (is_one_of(name, {"color", "Color", "colour"})) return ZolValue::text(ZolLuaAPI::color_to_text(record_color()));
  if (is_one_of(name, {"parent", "Parent"})) {
    // The parent is an instance when one can be found, else the stored id as text.
    ZolValue parent = zol_instance_parent();
    if (!parent.is_nil()) return parent;
    return ZolValue::text(rec("parent_id", "ParentId").toString());
  }
  return {};
}

// Each branch returns once its name has matched; unknown names are ignored. Those branches that do
// not call notify() themselves end in a method that does, so the callback is not run twice.
void BlockTarget::zol_set_prop(const QString& name, const ZolValue& value) {
  if (name == QLatin1String("transperency")) {
    zol_set_transparency(ZolVariant::number_or_numeric_text(value).value_or(0.0));
    return;
  }
  // False without a node, so the physics services below are called only with one that exists.
  const bool physical = _node && _node->get_meta(QStringLiteral("runtime_physics")).toBool();
  if (is_one_of(name, {"anchored", "Anchored"})) {
    const bool on = ZolVariant::flag(value);
    write_flag("anchored", "Anchored", on);
    // The flag is already in the record and the node's meta when the service runs, and the
    // callback comes after both.
    if (physical) ZolLuaAPI::block_services().set_anchored(_node.data(), on);
    notify();
    return;
  }
  if (is_one_of(name, {"locked", "Locked"})) {
    write_flag("locked", "Locked", ZolVariant::flag(value));
    notify();
    return;
  }
  if (is_one_of(name, {"can_collide", "CanCollide", "canCollide"})) {
    write_flag("can_collide", "CanCollide", ZolVariant::flag(value));
    if (physical) ZolLuaAPI::block_services().apply_can_collide(_node.data());
    notify();
    return;
  }
  if (is_one_of(name, {"pos", "Position"}) || is_one_of(name, {"size", "Size"}) ||
      is_one_of(name, {"rot", "Rotation"})) {
    const bool sizing = name == QLatin1String("size") || name == QLatin1String("Size");
    double v[3];
    // A value that cannot be read as a vector leaves the block unchanged and sends no notice.
    if (!ZolVariant::read_vec3(value, sizing ? 1.0 : 0.0, v)) return;
    const engine::vec3 p{float(v[0]), float(v[1]), float(v[2])};
    if (sizing) set_size(p);
    else if (name == QLatin1String("pos") || name == QLatin1String("Position")) set_position(p);
    else set_rotation_degrees(p);
    return;
  }
  if (is_one_of(name, {"material", "Material"})) {
    // Values that are not text, and names that is_valid_material refuses, leave the old material
    // in place.
    if (!value.is_text()) return;
    const QString m = value.to_qstring();
    if (!ZolLuaAPI::is_valid_material(m)) return;
    // Only spellings already present are updated. With neither in the record, the node's meta
    // written below carries the name, and material_name() finds it there.
    if (_record->contains(QStringLiteral("material"))) _record->insert(QStringLiteral("material"), m);
    if (_record->contains(QStringLiteral("Material"))) _record->insert(QStringLiteral("Material"), m);
    if (_node) _node->set_meta(QStringLiteral("material"), m);
    // Must follow the writes above: the look is rebuilt with whatever material_name() returns, so
    // an earlier call would apply the old material. It also sends the notice.
    zol_apply_color(record_color());
    return;
  }
  if (is_one_of(name, {"color", "Color", "colour"})) {
    const engine::Color c = ZolLuaAPI::parse_color(ZolLuaAPI::value_to_string(value));
    const QString text = ZolLuaAPI::color_to_text(c);
    // "color" is written in any case and "Color" only if present. Since zol_apply_color updates
    // just "color" once that exists, an existing "Color" would go stale without the line below.
    _record->insert(K_COLOR, text);
    if (_record->contains(K_COLOR_UP)) _record->insert(K_COLOR_UP, text);
    zol_apply_color(c);
    return;
  }
  if (is_one_of(name, {"parent", "Parent"})) {
    const QString id = ZolLuaAPI::value_to_string(value);
    // Only the id is stored, in the record and the node's meta; the node is not moved in the scene
    // tree here.
    _record->insert(QStringLiteral("parent_id"), id);
    if (_record->contains(QStringLiteral("ParentId"))) _record->insert(QStringLiteral("ParentId"), id);
    if (_node) _node->set_meta(QStringLiteral("parent_id"), id);
    notify();
    return;
  }
}

bool BlockTarget::zol_has_method(const QString& name) const {
  return own_methods().contains(name) || InstanceBase::zol_has_method(name);
}

// Shared by setpos, setsize and setrot; takes three numbers or one table, and returns false
// without touching the block for other arguments.
ZolValue BlockTarget::vec_method(Vec which, const std::vector<ZolValue>& raw) {
  std::vector<ZolValue> args = raw;
  // A colon call passes the block first: b:setpos(1, 2, 3) arrives with four arguments and
  // b.setpos(1, 2, 3) with three. Dropping the block makes them alike.
  if (!args.empty() && is_block_value(args[0])) args.erase(args.begin());
  engine::vec3 v;
  // Only real numbers count here, so numeric text such as "5" is refused, unlike for
  // "transperency".
  if (args.size() == 3 && args[0].is_number() && args[1].is_number() && args[2].is_number()) {
    v = engine::vec3(float(args[0].number()), float(args[1].number()), float(args[2].number()));
  } else if (args.size() == 1 && args[0].kind() == ZolKind::Table) {
    double p[3];
    ZolVariant::read_vec3(args[0], which == Vec::Size ? 1.0 : 0.0, p);
    v = engine::vec3(float(p[0]), float(p[1]), float(p[2]));
  } else {
    return ZolValue::boolean(false);
  }
  write_vec(which, v);
  return ZolValue::boolean(true);
}

ZolValue BlockTarget::zol_call_method(const QString& name, const std::vector<ZolValue>& args) {
  if (name == QLatin1String("col")) {
    // With one argument that is the colour, with two the first is self; the last one is the colour
    // either way.
    if (args.empty() || args.size() > 2) return {};
    zol_apply_color(ZolLuaAPI::parse_color(ZolLuaAPI::value_to_string(args.back())));
    return ZolValue::boolean(true);
  }
  if (name == QLatin1String("setpos")) return vec_method(Vec::Position, args);
  if (name == QLatin1String("setsize")) return vec_method(Vec::Size, args);
  if (name == QLatin1String("setrot")) return vec_method(Vec::Rotation, args);
  // Names not handled above go to the base class, matching what zol_has_method reports.
  return InstanceBase::zol_call_method(name, args);
}
