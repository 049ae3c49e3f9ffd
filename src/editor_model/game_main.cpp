#include "editor_model/game_main.h"

#include "editor_model/block_records.h"
#include "editor_model/file_interactions.h"
#include "editor_model/project_manager.h"
#include "engine/core/clock.h"
#include "engine/core/console.h"
#include "engine/core/json.h"
#include "engine/core/perf_timer.h"
#include "engine/core/scene_tree.h"
#include "engine/core/variant_util.h"
#include "engine/math/color_text.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/static_body.h"
#include "engine/scene/mesh_node.h"
#include "world/block_shapes.h"
#include "world/materials.h"
#include "world/seat_block.h"
#include "world/spawn_block.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cmath>

using engine::MeshNode;
using engine::print;
using engine::vec3;

namespace {

const QString K_ID = QStringLiteral("id");
const QString K_NAME = QStringLiteral("name");
const QString K_TYPE = QStringLiteral("type");
const QString K_BLOCKS = QStringLiteral("blocks");
const QString K_ENTITIES = QStringLiteral("entities");
const QString K_SCRIPTS = QStringLiteral("scripts");
const QString S_ID = QStringLiteral("Id");
const QString S_NAME = QStringLiteral("Name");
const QString S_PARENT = QStringLiteral("ParentId");
const QString S_TYPE = QStringLiteral("Type");

// Entity kinds that hang off a block and go or get copied with it.
const QSet<QString>& component_types() {
  static const QSet<QString> t = {QStringLiteral("Sound"),         QStringLiteral("TextLabel"), QStringLiteral("ClickDetector"),
                                  QStringLiteral("TouchDetector"), QStringLiteral("Decal"),     QStringLiteral("PhysicsMove"),
                                  QStringLiteral("Weld"),          QStringLiteral("Value")};
  return t;
}

vec3 vec_of(const QVariantMap& r, const char* x, const char* y, const char* z, float fallback) {
  return vec3(float(engine::vget_double(r, QString::fromLatin1(x), fallback)),
              float(engine::vget_double(r, QString::fromLatin1(y), fallback)),
              float(engine::vget_double(r, QString::fromLatin1(z), fallback)));
}

QString fmt3(double v) { return QString::number(v, 'f', 3); }

QList<QVariantMap> dict_copies(const QVariantList& list) {
  QList<QVariantMap> out;
  out.reserve(list.size());
  for (const QVariant& v : list) {
    if (engine::is_map(v)) out.append(engine::deep_copy(v.toMap()));
  }
  return out;
}

QVariantList to_variant_list(const QList<QVariantMap>& list) {
  QVariantList out;
  out.reserve(list.size());
  for (const QVariantMap& m : list) out.append(engine::deep_copy(m));
  return out;
}

QVariantList list_or_empty(const QVariantMap& m, const QString& key) {
  auto it = m.constFind(key);
  return (it != m.constEnd() && engine::is_list(*it)) ? it->toList() : QVariantList();
}

}  // namespace

GameMain::GameMain() : engine::Node(QStringLiteral("GameMain")) {}

GameMain::~GameMain() = default;

// ---------------------------------------------------------------- wiring

void GameMain::init(engine::Node* hub_node, engine::Camera3D* camera_node, ProjectManager* store, FileInteractions* reader) {
  hub = hub_node;
  camera = camera_node;
  project_manager = store;
  file_io = reader;
  if (!project_manager) {
    engine::SceneTree* t = tree() ? tree() : engine::SceneTree::instance();
    if (t && t->root()) {
      if (auto* found = t->root()->find_child_of_type<ProjectManager>(true)) {
        project_manager = found;
        print(QStringLiteral("✅ GameMain: ProjectManager found by self-search"));
      }
    }
  }
  if (!file_io) {
    auto* own = new FileInteractions();
    add_child(own);
    file_io = own;
  }
  if (project_manager) {
    connect(project_manager, &ProjectManager::project_loaded, this, &GameMain::_on_project_loaded);
    connect(project_manager, &ProjectManager::project_saved, this, &GameMain::_on_project_saved);
  }
}

void GameMain::_call_deferred(std::function<void()> fn) {
  engine::SceneTree* t = tree() ? tree() : engine::SceneTree::instance();
  if (t) t->call_deferred(std::move(fn), this);
  else fn();
}

// ---------------------------------------------------------------- ids

QString GameMain::_generate_unique_id() {
  ++_id_counter;
  return QStringLiteral("%1_%2").arg(engine::Clock::usec()).arg(_id_counter);
}

// ---------------------------------------------------------------- records

QVariantMap GameMain::_metadata_from_entry(const QVariantMap& entry) { return BlockRecords::metadata_from_entry(entry); }

QVariantMap GameMain::_block_entry(MeshNode* block) const {
  if (!block) return {};
  return BlockRecords::block_entry(block_metadata.value(block), *block);
}

QVariantList& GameMain::_sanitize_blocks_data(QVariantList& records) { return BlockRecords::sanitize_blocks_data(records); }

// ---------------------------------------------------------------- block index

bool GameMain::is_alive(MeshNode* block) const { return block && block_metadata.contains(block); }

void GameMain::_index_block(MeshNode* node) {
  const QString id = node->get_meta(K_ID).toString();
  if (id.isEmpty()) return;
  int& n = _block_id_count[id];
  ++n;
  if (n == 1 || !_block_index.value(id)) _block_index.insert(id, node);
}

void GameMain::_unindex_block(MeshNode* node) {
  const QString id = node->get_meta(K_ID).toString();
  if (id.isEmpty()) return;
  auto c = _block_id_count.find(id);
  if (c == _block_id_count.end()) return;
  if (--*c <= 0) {
    _block_id_count.erase(c);
    _block_index.remove(id);
    return;
  }
  if (_block_index.value(id) != node) return;
  // Another block carries the same id: the first of them in list order takes over.
  _block_index.remove(id);
  for (const BlockRef& b : blocks) {
    if (b && b != node && b->get_meta(K_ID).toString() == id) {
      _block_index.insert(id, b);
      break;
    }
  }
}

void GameMain::_reindex_blocks() {
  _block_index.clear();
  _block_id_count.clear();
  for (const BlockRef& b : blocks) {
    if (b) _index_block(b);
  }
}

bool GameMain::_id_in_use(const QString& id) const { return _block_id_count.value(id) > 0; }

MeshNode* GameMain::get_block_by_id(const QString& id) const {
  if (id.isEmpty()) return nullptr;
  MeshNode* n = _block_index.value(id);
  if (n && block_metadata.contains(n)) return n;
  return nullptr;
}

void GameMain::_append_block(MeshNode* node) {
  blocks.append(node);
  _index_block(node);
}

void GameMain::_forget_block(MeshNode* node) {
  _unindex_block(node);
  block_metadata.remove(node);
  blocks.removeOne(node);
}

// ---------------------------------------------------------------- building

MeshNode* GameMain::_build_block_node(const QString& type, const vec3& position) {
  auto* node = new MeshNode(QStringLiteral("Block%1").arg(++_node_counter));
  const engine::MeshPtr mesh = BlockShapes::create_mesh(type);
  node->set_mesh(mesh);
  node->set_position(position);
  auto* body = new engine::StaticBody(QStringLiteral("BlockBody"));
  body->set_ray_pickable(true);
  body->set_collision_layer(1);
  body->set_collision_mask(1);
  body->add_child(new engine::CollisionShape(BlockShapes::create_collision_shape(type, mesh)));
  node->add_child(body);
  if (hub) hub->add_child(node);
  return node;
}

engine::StandardMaterialPtr GameMain::_material_for(const QVariantMap& r) {
  const QString material = engine::vget_string(r, QStringLiteral("material"), QStringLiteral("Plastic"));
  const engine::Color color = engine::ColorText::parse(engine::vget_string(r, QStringLiteral("color"), QStringLiteral("#FFFFFF")));
  const double opacity = 1.0 - engine::vget_double(r, QStringLiteral("transparency"), 0.0);
  const vec3 size = vec_of(r, "size_x", "size_y", "size_z", 1.0f);
  const QString key = QStringLiteral("%1|%2|%3|%4,%5,%6")
                          .arg(material, color.to_hex(), fmt3(opacity), fmt3(size.x), fmt3(size.y), fmt3(size.z));
  auto it = _material_cache.constFind(key);
  if (it != _material_cache.constEnd()) return (*it)->duplicate();

  auto m = engine::StandardMaterial::create();
  if (opacity < 1.0) {
    m->set_albedo_color(color.with_alpha(float(opacity)));
    m->set_transparency(engine::StandardMaterial::Transparency::Alpha);
  } else {
    m->set_albedo_color(color.with_alpha(1.0f));
    m->set_transparency(engine::StandardMaterial::Transparency::Disabled);
  }
  m->set_cull_mode(engine::StandardMaterial::CullMode::Back);
  Materials::apply(m, material, size);
  _material_cache.insert(key, m);
  return m->duplicate();
}

void GameMain::_apply_properties_to_block(MeshNode* block, const QVariantMap& r) {
  if (!block) return;
  const QString type = engine::vget_string(r, K_TYPE, QStringLiteral("Cube"));
  const bool sculpture = type == QLatin1String("Sculpture");

  // 1. A gap fill carries its own prism.
  if (type == QLatin1String("GapFill")) {
    const QList<vec3> pts = BlockShapes::points_from_flat(r.value(QStringLiteral("gap_points")));
    if (pts.size() == 6) {
      const engine::MeshPtr prism = BlockShapes::make_prism_mesh(pts);
      block->set_mesh(prism);
      engine::Shape hull = engine::Shape::convex_hull(prism->triangle_soup());
      if (!hull.is_valid()) hull = engine::Shape::box(vec3(1.0f));
      hull.set_margin(BlockShapes::COLLISION_MARGIN);
      for (engine::Node* c : block->children()) {
        auto* body = qobject_cast<engine::StaticBody*>(c);
        if (!body) continue;
        for (engine::CollisionShape* cs : body->shape_nodes()) cs->set_shape(hull);
      }
    }
  }

  // 2. Sculpture operands travel on the node.
  if (sculpture) {
    block->set_meta(QStringLiteral("sculpture_ops"), engine::deep_copy(r.value(QStringLiteral("sculpture_ops"))));
    block->set_meta(QStringLiteral("sculpture_use_single_color"),
                    engine::vget_bool(r, QStringLiteral("sculpture_use_single_color"), false));
  }

  // 3. The material, shared by look.
  const engine::StandardMaterialPtr material = _material_for(r);

  // 4. Node metadata.
  const engine::Color color = engine::ColorText::parse(engine::vget_string(r, QStringLiteral("color"), QStringLiteral("#FFFFFF")));
  block->set_meta(QStringLiteral("material"), r.value(QStringLiteral("material"), QStringLiteral("Plastic")));
  block->set_meta(QStringLiteral("color"), color.to_hex());
  block->set_meta(QStringLiteral("transparency"), engine::vget_double(r, QStringLiteral("transparency"), 0.0));
  block->set_meta(QStringLiteral("parent_id"), r.value(QStringLiteral("parent_id"), QString()));
  block->set_meta(QStringLiteral("sculpt_negate"), engine::vget_bool(r, QStringLiteral("sculpt_negate"), false));
  block->set_meta(QStringLiteral("sculpt_role"), engine::vget_string(r, QStringLiteral("sculpt_role"), QString()));
  if (sculpture) {
    block->set_meta(QStringLiteral("sculpture_ops"), engine::deep_copy(r.value(QStringLiteral("sculpture_ops"))));
    block->set_meta(QStringLiteral("sculpture_use_single_color"),
                    engine::vget_bool(r, QStringLiteral("sculpture_use_single_color"), false));
  }
  block->set_meta(K_TYPE, type);
  block->set_meta(QStringLiteral("anchored"), engine::vget_bool(r, QStringLiteral("anchored"), true));
  block->set_meta(QStringLiteral("can_collide"), engine::vget_bool(r, QStringLiteral("can_collide"), true));
  block->set_meta(QStringLiteral("locked"), engine::vget_bool(r, QStringLiteral("locked"), false));

  // 5. Surfaces.
  if (sculpture && block->surface_count() > 0) {
    const bool single = engine::vget_bool(r, QStringLiteral("sculpture_use_single_color"), false);
    const bool own_materials = engine::to_bool(block->get_meta(QStringLiteral("_sculpture_mesh_has_materials")), false);
    for (int i = 0; i < block->surface_count(); ++i)
      block->set_surface_override_material(i, (single || !own_materials) ? engine::MaterialPtr(material) : nullptr);
  } else {
    block->set_surface_override_material(0, material);
  }

  // 6. The look of a subtracting operand.
  if (!sculpture && engine::vget_bool(r, QStringLiteral("sculpt_negate"), false)) {
    auto neg = engine::StandardMaterial::create();
    neg->set_albedo_color(engine::Color(0.9f, 0.2f, 0.2f, 0.45f));
    neg->set_transparency(engine::StandardMaterial::Transparency::Alpha);
    neg->set_cull_mode(engine::StandardMaterial::CullMode::Disabled);
    block->set_surface_override_material(0, neg);
  }

  // 7. The spawn pad's icon.
  if (type == QLatin1String("SpawnBlock") && !block->find_child(QStringLiteral("Decal"), false)) SpawnBlock::attach_decal(block);

  // 8. Size is scale.
  block->set_scale(vec_of(r, "size_x", "size_y", "size_z", 1.0f));

  // 9. Collision follows the node's scale from a unit shape.
  for (engine::Node* c : block->children()) {
    auto* body = qobject_cast<engine::StaticBody*>(c);
    if (!body) continue;
    for (engine::CollisionShape* cs : body->shape_nodes()) {
      engine::Shape s = cs->shape();
      switch (s.type()) {
        case engine::Shape::Type::Box: s.set_size(vec3(1.0f)); break;
        case engine::Shape::Type::Sphere: s.set_radius(0.5f); break;
        case engine::Shape::Type::Cylinder:
          s.set_radius(0.5f);
          s.set_height(1.0f);
          break;
        default: break;
      }
      if (s != cs->shape()) cs->set_shape(s);
      if (cs->transform() != engine::Transform3D()) cs->set_transform(engine::Transform3D());
    }
    break;
  }

  // 10. Orientation and place.
  block->set_rotation(vec_of(r, "rot_x", "rot_y", "rot_z", 0.0f));
  block->set_position(vec_of(r, "x", "y", "z", 0.0f));
}

bool GameMain::_is_sculpture_block(MeshNode* block) const {
  return is_alive(block) && block->get_meta(K_TYPE).toString() == QLatin1String("Sculpture");
}

bool GameMain::_is_negated_block(MeshNode* block) const {
  if (!is_alive(block)) return false;
  if (engine::to_bool(block->get_meta(QStringLiteral("sculpt_negate")), false)) return true;
  return engine::vget_bool(block_metadata.value(block), QStringLiteral("sculpt_negate"), false);
}

void GameMain::_queue_sculpture_rebuild(MeshNode* node, const QVariantMap& r) {
  if (engine::vget_string(r, K_TYPE) != QLatin1String("Sculpture")) return;
  if (!engine::is_list(r.value(QStringLiteral("sculpture_ops")))) return;
  const QString id = node->get_meta(K_ID).toString();
  QPointer<GameMain> self(this);
  _call_deferred([self, id] {
    if (self) Q_EMIT self->sculpture_rebuild_requested(id);
  });
}

double GameMain::get_shape_half_height(const QString& shape_name) const { return BlockShapes::get_half_height(shape_name); }

// ---------------------------------------------------------------- loading

MeshNode* GameMain::_create_block_from_entry(const QVariantMap& entry) {
  const QVariantMap r = _metadata_from_entry(entry);
  MeshNode* node = _build_block_node(r.value(K_TYPE).toString(), vec_of(r, "x", "y", "z", 0.0f));
  const QString id = r.value(K_ID).toString();
  if (!id.isEmpty()) node->set_meta(K_ID, id);
  node->set_meta(K_NAME, engine::vget_string(r, K_NAME, QStringLiteral("Brick")));
  block_metadata.insert(node, r);
  _apply_properties_to_block(node, r);
  _append_block(node);
  _queue_sculpture_rebuild(node, r);
  return node;
}

void GameMain::_clear_blocks() {
  for (const BlockRef& b : blocks) {
    if (b) b->queue_free();
  }
  blocks.clear();
  block_metadata.clear();
  _block_index.clear();
  _block_id_count.clear();
}

void GameMain::_apply_blocks_data(const QVariantList& records) {
  _clear_blocks();
  blocks.reserve(records.size());
  block_metadata.reserve(records.size());
  for (const QVariant& v : records) {
    if (!engine::is_map(v)) {
      print(QStringLiteral("WARNING: Skipping non-dictionary item"));
      continue;
    }
    _create_block_from_entry(v.toMap());
  }
}

void GameMain::load_blocks_from_data(const QVariantMap& document) {
  print(QStringLiteral("load_blocks_from_data called"));
  _load_blocks_document(document, QStringLiteral("ProjectManager"));
}

void GameMain::_load_blocks_document(const QVariantMap& document, const QString& source) {
  if (!document.contains(K_BLOCKS)) {
    print(QStringLiteral("ERROR: Unknown data format"));
    return;
  }
  _apply_blocks_data(list_or_empty(document, K_BLOCKS));
  load_entities_from_data(document);
  print(QStringLiteral("Loaded %1 blocks from %2").arg(blocks.size()).arg(source));
}

void GameMain::load_blocks_from_json() {
  print(QStringLiteral("load_blocks_from_json called"));
  if (!file_io) {
    print(QStringLiteral("ERROR: FileIO is null!"));
    return;
  }
  const QVariantMap doc = file_io->load_json();
  if (doc.isEmpty()) {
    print(QStringLiteral("No data loaded from JSON"));
    return;
  }
  _load_blocks_document(doc, QStringLiteral("JSON"));
}

MeshNode* GameMain::apply_block_data(const QVariant& record) {
  if (!engine::is_map(record)) return nullptr;
  const QVariantMap entry = record.toMap();
  QString id = engine::vget_string(entry, S_ID);
  if (!entry.contains(S_ID)) id = engine::vget_string(entry, K_ID);
  if (MeshNode* node = get_block_by_id(id)) {
    const QVariantMap r = _metadata_from_entry(entry);
    block_metadata.insert(node, r);
    node->set_meta(K_NAME, engine::vget_string(r, K_NAME, QStringLiteral("Brick")));
    _apply_properties_to_block(node, r);
    _queue_sculpture_rebuild(node, r);
    return node;
  }
  return _create_block_from_entry(entry);
}

// ---------------------------------------------------------------- making blocks

MeshNode* GameMain::add_block(const QString& shape_name, const vec3& position) {
  MeshNode* node = _build_block_node(shape_name, position);
  const QString id = _generate_unique_id();
  node->set_meta(K_ID, id);
  node->set_meta(K_NAME, shape_name);
  const bool seat = shape_name == QLatin1String("SeatBlock");
  double size_y = 1.0;
  if (shape_name == QLatin1String("SpawnBlock")) size_y = SpawnBlock::THICKNESS;
  if (seat) size_y = SeatBlock::SEAT_THICKNESS;
  const QVariantMap r = {
      {K_ID, id},
      {K_TYPE, shape_name},
      {QStringLiteral("material"), QStringLiteral("Plastic")},
      {QStringLiteral("color"), seat ? QStringLiteral("#111111") : QStringLiteral("#FF8C00")},
      {QStringLiteral("transparency"), 0.0},
      {QStringLiteral("parent_id"), QString()},
      {QStringLiteral("rot_x"), 0.0},
      {QStringLiteral("rot_y"), 0.0},
      {QStringLiteral("rot_z"), 0.0},
      {QStringLiteral("size_x"), 1.0},
      {QStringLiteral("size_y"), size_y},
      {QStringLiteral("size_z"), 1.0},
      {QStringLiteral("x"), double(position.x)},
      {QStringLiteral("y"), double(position.y)},
      {QStringLiteral("z"), double(position.z)},
      {K_NAME, shape_name},
      {QStringLiteral("anchored"), true},
      {QStringLiteral("can_collide"), true},
      {QStringLiteral("locked"), false},
  };
  block_metadata.insert(node, r);
  _apply_properties_to_block(node, r);
  _append_block(node);
  return node;
}

MeshNode* GameMain::add_block_from_metadata(const QVariant& record) {
  if (!engine::is_map(record)) return nullptr;
  QVariantMap r = engine::deep_copy(record.toMap());
  MeshNode* node = _build_block_node(engine::vget_string(r, K_TYPE, QStringLiteral("Cube")), vec_of(r, "x", "y", "z", 0.0f));
  QString id = engine::vget_string(r, K_ID);
  if (id.isEmpty() || _id_in_use(id)) id = _generate_unique_id();
  r.insert(K_ID, id);
  node->set_meta(K_ID, id);
  node->set_meta(K_NAME, engine::vget_string(r, K_NAME, QStringLiteral("Block")));
  block_metadata.insert(node, r);
  _apply_properties_to_block(node, r);
  _append_block(node);
  _queue_sculpture_rebuild(node, r);
  _sync_blocks_to_project();
  return node;
}

MeshNode* GameMain::add_gap_fill_block(const QList<vec3>& points, const QString& color, const QString& material) {
  if (points.size() != 6) return nullptr;
  vec3 centre(0.0f);
  for (const vec3& p : points) centre += p;
  centre /= 6.0f;
  MeshNode* node = _build_block_node(QStringLiteral("GapFill"), centre);
  const QString id = _generate_unique_id();
  node->set_meta(K_ID, id);
  node->set_meta(K_NAME, QStringLiteral("GapFill"));
  QVariantList gap;
  gap.reserve(18);
  for (const vec3& p : points) {
    const vec3 d = p - centre;
    gap << double(d.x) << double(d.y) << double(d.z);
  }
  const QVariantMap r = {
      {K_ID, id},
      {K_TYPE, QStringLiteral("GapFill")},
      {QStringLiteral("material"), material},
      {QStringLiteral("color"), color},
      {QStringLiteral("transparency"), 0.0},
      {QStringLiteral("parent_id"), QString()},
      {QStringLiteral("rot_x"), 0.0},
      {QStringLiteral("rot_y"), 0.0},
      {QStringLiteral("rot_z"), 0.0},
      {QStringLiteral("size_x"), 1.0},
      {QStringLiteral("size_y"), 1.0},
      {QStringLiteral("size_z"), 1.0},
      {QStringLiteral("x"), double(centre.x)},
      {QStringLiteral("y"), double(centre.y)},
      {QStringLiteral("z"), double(centre.z)},
      {K_NAME, QStringLiteral("GapFill")},
      {QStringLiteral("anchored"), true},
      {QStringLiteral("can_collide"), true},
      {QStringLiteral("locked"), false},
      {QStringLiteral("gap_points"), gap},
  };
  block_metadata.insert(node, r);
  _apply_properties_to_block(node, r);
  _append_block(node);
  _sync_blocks_to_project();
  print(QStringLiteral("🔺 GapFill created: %1").arg(id));
  return node;
}

// ---------------------------------------------------------------- changing blocks

void GameMain::update_block_property(MeshNode* block, const QString& key, const QVariant& value) {
  if (!is_alive(block)) return;
  if (engine::is_number(value) && !std::isfinite(value.toDouble())) return;
  QVariantMap& r = block_metadata[block];
  r.insert(key, value);
  _apply_properties_to_block(block, r);
  ++blocks_revision;
}

void GameMain::save_block_to_json(MeshNode* block) {
  if (!block || !block->has_meta(K_ID) || !block_metadata.contains(block)) return;
  QVariantMap& r = block_metadata[block];
  const vec3 pos = block->position();
  const vec3 scale = block->scale();
  const vec3 rot = block->rotation();
  const bool moved = std::abs(double(scale.x) - engine::vget_double(r, QStringLiteral("size_x"), 1.0)) > 0.001 ||
                     std::abs(double(pos.x) - engine::vget_double(r, QStringLiteral("x"), 0.0)) > 0.001 ||
                     std::abs(double(pos.z) - engine::vget_double(r, QStringLiteral("z"), 0.0)) > 0.001;
  if (moved) {
    print(QStringLiteral("💾 save_block_to_json: id=%1 scale=(%2, %3, %4) pos=(%5, %6, %7)")
              .arg(block->get_meta(K_ID).toString())
              .arg(double(scale.x)).arg(double(scale.y)).arg(double(scale.z))
              .arg(double(pos.x)).arg(double(pos.y)).arg(double(pos.z)));
  }
  r.insert(QStringLiteral("x"), double(pos.x));
  r.insert(QStringLiteral("y"), double(pos.y));
  r.insert(QStringLiteral("z"), double(pos.z));
  r.insert(QStringLiteral("size_x"), double(scale.x));
  r.insert(QStringLiteral("size_y"), double(scale.y));
  r.insert(QStringLiteral("size_z"), double(scale.z));
  r.insert(QStringLiteral("rot_x"), double(rot.x));
  r.insert(QStringLiteral("rot_y"), double(rot.y));
  r.insert(QStringLiteral("rot_z"), double(rot.z));
  ++blocks_revision;
}

void GameMain::rename_block(MeshNode* block, const QString& name) {
  if (!is_alive(block)) return;
  block_metadata[block].insert(K_NAME, name);
  block->set_meta(K_NAME, name);
  _sync_blocks_to_project();
}

MeshNode* GameMain::duplicate_block(MeshNode* block, bool in_place, const vec3& offset) {
  if (!is_alive(block)) return nullptr;
  QVariantMap r = engine::deep_copy(block_metadata.value(block));
  r.insert(K_ID, _generate_unique_id());
  if (!in_place) {
    r.insert(QStringLiteral("x"), engine::vget_double(r, QStringLiteral("x")) + offset.x);
    r.insert(QStringLiteral("y"), engine::vget_double(r, QStringLiteral("y")) + offset.y);
    r.insert(QStringLiteral("z"), engine::vget_double(r, QStringLiteral("z")) + offset.z);
  }
  const QString old_id = block->get_meta(K_ID).toString();
  MeshNode* made = add_block_from_metadata(r);
  if (!made || old_id.isEmpty()) return made;
  const QString new_id = made->get_meta(K_ID).toString();

  print(QStringLiteral("🔬 duplicate_block: old_id='%1', scripts in GameMain=%2").arg(old_id).arg(scripts.size()));
  for (const QVariantMap& s : scripts) {
    print(QStringLiteral("      script id=%1 name=%2 ParentId='%3'")
              .arg(s.value(S_ID).toString(), s.value(S_NAME).toString(), s.value(S_PARENT).toString()));
  }
  QList<QVariantMap> new_scripts;
  for (const QVariantMap& s : scripts) {
    if (s.value(S_PARENT).toString() != old_id) continue;
    QVariantMap c = engine::deep_copy(s);
    c.insert(S_ID, _generate_unique_id());
    c.insert(S_PARENT, new_id);
    new_scripts.append(c);
  }
  scripts.append(new_scripts);
  print(QStringLiteral("🔬 duplicate_block: scripts copied = %1").arg(new_scripts.size()));

  QList<QVariantMap> new_entities;
  for (const QVariantMap& e : entities) {
    const QString t = e.value(S_TYPE).toString();
    if (t != QLatin1String("Light") && !component_types().contains(t)) continue;
    if (e.value(S_PARENT).toString() != old_id) continue;
    QVariantMap c = engine::deep_copy(e);
    c.insert(S_ID, _generate_unique_id());
    c.insert(S_PARENT, new_id);
    new_entities.append(c);
  }
  entities.append(new_entities);

  _sync_scripts_to_project();
  _sync_entities_to_project();
  _refresh_component_nodes();
  print(QStringLiteral("📋 Block duplicated: %1 -> %2").arg(old_id, new_id));
  return made;
}

void GameMain::remove_block(MeshNode* block) {
  if (!is_alive(block)) return;
  const QString id = block->get_meta(K_ID).toString();
  bool lights_changed = false;
  bool components_changed = false;
  for (int i = int(entities.size()) - 1; i >= 0; --i) {
    const QVariantMap& e = entities[i];
    if (id.isEmpty() || e.value(S_PARENT).toString() != id) continue;
    const QString t = e.value(S_TYPE).toString();
    if (t == QLatin1String("Light")) lights_changed = true;
    else if (component_types().contains(t)) components_changed = true;
    else continue;
    entities.removeAt(i);
  }
  _entity_at.clear();
  if (lights_changed) _rebuild_light_nodes();
  if (components_changed) _rebuild_component_nodes();
  _forget_block(block);
  block->queue_free();
  _sync_blocks_to_project();
  _sync_entities_to_project();
}

bool GameMain::remove_block_by_id(const QString& id) {
  MeshNode* b = get_block_by_id(id);
  if (!b) return false;
  remove_block(b);
  return true;
}

// ---------------------------------------------------------------- notifications

void GameMain::_sync_blocks_to_project() {
  ++blocks_revision;
  if (_bulk_depth > 0 || !project_manager) return;
  _block_copy_queued = true;
  if (_block_copy_scheduled) return;
  _block_copy_scheduled = true;
  QPointer<GameMain> self(this);
  _call_deferred([self] {
    if (self) self->_flush_blocks_to_project();
  });
}

void GameMain::_flush_blocks_to_project() {
  _block_copy_scheduled = false;
  if (!_block_copy_queued) return;
  _block_copy_queued = false;
  if (!project_manager) return;
  QVariantList records = get_all_blocks_data();
  project_manager->update_blocks(_sanitize_blocks_data(records));
}

void GameMain::_sync_entities_to_project() {
  ++entities_revision;
  if (_bulk_depth > 0 || !project_manager) return;
  project_manager->update_entities(entities_data());
}

void GameMain::_sync_scripts_to_project() {
  ++scripts_revision;
  if (_bulk_depth > 0 || !project_manager) return;
  project_manager->update_scripts(_duplicate_scripts());
}

void GameMain::begin_bulk_sync() { ++_bulk_depth; }

void GameMain::end_bulk_sync() {
  if (_bulk_depth > 0) --_bulk_depth;
  if (_bulk_depth > 0) return;
  _sync_blocks_to_project();
  _sync_entities_to_project();
  _sync_scripts_to_project();
  if (_component_refresh_queued) {
    _component_refresh_queued = false;
    _refresh_component_nodes();
  }
}

void GameMain::_rebuild_light_nodes() { Q_EMIT light_nodes_rebuild_requested(); }

void GameMain::_rebuild_component_nodes() { Q_EMIT component_nodes_rebuild_requested(); }

void GameMain::_refresh_component_nodes() {
  if (_bulk_depth > 0) {
    _component_refresh_queued = true;
    return;
  }
  Q_EMIT component_nodes_refresh_requested();
}

// ---------------------------------------------------------------- saving

bool GameMain::save_project() {
  if (!project_manager) {
    print(QStringLiteral("⚠️ No ProjectManager - cannot save (blocks in scene: %1)").arg(blocks.size()));
    return false;
  }
  const QString path = project_manager->get_project_path();
  if (path.isEmpty()) {
    // The close path announces a save before calling here; say plainly that the
    // world was not written rather than leave that announcement standing.
    if (!blocks.isEmpty())
      print(QStringLiteral("⚠️ Nothing saved: the world has no project file (blocks in scene: %1). "
                           "Use File -> Save As to keep it.")
                .arg(blocks.size()));
    return false;
  }
  QVariantList records = get_all_blocks_data();
  _sanitize_blocks_data(records);
  if (records.isEmpty()) {
    const int in_doc = int(list_or_empty(project_manager->current_project_data, K_BLOCKS).size());
    if (in_doc > 0) {
      print(QStringLiteral("🛑 SAVE BLOCKED: blocks in scene = 0, but project has %1 block(s). The file was NOT "
                           "overwritten to avoid destroying the world. If an empty world is really intended, use "
                           "File -> New Project.")
                .arg(in_doc));
      return false;
    }
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
      const QVariant parsed = engine::Json::parse(f.readAll()).value;
      if (engine::is_map(parsed)) {
        const int in_file = int(list_or_empty(parsed.toMap(), K_BLOCKS).size());
        if (in_file > 0) {
          print(QStringLiteral("🛑 SAVE BLOCKED: blocks in scene = 0, but file has %1 block(s). The file was NOT "
                               "overwritten.")
                    .arg(in_file));
          return false;
        }
      }
    }
  }
  project_manager->update_blocks(records);
  project_manager->update_scripts(_duplicate_scripts());
  project_manager->update_entities(entities_data());
  return project_manager->save_project();
}

// ---------------------------------------------------------------- project notifications

void GameMain::_on_project_loaded(const QVariantMap& document) {
  print(QStringLiteral("Project loaded in GameMain"));
  if (engine::to_bool(document.value(QStringLiteral("_loaded_by_connector")), false)) {
    print(QStringLiteral("GameMain: project already loaded by Connector, skipping"));
    return;
  }
  load_blocks_from_data(document);
  load_scripts_from_data(document);
}

void GameMain::_on_project_saved(const QVariantMap&) { print(QStringLiteral("Project saved in GameMain")); }

// ---------------------------------------------------------------- scripts

int GameMain::_record_index(const QList<QVariantMap>& records, QHash<QString, int>& at, const QString& id) {
  if (id.isEmpty()) return -1;
  // The lists are live for callers, so a remembered place is checked before
  // use and a miss indexes the list again (first record of an id wins).
  auto it = at.constFind(id);
  if (it != at.constEnd() && *it < records.size() && records[*it].value(S_ID).toString() == id) return *it;
  at.clear();
  int found = -1;
  for (int i = 0; i < records.size(); ++i) {
    const QString rid = records[i].value(S_ID).toString();
    if (!at.contains(rid)) at.insert(rid, i);
    if (found < 0 && rid == id) found = i;
  }
  return found;
}

int GameMain::_script_index(const QString& id) { return _record_index(scripts, _script_at, id); }

QVariantMap* GameMain::get_script_by_id(const QString& id) {
  const int i = _script_index(id);
  return i < 0 ? nullptr : &scripts[i];
}

QVariantMap& GameMain::add_script(const QString& name, const QString& parent_id, const QString& source) {
  const QVariantMap r = {{S_ID, _generate_unique_id()},
                         {S_NAME, name},
                         {S_PARENT, parent_id},
                         {QStringLiteral("Source"), source},
                         {QStringLiteral("Enabled"), true}};
  scripts.append(r);
  _script_at.insert(r.value(S_ID).toString(), int(scripts.size()) - 1);
  _sync_scripts_to_project();
  return scripts.last();
}

bool GameMain::update_script(const QString& id, const QVariantMap& changes) {
  QVariantMap* s = get_script_by_id(id);
  if (!s) return false;
  for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) s->insert(it.key(), it.value());
  _sync_scripts_to_project();
  return true;
}

bool GameMain::rename_script(const QString& id, const QString& name) { return update_script(id, {{S_NAME, name}}); }

bool GameMain::remove_script(const QString& id) {
  const int i = _script_index(id);
  if (i < 0) {
    if (get_block_by_id(id))
      print(QStringLiteral("⚠️ remove_script: %1 — this is a block, not a script. The object was NOT deleted.").arg(id));
    else if (get_entity_by_id(id))
      print(QStringLiteral("⚠️ remove_script: %1 — this is a entity, not a script. The object was NOT deleted.").arg(id));
    else
      print(QStringLiteral("⚠️ remove_script: script %1 not found").arg(id));
    return false;
  }
  scripts.removeAt(i);
  _script_at.clear();
  _sync_scripts_to_project();
  print(QStringLiteral("🗑️ Script removed: %1").arg(id));
  return true;
}

void GameMain::load_scripts_from_data(const QVariantMap& document) {
  scripts = dict_copies(list_or_empty(document, K_SCRIPTS));
  _script_at.clear();
}

QVariantList GameMain::_duplicate_scripts() const { return to_variant_list(scripts); }

bool GameMain::copy_script_to_clipboard(const QString& id) {
  QVariantMap* s = get_script_by_id(id);
  if (!s) return false;
  script_clipboard = engine::deep_copy(*s);
  return true;
}

bool GameMain::cut_script_to_clipboard(const QString& id) {
  if (!copy_script_to_clipboard(id)) return false;
  return remove_script(id);
}

QString GameMain::paste_script_from_clipboard(const QString& target_parent_id) {
  if (script_clipboard.isEmpty()) return QString();
  QVariantMap c = engine::deep_copy(script_clipboard);
  const QString id = _generate_unique_id();
  c.insert(S_ID, id);
  c.insert(S_PARENT, target_parent_id.isEmpty() ? script_clipboard.value(S_PARENT).toString() : target_parent_id);
  c.insert(S_NAME, engine::vget_string(script_clipboard, S_NAME, QStringLiteral("Script")) + QStringLiteral(" Copy"));
  scripts.append(c);
  _sync_scripts_to_project();
  return id;
}

QString GameMain::duplicate_script(const QString& id) {
  QVariantMap* s = get_script_by_id(id);
  if (!s) return QString();
  QVariantMap c = engine::deep_copy(*s);
  const QString new_id = _generate_unique_id();
  c.insert(S_ID, new_id);
  c.insert(S_NAME, engine::vget_string(*s, S_NAME, QStringLiteral("Script")) + QStringLiteral(" Copy"));
  scripts.append(c);
  _sync_scripts_to_project();
  return new_id;
}

// ---------------------------------------------------------------- entities

int GameMain::_entity_index(const QString& id) { return _record_index(entities, _entity_at, id); }

QVariantMap* GameMain::get_entity_by_id(const QString& id) {
  const int i = _entity_index(id);
  return i < 0 ? nullptr : &entities[i];
}

QVariantList GameMain::entities_data() const { return to_variant_list(entities); }

void GameMain::apply_entities_and_scripts(const QVariantList& new_entities, const QVariantList& new_scripts) {
  entities = dict_copies(new_entities);
  scripts = dict_copies(new_scripts);
  _entity_at.clear();
  _script_at.clear();
  _rebuild_light_nodes();
  _sync_entities_to_project();
  if (project_manager) project_manager->update_scripts(_duplicate_scripts());
}

// ---------------------------------------------------------------- snapshots

QVariantList GameMain::get_all_blocks_data() const {
  QVariantList out;
  out.reserve(blocks.size());
  for (const BlockRef& b : blocks) {
    if (b && block_metadata.contains(b)) out.append(_block_entry(b));
  }
  return out;
}

QVariantMap GameMain::get_block_data(const QString& id) const {
  MeshNode* b = get_block_by_id(id);
  return b ? _block_entry(b) : QVariantMap();
}

QVariantMap GameMain::get_world_snapshot() {
  QElapsedTimer t;
  t.start();
  QVariantMap snap;
  const QVariantList b = get_all_blocks_data();
  snap.insert(K_BLOCKS, b);
  snap.insert(K_ENTITIES, entities_data());
  snap.insert(K_SCRIPTS, _duplicate_scripts());
  print(QStringLiteral("[PERF] get_world_snapshot: blocks=%1 entities=%2 scripts=%3 ms=%4")
            .arg(b.size())
            .arg(entities.size())
            .arg(scripts.size())
            .arg(t.elapsed()));
  return snap;
}

void GameMain::restore_world_snapshot(const QVariantMap& snapshot) {
  if (snapshot.isEmpty()) return;
  QElapsedTimer t;
  t.start();
  const QVariantList new_blocks = list_or_empty(snapshot, K_BLOCKS);
  const QVariantList new_entities = list_or_empty(snapshot, K_ENTITIES);
  const QVariantList new_scripts = list_or_empty(snapshot, K_SCRIPTS);
  if (new_blocks.isEmpty() && !blocks.isEmpty()) {
    print(QStringLiteral("🛑 UNDO BLOCKED: snapshot contains 0 blocks, but the scene has %1. The world was NOT touched "
                         "to avoid destroying it. The history step was probably captured incorrectly.")
              .arg(blocks.size()));
    return;
  }
  _restore_blocks_reconcile(new_blocks);
  entities = dict_copies(new_entities);
  scripts = dict_copies(new_scripts);
  _entity_at.clear();
  _script_at.clear();
  _rebuild_light_nodes();
  _rebuild_component_nodes();
  _sync_blocks_to_project();
  _sync_entities_to_project();
  _sync_scripts_to_project();
  print(QStringLiteral("♻️ World restored: %1 blocks, %2 entities, %3 scripts")
            .arg(blocks.size())
            .arg(entities.size())
            .arg(scripts.size()));
  print(QStringLiteral("[PERF] restore_world_snapshot: ms=%1").arg(t.elapsed()));
}

void GameMain::_restore_blocks_reconcile(const QVariantList& records) {
  QElapsedTimer t;
  t.start();
  const QList<BlockRef> old_blocks = blocks;
  const QHash<MeshNode*, QVariantMap> old_records = block_metadata;
  QHash<QString, MeshNode*> by_id;
  by_id.reserve(old_blocks.size());
  for (const BlockRef& b : old_blocks) {
    if (!b) continue;
    const QString id = b->get_meta(K_ID).toString();
    if (!id.isEmpty()) by_id.insert(id, b);  // a later duplicate wins
  }

  blocks.clear();
  block_metadata.clear();
  _block_index.clear();
  _block_id_count.clear();
  blocks.reserve(records.size());
  block_metadata.reserve(records.size());
  QSet<MeshNode*> reused;
  reused.reserve(records.size());

  for (const QVariant& v : records) {
    if (!engine::is_map(v)) continue;
    const QVariantMap r = _metadata_from_entry(v.toMap());
    const QString id = r.value(K_ID).toString();
    MeshNode* node = id.isEmpty() ? nullptr : by_id.value(id);
    if (node && !reused.contains(node)) {
      auto old = old_records.constFind(node);
      const QString old_type = old != old_records.constEnd() ? old->value(K_TYPE).toString() : node->get_meta(K_TYPE).toString();
      if (old_type == r.value(K_TYPE).toString()) {
        reused.insert(node);
        block_metadata.insert(node, r);
        node->set_meta(K_ID, id);
        node->set_meta(K_NAME, engine::vget_string(r, K_NAME, QStringLiteral("Brick")));
        _apply_properties_to_block(node, r);
        _append_block(node);
        _queue_sculpture_rebuild(node, r);
        continue;
      }
    }
    _create_block_from_entry(v.toMap());
  }

  for (const BlockRef& b : old_blocks) {
    if (b && !reused.contains(b)) b->queue_free();
  }
  print(QStringLiteral("[PERF] _restore_blocks_reconcile: blocks=%1 ms=%2").arg(blocks.size()).arg(t.elapsed()));
}
