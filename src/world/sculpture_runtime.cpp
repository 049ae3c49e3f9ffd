/*
 * Replaces a sculpture node's placeholder with the mesh of its operands and refits its colliders
 * to match. A rebuild reads the operands from the node's metadata and tries the cache; on a miss
 * it may show a preview while it awaits the bake. Cached and baked meshes go through the same
 * final step, which sets mesh, materials and collision together. The node can be freed while the
 * coroutine is suspended, so it is held by QPointer and tested again after each wait.
 */
#include "world/sculpture_runtime.h"

#include "engine/core/scene_tree.h"
#include "engine/core/variant_util.h"
#include "engine/physics/solid_mesh_node.h"
#include "engine/physics/static_body.h"
#include "engine/scene/mesh_node.h"
#include "world/block_fields.h"
#include "world/block_keys.h"
#include "world/block_physics.h"
#include "world/sculpture_bake.h"
#include "world/sculpture_mesh_cache.h"

using engine::MeshNode;
using engine::MeshPtr;

namespace {

// The mesh goes in first, because the surface count used for the materials and the triangles used
// for collision are both read from the node. Scale and rotation are reset because the operands'
// own placements are already part of the mesh.
void show(MeshNode* node, const MeshPtr& mesh, bool single) {
  node->set_mesh(mesh);
  node->set_scale(engine::vec3(1.0f));
  node->set_rotation(engine::vec3(0.0f));
  if (single) {
    SculptureRuntime::apply_single_material(node);
  } else {
    for (int i = 0; i < mesh->surface_count(); ++i) node->set_surface_override_material(i, mesh->surface_material(i));
  }
  SculptureRuntime::refresh_collision(node);
}

}  // namespace

// One material is built and shared by all surfaces, overriding whatever the mesh brought for its
// tags.
void SculptureRuntime::apply_single_material(MeshNode* node) {
  if (!node) return;
  const engine::MaterialPtr look = SculptureBake::single_color_material(
      BlockFields::color(*node), BlockFields::transparency(*node), BlockFields::material(*node));
  for (int i = 0; i < node->surface_count(); ++i) node->set_surface_override_material(i, look);
}

// Builds one triangle shape and gives it to the node itself, if it is solid, and to its direct
// StaticBody children. An invalid shape returns early, so the old colliders stay.
void SculptureRuntime::refresh_collision(MeshNode* node) {
  if (!node || !node->mesh()) return;
  engine::Shape shape = engine::Shape::triangle_mesh(*node->mesh());
  if (!shape.is_valid()) return;
  if (auto* solid = qobject_cast<engine::SolidMeshNode*>(node)) solid->set_collision_shape(shape);
  for (engine::Node* c : node->children()) {
    if (auto* body = qobject_cast<engine::StaticBody*>(c)) body->set_own_shape(shape);
  }
  // A loose sculpture falls on the hull of what it now looks like, not on its placeholder.
  BlockPhysics::refit_moving_shape(node);
}

engine::Task<> SculptureRuntime::rebuild(QPointer<MeshNode> node) {
  if (!node) co_return;
  const QVariant ops_value = node->get_meta(BlockKeys::SCULPTURE_OPS);
  if (!engine::is_list(ops_value) || ops_value.toList().isEmpty()) co_return;
  // A deep copy keeps the operand list fixed while the bake is suspended, even if the metadata is
  // edited.
  const QVariantList ops = engine::deep_copy(ops_value).toList();
  const bool single = BlockFields::single_color(*node);
  // The pivot is a world position and is part of the cache key, so a node outside the tree cannot
  // be rebuilt.
  if (!node->is_inside_tree()) co_return;
  const glm::dvec3 pivot(node->global_position());
  engine::SceneTree* tree = node->tree();

  // A hit finishes without suspending, so neither a preview nor a bake is started.
  if (MeshPtr hit = SculptureMeshCache::load(SculptureMeshCache::path(ops, single, pivot))) {
    show(node, hit, single);
    co_return;
  }
  QPointer<engine::Node> anchor(node.data());
  // Its operands meanwhile; the collider stays the placeholder's until the bake is in.
  const std::vector<SculptureOperand> parsed = SculptureOperand::read_list(ops);
  const MeshPtr preview = SculptureBake::runs_apart(parsed, SculptureBake::Face::Game)
                              ? SculptureBake::preview(parsed, single, pivot, SculptureBake::Face::Game)
                              : nullptr;
  if (preview && preview->surface_count() > 0) {
    node->set_mesh(preview);
    node->set_scale(engine::vec3(1.0f));
    node->set_rotation(engine::vec3(0.0f));
    if (single) apply_single_material(node);
    else {
      for (int i = 0; i < preview->surface_count(); ++i)
        node->set_surface_override_material(i, preview->surface_material(i));
    }
    // A loose sculpture's body must not put the record's size back on the preview.
    BlockPhysics::refit_moving_shape(node);
  }
  const SculptureBake::Result r =
      co_await SculptureBake::bake(ops, single, pivot, SculptureBake::Face::Game, tree, anchor, nullptr, node.data());
  // A bake that yields nothing leaves the placeholder; a freed node is left alone.
  if (!node || !r.mesh || r.mesh->surface_count() == 0) co_return;
  show(node, r.mesh, single);
}

// The list is taken by value, so the coroutine owns it across its waits. A freed node is skipped
// and the rest go on.
engine::Task<> SculptureRuntime::rebuild_serial(QList<QPointer<MeshNode>> nodes) {
  for (const QPointer<MeshNode>& node : nodes) {
    if (!node) continue;
    // A node outside the tree still has its frame waited for, on the global tree; rebuild then
    // checks it again.
    engine::SceneTree* tree = node->tree() ? node->tree() : engine::SceneTree::instance();
    if (!tree) continue;
    co_await tree->next_frame();
    if (!node) continue;
    co_await rebuild(node);
  }
}
