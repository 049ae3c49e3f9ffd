/*
 * Moves blocks between resting collision and rigid bodies, alone or welded together. A loose block
 * gets a rigid body as its child, and a follower node copies the body's pose back to the block on
 * each physics step. A weld uses one body under its first member, with a follower and collision
 * shapes for each member. Metadata references on blocks and bodies are the only record of these
 * links, so they must be written and removed together with the nodes. Resting collision is
 * switched off while a body drives the block, and back on afterwards.
 */
#include "world/block_physics.h"

#include "engine/core/variant_util.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/solid_mesh_node.h"
#include "engine/physics/static_body.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/node3d.h"
#include "world/block_fields.h"
#include "world/block_keys.h"
#include "world/block_shapes.h"

#include <algorithm>

using engine::Node3D;
using engine::RigidBody;
using engine::Transform3D;
using engine::vec3;

namespace {

// The first four keys sit on blocks and point to the driving body, the follower, the weld body and
// the member's shapes in it. The last sits on the weld body and lists its members.
const QString M_PHYSICS_BODY = QStringLiteral("physics_body");
const QString M_PHYSICS_SYNC = QStringLiteral("physics_sync");
const QString M_WELD_BODY = QStringLiteral("weld_body");
const QString M_WELD_SHAPES = QStringLiteral("weld_shapes");
const QString M_WELD_BLOCKS = QStringLiteral("weld_blocks");
constexpr uint32_t LAYER = BlockKeys::BLOCK_LAYER;

QVariant ref(engine::Node* n) { return QVariant::fromValue(engine::NodeRef(n)); }

engine::Node* node_of(const QVariant& v) {
  if (!v.canConvert<engine::NodeRef>()) return nullptr;
  return v.value<engine::NodeRef>().data();
}

// Gives null for a null node, a missing key or a node of another type, so callers can test the
// result alone.
template <class T> T* meta_node(const engine::Node* n, const QString& key) {
  return n ? qobject_cast<T*>(node_of(n->get_meta(key))) : nullptr;
}

// Bodies carry rotation and place only; the size goes into the collision shape or its node.
Transform3D without_scale(const Transform3D& t) { return {engine::orthonormalized(t.basis), t.origin}; }

// Rotation orthonormalised, axis lengths kept (shear dropped).
Transform3D clean_rotation(const Transform3D& t) {
  // Axis lengths come out positive, so a mirrored axis of length -2 is kept as 2.
  return {engine::basis_scaled(engine::orthonormalized(t.basis), glm::abs(engine::basis_scale(t.basis))), t.origin};
}

QList<engine::StaticBody*> static_bodies(Node3D* block) {
  QList<engine::StaticBody*> out;
  for (engine::Node* c : block->children()) {
    if (auto* s = qobject_cast<engine::StaticBody*>(c)) out.append(s);
  }
  return out;
}

bool in_scene(const Node3D* n) { return n && n->is_inside_tree(); }

// A game block holds its unmoving collision itself.
void set_own_collision(Node3D* block, bool on) {
  // Changes layer and mask but keeps the shape, so collision can return without rebuilding it.
  // Other node types are left as they are.
  if (auto* solid = qobject_cast<engine::SolidMeshNode*>(block)) {
    solid->set_collision_layer(on ? LAYER : 0u);
    solid->set_collision_mask(on ? LAYER : 0u);
  }
}

}  // namespace

BlockPhysics::BlockPhysics() : engine::Node(QStringLiteral("BlockPhysics")) { set_physics_process(true); }

// The pose the block should take from its body. A weld member sits at a fixed offset from the
// shared body. A single block shares its body's origin and turn, and gets its scale back from
// `preserved_scale` because the body has none: with (2, 1, 4) the axes keep those lengths.
Transform3D BlockPhysics::follow_pose() const {
  if (!body) return {};
  const Transform3D& b = body->global_transform();
  if (is_weld_child) return b * local_transform;
  return {engine::basis_scaled(engine::orthonormalized(b.basis), preserved_scale), b.origin};
}

void BlockPhysics::physics_process(double) {
  // Setting `body` to null is how the other methods stop a follower at once, before its queued
  // deletion happens.
  if (!block || !body) {
    queue_free();
    set_physics_process(false);
    return;
  }
  block->set_global_transform(follow_pose());
}

// ---------------------------------------------------------------- queries

bool BlockPhysics::is_anchored(Node3D* block) {
  // A null block counts as anchored, so `toggle` on null ends in `set_anchored` returning true
  // with nothing touched.
  if (!block) return true;
  return BlockFields::anchored(*block);
}

bool BlockPhysics::is_collidable(Node3D* block) {
  if (!block) return true;
  return BlockFields::can_collide(*block);
}

RigidBody* BlockPhysics::get_weld_body(Node3D* block) { return meta_node<RigidBody>(block, M_WELD_BODY); }

// For a welded block this is the weld body too, since `weld_blocks` writes both keys. Callers that
// treat the two cases differently must ask `get_weld_body` first.
RigidBody* BlockPhysics::driving_body(Node3D* block) { return meta_node<RigidBody>(block, M_PHYSICS_BODY); }

QList<Node3D*> BlockPhysics::weld_members(RigidBody* body) {
  QList<Node3D*> out;
  if (!body) return out;
  for (const QVariant& v : body->get_meta(M_WELD_BLOCKS).toList()) {
    if (auto* n = qobject_cast<Node3D*>(node_of(v))) out.append(n);
  }
  return out;
}

vec3 BlockPhysics::world_size(Node3D* block) {
  // Signs are dropped and each factor is at least 0.001. A scale of (2, -1, 0) under a parent
  // scaled by 3 gives (6, 3, 0.003).
  vec3 s = glm::max(glm::abs(block->scale()), vec3(0.001f));
  if (Node3D* p = block->parent_3d()) s *= glm::max(glm::abs(engine::basis_scale(p->global_transform().basis)), vec3(0.001f));
  return s;
}

double BlockPhysics::volume(Node3D* block) {
  const vec3 s = world_size(block);
  // The floor keeps tiny blocks from getting almost no mass: a cube of side 0.1 has a volume of
  // 0.001 but counts as 0.01.
  return std::max(double(s.x) * double(s.y) * double(s.z), 0.01);
}

// Gives the shape at full size where it can hold one. For (2, 1, 4) a sphere gets radius 2, and a
// cylinder radius 2 and height 1. For other shapes it sets `*scaled_node` to true, and the caller
// must put the size on the shape's node. The pointer must not be null.
engine::Shape BlockPhysics::shape_for_size(Node3D* block, const vec3& size, bool* scaled_node) {
  auto* mesh_node = qobject_cast<engine::MeshNode*>(block);
  engine::Shape s = BlockShapes::create_collision_shape(BlockFields::type(*block),
                                                        mesh_node ? mesh_node->mesh() : nullptr);
  *scaled_node = false;
  switch (s.type()) {
    case engine::Shape::Type::Box: s.set_size(size); break;
    case engine::Shape::Type::Sphere: s.set_radius(0.5f * std::max({size.x, size.y, size.z})); break;
    case engine::Shape::Type::Cylinder:
      s.set_radius(0.5f * std::max(size.x, size.z));
      s.set_height(size.y);
      break;
    default: *scaled_node = true; break;
  }
  return s;
}

// ---------------------------------------------------------------- helpers

void BlockPhysics::_switch_static(Node3D* block, bool on) {
  const bool collides = is_collidable(block);
  set_own_collision(block, on && collides);
  for (engine::StaticBody* s : static_bodies(block)) {
    if (on) {
      s->set_collision_layer(collides ? LAYER : 0u);
      s->set_collision_mask(collides ? LAYER : 0u);
      s->set_process_mode(engine::Node::ProcessMode::Inherit);
      if (collides) s->remove_meta(BlockKeys::PHYSICS_DISABLED);
      else s->set_meta(BlockKeys::PHYSICS_DISABLED, true);
    } else {
      s->set_collision_layer(0);
      s->set_collision_mask(0);
      s->set_process_mode(engine::Node::ProcessMode::Disabled);
      s->set_meta(BlockKeys::PHYSICS_DISABLED, true);
    }
  }
}

void BlockPhysics::_detach_follower(Node3D* block) {
  auto* follower = meta_node<BlockPhysics>(block, M_PHYSICS_SYNC);
  // Takes the last pose while the body is still linked, so the block stays where the body had
  // carried it since the last step.
  if (follower && follower->body) block->set_global_transform(follower->follow_pose());
  if (follower) {
    follower->body = nullptr;
    follower->queue_free();
  }
  block->remove_meta(M_PHYSICS_SYNC);
  block->remove_meta(M_PHYSICS_BODY);
}

void BlockPhysics::_drop_body(RigidBody* body) {
  if (!body) return;
  // Leaves the tree now, while the deletion itself is only queued.
  if (engine::Node* p = body->parent_node()) p->remove_child(body);
  body->queue_free();
}

// Brings each member to rest at its current pose and then drops the body, in that order, because
// detaching reads the body's pose. The anchored flags are left for the caller to set.
void BlockPhysics::_release_weld_body(RigidBody* body) {
  if (!body) return;
  for (Node3D* m : weld_members(body)) {
    _detach_follower(m);
    m->remove_meta(M_WELD_BODY);
    m->remove_meta(M_WELD_SHAPES);
    _switch_static(m, true);
  }
  // Emptied so that a later query on this body finds no members; callers needing them must take
  // the list before the release.
  body->set_meta(M_WELD_BLOCKS, QVariantList());
  body->set_collision_layer(0);
  body->set_collision_mask(0);
  _drop_body(body);
}

// The body must already have its final pose, since the shape is placed relative to it: a member 3
// units along the body's x axis gets the offset (3, 0, 0). Scale is stripped because `size`
// already includes it.
void BlockPhysics::_add_weld_collision(RigidBody* body, Node3D* member) {
  if (!is_collidable(member)) return;
  const vec3 size = world_size(member);
  bool scaled = false;
  const engine::Shape shape = shape_for_size(member, size, &scaled);
  Transform3D rel = body->global_transform().affine_inverse() * member->global_transform();
  rel.basis = engine::orthonormalized(rel.basis);
  if (scaled) rel.basis = engine::basis_scaled(rel.basis, size);
  auto* node = new engine::CollisionShape(shape, QStringLiteral("WeldShape"));
  node->set_transform(rel);
  body->add_child(node);
  QVariantList shapes = member->get_meta(M_WELD_SHAPES).toList();
  shapes.append(ref(node));
  // Kept on the member so that its shapes can be replaced without touching those of the others.
  member->set_meta(M_WELD_SHAPES, shapes);
}

void BlockPhysics::_drop_weld_collision(Node3D* member) {
  for (const QVariant& v : member->get_meta(M_WELD_SHAPES).toList()) {
    if (engine::Node* n = node_of(v)) {
      if (n->parent_node()) n->parent_node()->remove_child(n);
      n->queue_free();
    }
  }
  member->remove_meta(M_WELD_SHAPES);
}

// Call after a moving block was resized or turned. It refits the collision and also updates what
// the follower remembers; otherwise the next physics step would put the old size or offset back.
void BlockPhysics::refit_moving_shape(Node3D* block) {
  if (!block) return;
  auto* follower = meta_node<BlockPhysics>(block, M_PHYSICS_SYNC);
  if (RigidBody* weld = get_weld_body(block)) {
    _drop_weld_collision(block);
    _add_weld_collision(weld, block);
    if (follower) follower->local_transform = clean_rotation(weld->global_transform().affine_inverse() * block->global_transform());
    return;
  }
  RigidBody* own = driving_body(block);
  if (!own) return;
  const vec3 size = world_size(block);
  bool scaled = false;
  const engine::Shape shape = shape_for_size(block, size, &scaled);
  for (engine::CollisionShape* cs : own->shape_nodes()) {
    cs->set_shape(shape);
    // Clears any earlier node scale first, since only shapes that cannot hold a size need one.
    cs->set_transform(Transform3D());
    if (scaled) cs->set_scale(size);
  }
  own->set_mass(float(std::clamp(volume(block), MASS_MIN, MASS_MAX)));
  // The body keeps its place and speed but takes the block's new turn.
  own->set_global_transform({engine::orthonormalized(block->global_transform().basis), own->global_transform().origin});
  if (follower) follower->preserved_scale = glm::abs(engine::basis_scale(block->global_transform().basis));
}

// ---------------------------------------------------------------- anchoring

bool BlockPhysics::set_anchored(Node3D* block, bool anchored) {
  // Returns the anchored state after the call, read back from the metadata.
  if (!block) return true;
  if (!anchored) {
    block->set_meta(BlockKeys::ANCHORED, false);
    // The block is already driven, so no second body is made. A weld moves as one, so its body is
    // unfrozen and all its members are marked loose.
    if (driving_body(block)) {
      if (RigidBody* weld = get_weld_body(block)) {
        weld->set_freeze_enabled(false);
        for (Node3D* m : weld_members(weld)) m->set_meta(BlockKeys::ANCHORED, false);
      }
      return is_anchored(block);
    }
    const bool collides = is_collidable(block);
    auto* body = new RigidBody(QStringLiteral("PhysicsBody"));
    // The body is a child of the block it moves. Top level keeps the block's own motion from
    // carrying it along, and lets the block's world pose serve as its transform.
    body->set_as_top_level(true);
    body->set_collision_layer(collides ? LAYER : 0u);
    body->set_collision_mask(collides ? LAYER : 0u);
    body->set_continuous_cd(true);
    body->set_mass(float(std::clamp(volume(block), MASS_MIN, MASS_MAX)));
    bool scaled = false;
    const vec3 size = world_size(block);
    auto* shape = new engine::CollisionShape(shape_for_size(block, size, &scaled));
    if (scaled) shape->set_scale(size);
    body->add_child(shape);
    body->set_transform(without_scale(block->global_transform()));
    block->add_child(body);

    // Done before the first step, so the new body does not start inside the block's own resting
    // collision.
    _switch_static(block, false);

    block->set_meta(M_PHYSICS_BODY, ref(body));
    auto* follower = new BlockPhysics();
    follower->block = block;
    follower->body = body;
    follower->preserved_scale = glm::abs(engine::basis_scale(block->global_transform().basis));
    block->add_child(follower);
    block->set_meta(M_PHYSICS_SYNC, ref(follower));
    return is_anchored(block);
  }

  block->set_meta(BlockKeys::ANCHORED, true);
  if (RigidBody* weld = get_weld_body(block)) {
    // Anchoring one member dissolves the whole weld and anchors every member. The list is copied
    // first because the release empties it.
    const QList<Node3D*> members = weld_members(weld);
    _release_weld_body(weld);
    for (Node3D* m : members) {
      m->set_meta(BlockKeys::ANCHORED, true);
      _switch_static(m, true);
    }
    return is_anchored(block);
  }
  if (RigidBody* own = driving_body(block)) {
    const Transform3D b = own->global_transform();
    // The body has no scale, so the block's own is combined with the body's turn and place before
    // the body goes.
    const vec3 keep = glm::abs(engine::basis_scale(block->global_transform().basis));
    block->set_global_transform({engine::basis_scaled(engine::orthonormalized(b.basis), keep), b.origin});
    _drop_body(own);
  }
  block->remove_meta(M_PHYSICS_BODY);
  if (auto* follower = meta_node<BlockPhysics>(block, M_PHYSICS_SYNC)) {
    follower->body = nullptr;
    follower->queue_free();
  }
  block->remove_meta(M_PHYSICS_SYNC);
  _switch_static(block, true);
  return is_anchored(block);
}

bool BlockPhysics::toggle(Node3D* block) { return set_anchored(block, !is_anchored(block)); }

// ---------------------------------------------------------------- collision flag

void BlockPhysics::apply_can_collide(Node3D* block) {
  if (!block) return;
  const bool collides = is_collidable(block);
  if (RigidBody* weld = get_weld_body(block)) {
    _drop_weld_collision(block);
    if (collides) _add_weld_collision(weld, block);
    // A weld with this flag keeps the layer and mask it has; only the member's shapes change.
    if (!engine::to_bool(weld->get_meta(QStringLiteral("ignore_world")), false)) {
      bool any = false;
      // One colliding member is enough to keep the shared body on the layer; the others simply
      // have no shapes in it.
      for (Node3D* m : weld_members(weld)) any = any || is_collidable(m);
      weld->set_collision_layer(any ? LAYER : 0u);
      weld->set_collision_mask(any ? LAYER : 0u);
    }
  } else if (RigidBody* own = driving_body(block)) {
    own->set_collision_layer(collides ? LAYER : 0u);
    own->set_collision_mask(collides ? LAYER : 0u);
  }
  set_own_collision(block, collides);
  for (engine::StaticBody* s : static_bodies(block)) {
    s->set_collision_layer(collides ? LAYER : 0u);
    s->set_collision_mask(collides ? LAYER : 0u);
    s->set_meta(BlockKeys::PHYSICS_DISABLED, !collides);
  }
}

// ---------------------------------------------------------------- welds

RigidBody* BlockPhysics::weld_blocks(const QList<Node3D*>& input) {
  QList<Node3D*> members;
  QList<RigidBody*> old_bodies;
  for (Node3D* b : input) {
    if (!b) continue;
    if (RigidBody* w = get_weld_body(b)) {
      if (!old_bodies.contains(w)) {
        old_bodies.append(w);
        // A block that is already welded brings its whole weld along: joining A, welded to B, with
        // C gives A, B and C.
        for (Node3D* m : weld_members(w)) {
          if (!members.contains(m)) members.append(m);
        }
      }
    }
    if (!members.contains(b)) members.append(b);
  }
  if (members.isEmpty()) return nullptr;

  bool anchored = false;
  // A single anchored member holds the entire weld in place, through the frozen body below.
  for (Node3D* m : members) anchored = anchored || is_anchored(m);
  for (RigidBody* w : old_bodies) _release_weld_body(w);
  for (Node3D* m : members) {
    if (RigidBody* own = driving_body(m)) {
      // The block takes its body's last pose before that body is dropped, so the weld forms where
      // the blocks are now.
      _detach_follower(m);
      _drop_body(own);
    }
  }

  Node3D* first = members.first();
  bool any_collides = false;
  for (Node3D* m : members) any_collides = any_collides || is_collidable(m);
  auto* body = new RigidBody(QStringLiteral("WeldBody"));
  body->set_as_top_level(true);
  body->set_collision_layer(any_collides ? LAYER : 0u);
  body->set_collision_mask(any_collides ? LAYER : 0u);
  body->set_continuous_cd(false);
  body->set_freeze_enabled(anchored);
  // The pose is set and the body parented before any shape is added, because shape offsets are
  // measured from it.
  body->set_transform(without_scale(first->global_transform()));
  first->add_child(body);

  double total = 0.0;
  vec3 mean(0.0f);
  for (Node3D* m : members) {
    // Members that do not collide get no shape but still add to the mass.
    total += volume(m);
    _add_weld_collision(body, m);
    mean += m->global_position();
  }
  body->set_mass(float(std::clamp(total, MASS_MIN, WELD_MASS_MAX)));
  // A plain average of positions, not weighted by volume: members at x = 0 and x = 4 balance at x
  // = 2 whatever their sizes. It is then converted to the body's space.
  mean /= float(members.size());
  body->set_center_of_mass(body->global_transform().affine_inverse().xform(mean));

  QVariantList list;
  for (Node3D* m : members) list.append(ref(m));
  body->set_meta(M_WELD_BLOCKS, list);

  const Transform3D inv = body->global_transform().affine_inverse();
  for (Node3D* m : members) {
    // Every member takes the weld's common state, so a loose block welded to an anchored one now
    // reads as anchored.
    m->set_meta(BlockKeys::ANCHORED, body->is_frozen());
    m->set_meta(M_WELD_BODY, ref(body));
    m->set_meta(M_PHYSICS_BODY, ref(body));
    _switch_static(m, false);
    auto* follower = new BlockPhysics();
    follower->block = m;
    follower->body = body;
    follower->is_weld_child = true;
    // Body pose times this offset gives the member's present pose again, so the first step does
    // not move it.
    follower->local_transform = clean_rotation(inv * m->global_transform());
    m->add_child(follower);
    m->set_meta(M_PHYSICS_SYNC, ref(follower));
  }
  return body;
}

// Naming one member takes its whole weld apart, and each weld is released once even if several of
// its members are listed.
void BlockPhysics::unweld_blocks(const QList<Node3D*>& blocks) {
  QList<RigidBody*> bodies;
  for (Node3D* b : blocks) {
    if (RigidBody* w = b ? get_weld_body(b) : nullptr) {
      if (!bodies.contains(w)) bodies.append(w);
    }
  }
  for (RigidBody* w : bodies) {
    const QList<Node3D*> members = weld_members(w);
    _release_weld_body(w);
    for (Node3D* m : members) {
      m->set_meta(BlockKeys::ANCHORED, false);
      _switch_static(m, true);
      // Each member then falls on its own body. One outside the tree is only marked loose and
      // keeps its resting collision.
      if (in_scene(m)) set_anchored(m, false);
    }
  }
}
