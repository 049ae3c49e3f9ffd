/*
 * Drives a block's anchoring through the script object and checks after each change whether a
 * physics body drives the block.
 */
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/mesh_node.h"
#include "support/test_util.h"
#include "world/block_physics.h"
#include "world/block_script_services.h"
#include "world/world_builder.h"
#include "zollua/objects/zollua_api.h"
#include "zollua/zol_object.h"

#include <gtest/gtest.h>

// A script unanchoring a game block must give it a body that falls, and
// anchoring it again must take the body away.
TEST(BlockScriptServices, ScriptAnchoringReachesBlockPhysics) {
  BlockScriptServices::install();
  auto* world = new engine::Node3D("World");
  engine::PhysicsWorld::attach(world);
  zvtest::tree().root()->add_child(world);
  // The block starts anchored at height 5, so the fall below 4.9 further down can come only after
  // the script has let it go.
  engine::MeshNode* b = WorldBuilder::build_block(world, {{"Id", "a"}, {"Type", "Cube"}, {"Y", 5.0}, {"Anchored", true}});
  ASSERT_TRUE(b);
  ASSERT_TRUE(b->get_meta("runtime_physics").toBool());

  ZolValue obj = ZolLuaAPI::create_block_target(b);
  ZolObject* target = obj.object();
  ASSERT_TRUE(target);
  target->zol_set_prop("Anchored", ZolValue::boolean(false));
  ASSERT_TRUE(BlockPhysics::driving_body(b));
  zvtest::pump_frames(20);
  EXPECT_LT(b->position().y, 4.9f);

  // The lower-case spelling is used this time, so both names must reach the same property.
  target->zol_set_prop("anchored", ZolValue::boolean(true));
  EXPECT_FALSE(BlockPhysics::driving_body(b));
  EXPECT_TRUE(BlockPhysics::is_anchored(b));
  // The queued deletion needs a frame to take place.
  world->queue_free();
  zvtest::pump_frames(1);
}
