#include "world/world_builder.h"

#include "engine/core/console.h"
#include "engine/core/json.h"
#include "engine/core/resources.h"
#include "engine/core/variant_util.h"
#include "engine/math/color.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/static_body.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/standard_material.h"
#include "world/block_physics.h"
#include "world/block_shapes.h"
#include "world/materials.h"
#include "world/seat_block.h"
#include "world/spawn_block.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <cmath>

using engine::MeshNode;
using engine::StandardMaterial;
using engine::vec3;

namespace {

// "SizeX" -> "size_x", "ParentId" -> "parent_id".
QString lower_key(const QString& key) {
  QString out;
  out.reserve(key.size() + 4);
  for (int i = 0; i < key.size(); ++i) {
    const QChar c = key[i];
    if (c.isUpper() && i > 0) out += QLatin1Char('_');
    out += c.toLower();
  }
  return out;
}

// Reads a key in its capitalised form, else in its lower-case form.
class RecordReader {
public:
  explicit RecordReader(const QVariantMap& r) : _r(r) {}

  QVariant get(const QString& key) const {
    auto it = _r.constFind(key);
    if (it != _r.constEnd()) return *it;
    it = _r.constFind(lower(key));
    return it != _r.constEnd() ? *it : QVariant();
  }
  bool has(const QString& key) const { return _r.contains(key) || _r.contains(lower(key)); }
  QString text(const QString& key, const QString& fallback) const {
    const QVariant v = get(key);
    return v.isValid() && !v.isNull() ? v.toString() : fallback;
  }
  double real(const QString& key, double fallback) const {
    const QVariant v = get(key);
    return v.isValid() ? engine::to_double(v, fallback) : fallback;
  }
  bool flag(const QString& key, bool fallback) const {
    const QVariant v = get(key);
    return v.isValid() ? engine::to_bool(v, fallback) : fallback;
  }

private:
  static const QString& lower(const QString& key) {
    static QHash<QString, QString> cache;
    auto it = cache.constFind(key);
    if (it == cache.constEnd()) it = cache.insert(key, lower_key(key));
    return *it;
  }
  const QVariantMap& _r;
};

const QString M_COLOR = QStringLiteral("color");
const QString M_TRANSPARENCY = QStringLiteral("transparency");
const QString M_MATERIAL = QStringLiteral("material");
const QString M_TYPE = QStringLiteral("type");

// Materials are shared by look and handed out as copies, so that a later
// change on one block never reaches another.
QHash<QString, engine::StandardMaterialPtr>& material_cache() {
  static QHash<QString, engine::StandardMaterialPtr> c;
  return c;
}

engine::StandardMaterialPtr make_material(const QString& color_text, double transparency, const QString& material,
                                          const vec3& scale) {
  const engine::Color albedo =
      color_text.isEmpty() ? engine::Color(1, 1, 1) : engine::Color::from_hex_or(color_text, engine::Color(1, 1, 1));
  const float alpha = float(std::clamp(1.0 - transparency, 0.0, 1.0));
  const QString key = QStringLiteral("%1|%2|%3|%4,%5,%6")
                          .arg(material, albedo.to_hex(), QString::number(double(alpha), 'g', 6))
                          .arg(double(scale.x), 0, 'g', 6)
                          .arg(double(scale.y), 0, 'g', 6)
                          .arg(double(scale.z), 0, 'g', 6);
  auto& cache = material_cache();
  auto it = cache.constFind(key);
  if (it != cache.constEnd()) return (*it)->duplicate();
  auto m = StandardMaterial::create();
  if (alpha < 1.0f) {
    m->set_transparency(StandardMaterial::Transparency::Alpha);
    m->set_albedo_color(albedo.with_alpha(alpha));
  } else {
    m->set_transparency(StandardMaterial::Transparency::Disabled);
    m->set_albedo_color(albedo.with_alpha(1.0f));
  }
  m->set_cull_mode(StandardMaterial::CullMode::Back);
  Materials::apply(m, material, scale);
  if (cache.size() > 4096) cache.clear();
  cache.insert(key, m);
  return m->duplicate();
}

engine::StandardMaterialPtr negated_material() {
  static engine::StandardMaterialPtr proto = [] {
    auto m = StandardMaterial::create();
    m->set_albedo_color(engine::Color(0.9f, 0.2f, 0.2f, 0.45f));
    m->set_transparency(StandardMaterial::Transparency::Alpha);
    m->set_cull_mode(StandardMaterial::CullMode::Disabled);
    return m;
  }();
  return proto->duplicate();
}

bool is_negated_look(const MeshNode* block) {
  return engine::to_bool(block->get_meta(QStringLiteral("sculpt_negate")), false) &&
         block->get_meta(M_TYPE).toString() != QLatin1String("Sculpture");
}

QString type_from_mesh(const MeshNode* block) {
  const engine::MeshPtr& mesh = block->mesh();
  if (!mesh) return QStringLiteral("Cube");
  for (const char* name : {"Sphere", "Cylinder", "Wedge", "Capsule", "Torus"}) {
    if (mesh == BlockShapes::create_mesh(QString::fromLatin1(name))) return QString::fromLatin1(name);
  }
  return QStringLiteral("Cube");
}

quint64 next_block_number() {
  static quint64 n = 0;
  return ++n;
}

QVariantList list_from_file(const QString& path, const QString& key) {
  QFile f(path);
  if (!f.exists() || !f.open(QIODevice::ReadOnly)) return {};
  const QVariant parsed = engine::Json::parse(f.readAll()).value;
  if (!engine::is_map(parsed)) return {};
  const QVariantMap doc = parsed.toMap();
  auto it = doc.constFind(key);
  if (it == doc.constEnd() || !engine::is_list(*it)) return {};
  return it->toList();
}

}  // namespace

float WorldBuilder::visibility_range_for(const vec3& size) {
  const float largest = std::max({size.x, size.y, size.z});
  if (largest <= 0.4f) return 45.0f;
  if (largest <= 1.0f) return 75.0f;
  if (largest <= 2.5f) return 120.0f;
  if (largest <= 6.0f) return 200.0f;
  return 0.0f;
}

MeshNode* WorldBuilder::build_block(engine::Node* parent, const QVariantMap& record) {
  const RecordReader r(record);
  const QString type = r.text(QStringLiteral("Type"), QStringLiteral("Cube"));
  const QString material = r.text(QStringLiteral("Material"), QStringLiteral("Plastic"));
  const engine::MeshPtr mesh = BlockShapes::create_mesh(type);

  auto* block = new MeshNode(QStringLiteral("Block%1").arg(next_block_number()));
  block->set_mesh(mesh);
  const vec3 position(float(r.real(QStringLiteral("X"), 0.0)), float(r.real(QStringLiteral("Y"), 0.0)),
                      float(r.real(QStringLiteral("Z"), 0.0)));
  vec3 size(float(std::max(r.real(QStringLiteral("SizeX"), 1.0), 0.001)),
            float(std::max(r.real(QStringLiteral("SizeY"), 1.0), 0.001)),
            float(std::max(r.real(QStringLiteral("SizeZ"), 1.0), 0.001)));
  const vec3 rotation(float(r.real(QStringLiteral("RotX"), 0.0)), float(r.real(QStringLiteral("RotY"), 0.0)),
                      float(r.real(QStringLiteral("RotZ"), 0.0)));
  block->set_visibility_range_end(visibility_range_for(size));

  // Flat pads keep their own thickness when a record says height 1.
  if (std::abs(size.y - 1.0f) < 0.001f) {
    if (type == QLatin1String("SpawnBlock")) size.y = float(SpawnBlock::THICKNESS);
    else if (type == QLatin1String("SeatBlock")) size.y = float(SeatBlock::SEAT_THICKNESS);
  }
  block->set_position(position);
  block->set_rotation(rotation);
  block->set_scale(size);

  apply_material(block, r.text(QStringLiteral("Color"), QStringLiteral("#FFFFFF")), r.real(QStringLiteral("Transparency"), 0.0),
                 type, material);
  const bool collides = r.flag(QStringLiteral("CanCollide"), true);
  add_collider(block, type, collides);

  const QString id = r.text(QStringLiteral("Id"), QString());
  if (!id.isEmpty()) block->set_meta(QStringLiteral("id"), id);
  block->set_meta(QStringLiteral("name"), r.text(QStringLiteral("Name"), type));
  block->set_meta(M_MATERIAL, material);
  block->set_meta(M_TYPE, type);
  block->set_meta(QStringLiteral("parent_id"), r.text(QStringLiteral("ParentId"), QString()));
  const bool anchored = r.flag(QStringLiteral("Anchored"), true);
  block->set_meta(QStringLiteral("anchored"), anchored);
  block->set_meta(QStringLiteral("locked"), r.flag(QStringLiteral("Locked"), false));
  block->set_meta(QStringLiteral("can_collide"), collides);
  const bool negate = r.flag(QStringLiteral("SculptNegate"), false);
  block->set_meta(QStringLiteral("sculpt_negate"), negate);
  block->set_meta(QStringLiteral("sculpt_role"), r.text(QStringLiteral("SculptRole"), QString()));
  const QVariant ops = r.get(QStringLiteral("SculptureOps"));
  if (engine::is_list(ops)) block->set_meta(QStringLiteral("sculpture_ops"), engine::deep_copy(ops));
  bool single = false;
  if (r.has(QStringLiteral("SculptureUseSingleColor"))) single = r.flag(QStringLiteral("SculptureUseSingleColor"), false);
  else if (r.has(QStringLiteral("SculptureSeparatedColors"))) single = !r.flag(QStringLiteral("SculptureSeparatedColors"), false);
  block->set_meta(QStringLiteral("sculpture_use_single_color"), single);
  block->set_meta(QStringLiteral("runtime_physics"), true);

  if (type == QLatin1String("SpawnBlock")) SpawnBlock::attach_decal(block);
  if (negate && type != QLatin1String("Sculpture")) block->set_surface_override_material(0, negated_material());

  if (parent) parent->add_child(block);
  // The rigid body needs the block in the scene.
  if (!anchored) BlockPhysics::set_anchored(block, false);
  return block;
}

QList<MeshNode*> WorldBuilder::build_world_from_data(engine::Node* parent, const QVariantList& records) {
  QElapsedTimer t;
  t.start();
  QList<MeshNode*> made;
  made.reserve(records.size());
  for (const QVariant& v : records) {
    if (!engine::is_map(v)) continue;
    if (MeshNode* b = build_block(parent, v.toMap())) made.append(b);
  }
  // Sculptures show their placeholder boxes until their bake replaces them.
  engine::print(QStringLiteral("[PERF] WorldBuilder.build_world_from_data: blocks=%1 ms=%2").arg(made.size()).arg(t.elapsed()));
  return made;
}

void WorldBuilder::apply_material(MeshNode* block, const QString& color, double transparency, const QString& shape_name,
                                  const QString& material) {
  Q_UNUSED(shape_name);
  if (!block) return;
  block->set_surface_override_material(0, make_material(color, transparency, material, block->scale()));
  block->set_meta(M_COLOR, color);
  block->set_meta(M_TRANSPARENCY, transparency);
}

void WorldBuilder::add_collider(MeshNode* block, const QString& shape_name, bool collides) {
  if (!block) return;
  auto* body = new engine::StaticBody(QStringLiteral("BlockBody"));
  body->set_ray_pickable(true);
  body->set_collision_layer(collides ? 1u : 0u);
  body->set_collision_mask(collides ? 1u : 0u);
  if (!collides) body->set_meta(QStringLiteral("physics_disabled"), true);
  body->add_child(new engine::CollisionShape(BlockShapes::create_collision_shape(shape_name, block->mesh())));
  block->add_child(body);
}

QVariantMap WorldBuilder::block_to_data(MeshNode* block) {
  if (!block) return {};
  QString type = block->get_meta(M_TYPE).toString();
  if (type.isEmpty()) type = type_from_mesh(block);

  QString color = QStringLiteral("#FFFFFF");
  double transparency = 0.0;
  const bool has_color = block->has_meta(M_COLOR);
  const double meta_transparency =
      std::clamp(engine::to_double(block->get_meta(M_TRANSPARENCY), 0.0), 0.0, 1.0);
  engine::MaterialPtr drawn = block->surface_override_material(0);
  if (!drawn && block->mesh() && block->mesh()->surface_count() > 0) drawn = block->mesh()->surface_material(0);
  const auto standard = std::dynamic_pointer_cast<StandardMaterial>(drawn);
  if (has_color && is_negated_look(block)) {
    // The red see-through look only marks a subtracting operand; the block's
    // own colour is what the user chose and what must travel.
    color = block->get_meta(M_COLOR).toString();
    transparency = meta_transparency;
  } else if (standard) {
    if (block->get_meta(M_MATERIAL).toString() == QLatin1String("Bricks") &&
        engine::Resources::exists(QStringLiteral("textures/bricks_mortar.png")) && has_color) {
      // Baked bricks are drawn with a white albedo; the tint lives in the metadata.
      color = block->get_meta(M_COLOR).toString();
      transparency = meta_transparency;
    } else {
      const engine::Color c = standard->albedo_color();
      color = c.to_hex();
      transparency = std::clamp(1.0 - double(c.a), 0.0, 1.0);
    }
  }

  const vec3 p = block->position();
  const vec3 s = block->scale();
  const vec3 rot = block->rotation();
  const QVariant ops = block->get_meta(QStringLiteral("sculpture_ops"));
  QVariantMap out;
  out.insert(QStringLiteral("Id"), block->get_meta(QStringLiteral("id"), QString()).toString());
  out.insert(QStringLiteral("Name"), block->get_meta(QStringLiteral("name"), type).toString());
  out.insert(QStringLiteral("Type"), type);
  out.insert(QStringLiteral("Material"), block->get_meta(M_MATERIAL, QStringLiteral("Plastic")).toString());
  out.insert(QStringLiteral("Color"), color);
  out.insert(QStringLiteral("Transparency"), transparency);
  out.insert(QStringLiteral("X"), double(p.x));
  out.insert(QStringLiteral("Y"), double(p.y));
  out.insert(QStringLiteral("Z"), double(p.z));
  out.insert(QStringLiteral("SizeX"), double(s.x));
  out.insert(QStringLiteral("SizeY"), double(s.y));
  out.insert(QStringLiteral("SizeZ"), double(s.z));
  out.insert(QStringLiteral("RotX"), double(rot.x));
  out.insert(QStringLiteral("RotY"), double(rot.y));
  out.insert(QStringLiteral("RotZ"), double(rot.z));
  out.insert(QStringLiteral("Anchored"), engine::to_bool(block->get_meta(QStringLiteral("anchored")), true));
  out.insert(QStringLiteral("CanCollide"), engine::to_bool(block->get_meta(QStringLiteral("can_collide")), true));
  out.insert(QStringLiteral("Locked"), engine::to_bool(block->get_meta(QStringLiteral("locked")), false));
  out.insert(QStringLiteral("SculptNegate"), engine::to_bool(block->get_meta(QStringLiteral("sculpt_negate")), false));
  out.insert(QStringLiteral("SculptRole"), block->get_meta(QStringLiteral("sculpt_role"), QString()).toString());
  out.insert(QStringLiteral("SculptureOps"), engine::is_list(ops) ? engine::deep_copy(ops) : QVariant(QVariantList()));
  out.insert(QStringLiteral("SculptureUseSingleColor"),
             engine::to_bool(block->get_meta(QStringLiteral("sculpture_use_single_color")), false));
  out.insert(QStringLiteral("ParentId"), block->get_meta(QStringLiteral("parent_id"), QString()).toString());
  return out;
}

QVariantList WorldBuilder::collect_blocks_from_nodes(engine::Node* parent) {
  QVariantList out;
  if (!parent) return out;
  out.reserve(parent->child_count());
  for (engine::Node* c : parent->children()) {
    if (auto* m = qobject_cast<MeshNode*>(c)) out.append(block_to_data(m));
  }
  return out;
}

void WorldBuilder::clear_world(engine::Node* parent) {
  if (!parent) return;
  for (engine::Node* c : parent->children()) {
    if (qobject_cast<MeshNode*>(c) && c->has_meta(QStringLiteral("id"))) c->queue_free();
  }
}

QVariantList WorldBuilder::read_blocks_from_json(const QString& path) { return list_from_file(path, QStringLiteral("blocks")); }

QVariantList WorldBuilder::read_scripts_from_json(const QString& path) { return list_from_file(path, QStringLiteral("scripts")); }
