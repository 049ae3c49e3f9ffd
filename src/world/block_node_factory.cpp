/*
 * Builds block nodes from records and reads records back from nodes. The Studio path makes a plain
 * mesh node with a static body and then runs `apply`, which can be repeated whenever the record
 * changes. The game path sets everything once on a solid mesh node, drawing with shared looks and
 * tables. Reading back trusts the node for what tools and scripts change there, and falls back to
 * the stored record or to metadata where the drawn material would mislead.
 */
#include "world/block_node_factory.h"

#include "engine/core/resources.h"
#include "engine/core/variant_util.h"
#include "engine/math/color_text.h"
#include "engine/physics/solid_mesh_node.h"
#include "engine/physics/static_body.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/standard_material.h"
#include "world/block_fields.h"
#include "world/block_keys.h"
#include "world/block_look_cache.h"
#include "world/block_meta_tables.h"
#include "world/block_shapes.h"
#include "world/seat_block.h"
#include "world/spawn_block.h"

#include <algorithm>
#include <cmath>

using engine::MeshNode;
using engine::vec3;
using Field = BlockRecord::Field;

namespace {

// Tables of the Studio's blocks, bounded like the game's.
BlockMetaTables& studio_tables() {
  // One cache serves all Studio blocks for the life of the program, since `apply` is static and
  // has no owner to hold it.
  static BlockMetaTables tables(4096);
  return tables;
}

// Looks at direct children only. It gives null for a solid mesh node that has just its own
// collision.
engine::StaticBody* first_body(MeshNode* block) {
  for (engine::Node* c : block->children()) {
    if (auto* body = qobject_cast<engine::StaticBody*>(c)) return body;
  }
  return nullptr;
}

// A gap fill carries its own prism.
void apply_prism(MeshNode* block, const BlockRecord& r) {
  const QList<vec3> pts = BlockShapes::points_from_flat(r.extra.value(BlockKeys::GAP_POINTS));
  // A prism has exactly six corners; with another count the node keeps the mesh and shape it
  // already has.
  if (pts.size() != 6) return;
  const engine::MeshPtr prism = BlockShapes::make_prism_mesh(pts);
  block->set_mesh(prism);
  engine::Shape hull = engine::Shape::convex_hull(prism->triangle_soup());
  // Corners that enclose no usable hull fall back to a unit box, which the node's scale then
  // stretches to the block's size.
  if (!hull.is_valid()) hull = engine::Shape::box(vec3(1.0f));
  hull.set_margin(BlockShapes::COLLISION_MARGIN);
  for (engine::Node* c : block->children()) {
    if (auto* body = qobject_cast<engine::StaticBody*>(c)) body->set_own_shape(hull);
  }
}

// Collision follows the node's scale from a unit shape.
void reset_unit_shapes(MeshNode* block) {
  engine::StaticBody* body = first_body(block);
  if (!body) return;
  engine::Shape s = body->own_shape();
  switch (s.type()) {
    case engine::Shape::Type::Box: s.set_size(vec3(1.0f)); break;
    case engine::Shape::Type::Sphere: s.set_radius(0.5f); break;
    case engine::Shape::Type::Cylinder:
      s.set_radius(0.5f);
      s.set_height(1.0f);
      break;
    // Hulls and other shapes have no size to reset here, so a gap fill's prism passes through
    // untouched.
    default: break;
  }
  if (s != body->own_shape()) body->set_own_shape(s);
}

bool is_negated_look(const MeshNode& block) {
  return BlockFields::sculpt_negate(block) && BlockFields::type(block) != QLatin1String("Sculpture");
}

// Compares mesh pointers, not geometry, so it depends on `create_mesh` returning the same mesh for
// a name each time. A prism or baked mesh matches none and reads as a cube.
QString type_from_mesh(const MeshNode& block) {
  const engine::MeshPtr& mesh = block.mesh();
  if (!mesh) return QStringLiteral("Cube");
  for (const char* name : {"Sphere", "Cylinder", "Wedge", "Capsule", "Torus"}) {
    if (mesh == BlockShapes::create_mesh(QString::fromLatin1(name))) return QString::fromLatin1(name);
  }
  return QStringLiteral("Cube");
}

MeshNode* new_node(const BlockRecord& r, const QString& node_name, BlockNodeFactory::Face face) {
  // A game block holds its own collision; the Studio's tools find a block by its body.
  MeshNode* node = face == BlockNodeFactory::Face::Game ? new engine::SolidMeshNode(node_name) : new MeshNode(node_name);
  node->set_mesh(BlockShapes::create_mesh(r.type));
  return node;
}

MeshNode* create_for_studio(const BlockRecord& r, BlockLookCache& looks, const QString& node_name) {
  MeshNode* node = new_node(r, node_name, BlockNodeFactory::Face::Studio);
  node->set_position(r.position());
  // The body must exist before `apply`, whose prism and unit shape steps look for it among the
  // children.
  BlockNodeFactory::add_collider(node, r.type, true);
  // The store sets the id and the name.
  node->reserve_meta(2);
  BlockNodeFactory::apply(node, r, looks);
  return node;
}

// The game's material for the look, shared with every block of it.
void draw_game_look(MeshNode* block, const QString& color, double transparency, const QString& material,
                    BlockLookCache& looks) {
  // The block's scale must be set first, because it is part of the look. A transparency of 0.25
  // asks for an opacity of 0.75.
  block->set_surface_override_material(
      0, looks.shared(material, engine::ColorText::parse(color), 1.0 - transparency, block->scale()));
}

MeshNode* create_for_game(const BlockRecord& r, BlockLookCache& looks, BlockMetaTables* tables,
                          const QString& node_name) {
  MeshNode* block = new_node(r, node_name, BlockNodeFactory::Face::Game);
  const vec3 given = r.size();
  // The floor also catches zero and negative sizes, so a record's size of (0, 2, -1) becomes
  // (0.001, 2, 0.001).
  vec3 size(std::max(given.x, 0.001f), std::max(given.y, 0.001f), std::max(given.z, 0.001f));
  block->set_visibility_range_end(BlockNodeFactory::visibility_range_for(size));
  // Flat pads keep their own thickness when a record says height 1; the
  // drawing distance above comes from the height before.
  if (std::abs(size.y - 1.0f) < 0.001f) {
    if (r.type == QLatin1String("SpawnBlock")) size.y = float(SpawnBlock::THICKNESS);
    else if (r.type == QLatin1String("SeatBlock")) size.y = float(SeatBlock::SEAT_THICKNESS);
  }
  block->set_position(r.position());
  block->set_rotation(r.rotation());
  block->set_scale(size);

  // Filled by position, so the order must follow the struct's fields. `runtime` is left at its
  // default of true, which adds runtime_physics to the table.
  const BlockMetaTables::Common common{r.type,
                                       r.material_name(),
                                       r.color_text(),
                                       r.parent(),
                                       r.sculpt_role,
                                       r.transparency_value(),
                                       r.anchored,
                                       r.locked,
                                       r.can_collide,
                                       r.sculpt_negate,
                                       r.sculpture_use_single_color};
  draw_game_look(block, common.color, common.transparency, common.material, looks);
  BlockNodeFactory::add_collider(block, r.type, r.can_collide);

  // Most keys come from the table of the block's combination of fields; the
  // block holds only its id, name and operations itself.
  block->reserve_meta(1 + (r.id.isEmpty() ? 0 : 1) + (r.holds(Field::SculptureOps) ? 1 : 0));
  // Without a cache a temporary one builds the table; the returned pointer keeps it alive after
  // the temporary is gone.
  block->share_meta(tables ? tables->table(common) : BlockMetaTables().table(common));
  if (!r.id.isEmpty()) block->set_meta(BlockKeys::ID, r.id);
  block->set_meta(BlockKeys::NAME, r.name);
  // Copied in depth so that later edits to the record's nested lists cannot reach the node.
  if (r.holds(Field::SculptureOps)) block->set_meta(BlockKeys::SCULPTURE_OPS, engine::deep_copy(QVariant(r.sculpture_ops)));

  if (r.type == QLatin1String("SpawnBlock")) SpawnBlock::attach_decal(block);
  // Replaces only the drawn look. The metadata keeps the block's own colour, which `record_of`
  // reads back for such an operand.
  if (r.sculpt_negate && r.type != QLatin1String("Sculpture")) {
    block->set_surface_override_material(0, BlockLookCache::negated_look());
  }
  return block;
}

}  // namespace

MeshNode* BlockNodeFactory::create(const BlockRecord& r, Face face, BlockLookCache& looks, const QString& node_name,
                                   BlockMetaTables* tables) {
  return face == Face::Studio ? create_for_studio(r, looks, node_name) : create_for_game(r, looks, tables, node_name);
}

// Expects a node that already has its mesh and collider. It may run many times on the same node,
// so its steps either overwrite what is there or check for it first.
void BlockNodeFactory::apply(MeshNode* block, const BlockRecord& r, BlockLookCache& looks) {
  if (!block) return;
  const QString& type = r.type;
  const bool sculpture = type == QLatin1String("Sculpture");

  // Comes before the surfaces are set, because it replaces the mesh they belong to, and before the
  // unit shape reset, which leaves a hull alone.
  if (type == QLatin1String("GapFill")) apply_prism(block, r);

  const engine::Color color = engine::ColorText::parse(r.color_text());
  const engine::StandardMaterialPtr material =
      looks.material(r.material_name(), color, 1.0 - r.transparency_value(), r.size());

  // The record's fields as one table shared with the blocks alike; the node
  // keeps only its id, name and a sculpture's operations itself.
  BlockMetaTables::Common common{type,
                                 r.material_name(),
                                 color.to_hex(),
                                 r.parent(),
                                 r.sculpt_role,
                                 r.transparency_value(),
                                 r.anchored,
                                 r.locked,
                                 r.can_collide,
                                 r.sculpt_negate,
                                 sculpture && r.sculpture_use_single_color,
                                 false};
  // The colour goes in as the hex text of the parsed value, so different spellings of one colour
  // share a table. The single colour flag is forced to false for anything but a sculpture, so a
  // stray value does not split tables either.
  block->share_meta(studio_tables().table(common));
  if (sculpture) block->set_meta(BlockKeys::SCULPTURE_OPS, engine::deep_copy(QVariant(r.sculpture_ops)));

  if (sculpture && block->surface_count() > 0) {
    // A baked sculpture may show its operands' own materials.
    const bool own_materials = engine::to_bool(block->get_meta(BlockKeys::SCULPTURE_MESH_HAS_MATERIALS), false);
    // The operands' materials show only when the bake supplied them and the single colour flag is
    // off. A null override then lets the mesh's own material through, and clears one left by an
    // earlier call.
    const bool single = r.sculpture_use_single_color || !own_materials;
    for (int i = 0; i < block->surface_count(); ++i)
      block->set_surface_override_material(i, single ? engine::MaterialPtr(material) : nullptr);
  } else {
    block->set_surface_override_material(0, material);
  }
  // Runs after the normal look so that the marking wins. A sculpture keeps its normal look even
  // when it is negated.
  if (!sculpture && r.sculpt_negate) block->set_surface_override_material(0, BlockLookCache::negated_look());

  // The check keeps a repeated `apply` from stacking a second icon on the pad.
  if (type == QLatin1String("SpawnBlock") && !block->find_child(BlockKeys::DECAL_NAME, false)) {
    SpawnBlock::attach_decal(block);
  }
  block->set_scale(r.size());
  // The node's scale already carries the size, so a box with a size of its own would be scaled
  // twice: 2 in the shape and 2 on the node would collide as 4.
  reset_unit_shapes(block);
  block->set_rotation(r.rotation());
  block->set_position(r.position());
}

// Starts from the stored record, so fields that are not read from the node come back unchanged.
BlockRecord BlockNodeFactory::record_of(const engine::Node3D& node, const BlockRecord& stored) {
  BlockRecord out = stored;
  out.set_transform(node.position(), node.scale(), node.rotation());
  // Scripts and tools flip these on the node directly, so the node wins.
  for (Field f : {Field::Anchored, Field::CanCollide, Field::Locked}) {
    const QString& key = BlockRecord::metadata_key(f);
    // A key missing on the node leaves the stored value standing.
    if (node.has_meta(key)) out.set(f, node.get_meta(key));
  }
  for (Field f : {Field::SculptNegate, Field::SculptRole}) {
    const QString& key = BlockRecord::metadata_key(f);
    // The reverse precedence of the loop above: the stored record wins, and the node only fills a
    // gap.
    if (!stored.holds(f) && node.has_meta(key)) out.set(f, node.get_meta(key));
  }
  return out;
}

// Needs no stored record. Type, colour and the rest each have a fallback, so a node with little
// metadata still yields a complete record.
BlockRecord BlockNodeFactory::record_of(const MeshNode& block) {
  BlockRecord r;
  r.type = BlockFields::type(block);
  if (r.type.isEmpty()) r.type = type_from_mesh(block);

  QString color = QStringLiteral("#FFFFFF");
  double transparency = 0.0;
  const bool has_color = block.has_meta(BlockKeys::COLOR);
  const double meta_transparency = std::clamp(BlockFields::transparency(block), 0.0, 1.0);
  engine::MaterialPtr drawn = block.surface_override_material(0);
  // The override is what the viewer sees; the mesh's own material counts only when there is none.
  // If neither is a standard material, the white, opaque defaults above stay.
  if (!drawn && block.mesh() && block.mesh()->surface_count() > 0) drawn = block.mesh()->surface_material(0);
  const auto standard = std::dynamic_pointer_cast<engine::StandardMaterial>(drawn);
  if (has_color && is_negated_look(block)) {
    // The red see-through look only marks a subtracting operand; the block's
    // own colour is what the user chose and what must travel.
    color = BlockFields::color(block);
    transparency = meta_transparency;
  } else if (standard) {
    if (BlockFields::material(block) == QLatin1String("Bricks") &&
        engine::Resources::exists(QStringLiteral("textures/bricks_mortar.png")) && has_color) {
      // Baked bricks are drawn with a white albedo; the tint lives in the metadata.
      color = BlockFields::color(block);
      transparency = meta_transparency;
    } else {
      // The reverse of how a look is built: an albedo alpha of 0.75 gives a transparency of 0.25.
      const engine::Color c = standard->albedo_color();
      color = c.to_hex();
      transparency = std::clamp(1.0 - double(c.a), 0.0, 1.0);
    }
  }

  r.id = BlockFields::id(block);
  r.name = BlockFields::name(block, r.type);
  r.material = BlockFields::material(block, QStringLiteral("Plastic"));
  r.color = color;
  r.transparency = transparency;
  r.parent_id = BlockFields::parent_id(block);
  r.set_transform(block.position(), block.scale(), block.rotation());
  r.anchored = BlockFields::anchored(block);
  r.can_collide = BlockFields::can_collide(block);
  r.locked = BlockFields::locked(block);
  r.sculpt_negate = BlockFields::sculpt_negate(block);
  r.sculpt_role = BlockFields::sculpt_role(block);
  const QVariant ops = block.get_meta(BlockKeys::SCULPTURE_OPS);
  r.sculpture_ops = engine::is_list(ops) ? engine::deep_copy(ops).toList() : QVariantList();
  r.sculpture_use_single_color = BlockFields::single_color(block);
  // Marks every field as given by setting the low FieldCount bits; with four fields this would be
  // 16 - 1 = 15.
  r.given = (1u << BlockRecord::FieldCount) - 1;
  return r;
}

// Builds the shape from the block's current mesh, so the mesh has to be set before this call.
void BlockNodeFactory::add_collider(MeshNode* block, const QString& shape_name, bool collides) {
  if (!block) return;
  if (auto* solid = qobject_cast<engine::SolidMeshNode*>(block)) {
    solid->set_collision_layer(collides ? BlockKeys::BLOCK_LAYER : 0u);
    solid->set_collision_mask(collides ? BlockKeys::BLOCK_LAYER : 0u);
    // The shape is set even for a block that does not collide, so that turning collision on later
    // only takes a change of layer and mask.
    solid->set_collision_shape(BlockShapes::create_collision_shape(shape_name, block->mesh()));
    return;
  }
  auto* body = new engine::StaticBody(BlockKeys::BODY_NAME);
  body->set_ray_pickable(true);
  body->set_collision_layer(collides ? BlockKeys::BLOCK_LAYER : 0u);
  body->set_collision_mask(collides ? BlockKeys::BLOCK_LAYER : 0u);
  // Only the non-colliding case writes the key, so a body without it counts as enabled.
  if (!collides) body->set_meta(BlockKeys::PHYSICS_DISABLED, true);
  // Held by the body: a shape node per block would cost every block another node.
  body->set_own_shape(BlockShapes::create_collision_shape(shape_name, block->mesh()));
  block->add_child(body);
}

// Draws for the block's current scale, so call it again after a resize if the look depends on
// size. `material` affects only the drawing; its metadata key is not written here.
void BlockNodeFactory::apply_game_material(MeshNode* block, const QString& color, double transparency,
                                           const QString& material, BlockLookCache& looks) {
  if (!block) return;
  draw_game_look(block, color, transparency, material, looks);
  block->set_meta(BlockKeys::COLOR, color);
  block->set_meta(BlockKeys::TRANSPARENCY, transparency);
}

// The largest side decides and the limits are inclusive: (0.4, 0.1, 0.1) gives 45, (1, 4, 1) gives
// 200, and a side above 6 gives 0.
float BlockNodeFactory::visibility_range_for(const vec3& size) {
  const float largest = std::max({size.x, size.y, size.z});
  if (largest <= 0.4f) return 45.0f;
  if (largest <= 1.0f) return 75.0f;
  if (largest <= 2.5f) return 120.0f;
  if (largest <= 6.0f) return 200.0f;
  return 0.0f;
}
