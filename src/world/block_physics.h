#pragma once

#include "engine/core/node.h"
#include "engine/math/math.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/shape.h"
#include "engine/scene/node3d.h"

#include <QList>
#include <QPointer>


// Switches game blocks between anchored (a static body), physical (an own
// rigid body) and welded (one rigid body shared by the weld's members).
// An instance is the follower a moving block carries: every physics frame it
// puts the block where its body is.
class BlockPhysics : public engine::Node {
  Q_OBJECT
public:
  BlockPhysics();

  // --- the follower's state
  QPointer<engine::Node3D> block;
  QPointer<engine::RigidBody> body;
  engine::vec3 preserved_scale{1.0f};
  bool is_weld_child = false;
  engine::Transform3D local_transform;

  void physics_process(double delta) override;
  // Where the block belongs given the body's current pose.
  engine::Transform3D follow_pose() const;

  // --- operations on blocks (nodes that are gone are ignored)
  static bool is_anchored(engine::Node3D* block);
  static bool is_collidable(engine::Node3D* block);
  // Gives is_anchored afterwards (true for a node that is gone).
  static bool set_anchored(engine::Node3D* block, bool anchored);
  static bool toggle(engine::Node3D* block);
  static void apply_can_collide(engine::Node3D* block);
  static engine::RigidBody* get_weld_body(engine::Node3D* block);
  // The new weld body, or null when the list holds no live block.
  static engine::RigidBody* weld_blocks(const QList<engine::Node3D*>& blocks);
  static void unweld_blocks(const QList<engine::Node3D*>& blocks);
  // The block took a new mesh, size or pose while a body drives it (a
  // sculpture's bake landing): its share of the body's collision follows, and
  // the follower keeps the block as it now stands.
  static void refit_moving_shape(engine::Node3D* block);

  // --- sizes
  // |scale| per axis (at least 0.001) times the parent's world axis lengths.
  static engine::vec3 world_size(engine::Node3D* block);
  static double volume(engine::Node3D* block);
  // The block's collision shape for its world size; `scaled_node` tells that
  // the shape stays at unit size and its node is to be scaled instead.
  static engine::Shape shape_for_size(engine::Node3D* block, const engine::vec3& size, bool* scaled_node);

  static constexpr double MASS_MIN = 0.1;
  static constexpr double MASS_MAX = 1000.0;
  static constexpr double WELD_MASS_MAX = 5000.0;

  // The live member blocks of a weld body, in weld order.
  static QList<engine::Node3D*> weld_members(engine::RigidBody* body);
  static engine::RigidBody* driving_body(engine::Node3D* block);

private:
  static void _switch_static(engine::Node3D* block, bool on);
  static void _detach_follower(engine::Node3D* block);
  static void _release_weld_body(engine::RigidBody* body);
  static void _add_weld_collision(engine::RigidBody* body, engine::Node3D* member);
  static void _drop_weld_collision(engine::Node3D* member);
  static void _drop_body(engine::RigidBody* body);
};
