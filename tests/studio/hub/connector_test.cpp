/*
 * Tests what a hub builds when it enters the tree and which source fills its world with blocks.
 * The nodes exist at once, while the default world or a file from the command line is loaded at
 * the end of the first frame, which pump_frames(1) runs. A project held by the project manager or
 * loaded later is applied immediately, and the deferred load then has to notice blocks that are
 * already there. Block counts tell the sources apart: 41 means the default world, and small
 * numbers mean a project or file written by the test.
 */
#include "studio/viewport/connector.h"

#include "editor_model/file_interactions.h"
#include "editor_model/project_manager.h"
#include "editor_model/project_signals.h"
#include "engine/core/file_util.h"
#include "engine/core/json.h"
#include "engine/physics/collision_shape.h"
#include "engine/platform/os.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/world3d.h"
#include "studio/hub/hub_fixture.h"
#include "support/console_capture.h"
#include "support/test_util.h"

#include <QDir>
#include <gtest/gtest.h>

TEST_F(HubTest, ChildrenInOrderAndTheDefaultWorldAfterTheFirstFrame) {
  zvtest::ConsoleCapture console;
  enter();
  QStringList kinds;
  // Class names come from the meta-object, so the check covers both the type and the position of
  // each child.
  for (engine::Node* c : hub->children()) kinds << QString::fromLatin1(c->metaObject()->className());
  EXPECT_EQ(kinds, (QStringList{"FileInteractions", "engine::StaticBody", "engine::DirectionalLight",
                                "engine::WorldEnvironment", "MoveTool", "ResizeTool", "RotateTool", "Selection", "GameMain"}));
  engine::StaticBody* ground = hub->ground();
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ(ground->name(), "Ground");
  EXPECT_EQ(ground->collision_layer(), 1u);
  EXPECT_EQ(ground->position(), engine::vec3(0.0f, -0.25f, 0.0f));
  auto* shape = ground->find_child_of_type<engine::CollisionShape>();
  ASSERT_NE(shape, nullptr);
  // Centred on the body, a box 0.5 high at y = -0.25 spans -0.5 to 0, so the top of the ground
  // lies at height zero.
  EXPECT_EQ(shape->shape().size(), engine::vec3(20.0f, 0.5f, 20.0f));
  EXPECT_EQ(ground->find_child_of_type<engine::MeshNode>(), nullptr);  // invisible
  EXPECT_EQ(hub->sun()->name(), "Sun");
  EXPECT_TRUE(hub->environment_node()->environment() != nullptr);
  EXPECT_EQ(hub->project_manager, pm);
  // Still empty here, because the default world waits for the end of the frame.
  EXPECT_TRUE(hub->get_blocks().isEmpty());

  zvtest::pump_frames(1);
  EXPECT_EQ(hub->get_blocks().size(), 41);
  EXPECT_TRUE(console.has("🟫 Default platform loaded: 41 blocks"));
  // The hub's list is the world model's own.
  hub->get_game_main()->add_block();
  // The block was added through the world model and not through the hub, so 41 + 1 = 42 shows that
  // both read one list.
  EXPECT_EQ(hub->get_blocks().size(), 42);
}

TEST_F(HubTest, MissingDefaultWorldLeavesOnlyTheGround) {
  zvtest::ConsoleCapture console;
  // A default world that cannot be found is reported and leaves the list empty; the ground is made
  // by the hub itself and does not depend on the file.
  enter(QStringLiteral("no_such_world.json"));
  zvtest::pump_frames(1);
  EXPECT_TRUE(hub->get_blocks().isEmpty());
  EXPECT_TRUE(console.has("🟫 Default world file not found: no_such_world.json"));
  EXPECT_NE(hub->ground(), nullptr);
}

TEST_F(HubTest, ProjectHeldBeforeEnteringIsAppliedOnce) {
  // Set before enter(), so the hub has to find the data on its own rather than hear of a load.
  pm->current_project_data = {{"blocks", QVariantList{block("a"), block("b")}},
                              {"scripts", QVariantList{QVariantMap{{"Id", "s1"}, {"Name", "Main"}}}},
                              {"entities", QVariantList{}}};
  zvtest::ConsoleCapture console;
  enter();
  EXPECT_EQ(hub->get_blocks().size(), 2);
  EXPECT_EQ(hub->get_game_main()->get_scripts().size(), 1);
  // The pending entry is gone once it has been applied, which keeps it from being applied again.
  EXPECT_FALSE(hub->has_meta(Connector::PENDING_PROJECT_DATA));
  EXPECT_EQ(console.count("Loading pending project data..."), 1);
  EXPECT_EQ(console.count("Blocks loaded: 2, scripts: 1"), 1);
  // This mark in the payload tells the world model's handler that the hub has done the work.
  // Without it the call below would handle the same two blocks again.
  EXPECT_TRUE(pm->current_project_data.value(Connector::LOADED_BY_CONNECTOR).toBool());
  // The world model's own handler leaves a payload the hub loaded alone.
  hub->get_game_main()->_on_project_loaded(pm->current_project_data);
  EXPECT_EQ(hub->get_blocks().size(), 2);

  // A filled world schedules no block load for the end of the frame.
  zvtest::pump_frames(1);
  EXPECT_FALSE(console.has("Total blocks loaded"));
  EXPECT_EQ(hub->get_blocks().size(), 2);
}

TEST_F(HubTest, EmptyProjectGetsTheDefaultBlocksAndKeepsItsEntitiesAndScripts) {
  const QString path = write_project(
      "empty.zvproj", {{"blocks", QVariantList{}},
                       {"entities", QVariantList{QVariantMap{{"Id", "f1"}, {"Type", "Folder"}, {"Name", "Props"}}}},
                       {"scripts", QVariantList{QVariantMap{{"Id", "s1"}, {"Name", "Main"}, {"Source", "x = 1"}}}}});
  // The same path is on the command line and opened as a project, so both routes to the world meet
  // in this test.
  engine::Os::set_command_line({path});
  enter();
  ASSERT_TRUE(pm->load_project(path));
  EXPECT_EQ(hub->json_path, path);
  EXPECT_EQ(hub->file_io->json_path, path);
  // The project brings no blocks, so the deferred load still runs and adds the 41 default ones. It
  // must not clear the entities and scripts that the project has already put in place.
  zvtest::pump_frames(1);
  GameMain* gm = hub->get_game_main();
  EXPECT_EQ(hub->get_blocks().size(), 41);
  ASSERT_EQ(gm->get_entities().size(), 1);
  EXPECT_EQ(gm->get_entities().first().toMap().value("Name").toString(), "Props");
  ASSERT_EQ(gm->get_scripts().size(), 1);
  EXPECT_EQ(gm->get_scripts().first().value("Source").toString(), "x = 1");
}

TEST_F(HubTest, CommandLineFileIsReadWhenNoProjectIsOpen) {
  const QString world_file = write_project("world.json", {{"blocks", QVariantList{block("a"), block("b"), block("c")}}});
  // This file is not created here; the first half of the test checks path selection and reads no
  // blocks from it.
  const QString later = QDir::tempPath() + QStringLiteral("/castle.zvproj");
  // The last such argument names the file; its highlight file sits beside it.
  engine::Os::set_command_line({world_file, "--screenshot=x.png", later});
  // The option between the two files is skipped, and the path is settled on entering, before any
  // frame runs.
  enter();
  EXPECT_EQ(hub->json_path, later);
  EXPECT_EQ(hub->highlight_path, QDir::tempPath() + QStringLiteral("/castle.highlight.json"));

  // The order is reversed, so the file that exists is now last and wins. A second hub is needed
  // because the first has already taken its path.
  engine::Os::set_command_line({later, world_file});
  zvtest::ConsoleCapture console;
  auto* second = new Connector();
  auto* other_world = new engine::World3D();
  zvtest::tree().root()->add_child(other_world);
  // The path is available straight after this call, but the three blocks arrive with the next
  // frame.
  other_world->add_child(second);
  EXPECT_EQ(second->json_path, world_file);
  zvtest::pump_frames(1);
  EXPECT_TRUE(console.has("Loading blocks from JSON file"));
  EXPECT_EQ(second->get_blocks().size(), 3);
  delete other_world;
}

TEST_F(HubTest, LaterProjectLoadReplacesTheWorld) {
  enter();
  zvtest::pump_frames(1);
  ASSERT_EQ(hub->get_blocks().size(), 41);
  const QString path = write_project("two.zvproj", {{"blocks", QVariantList{block("x"), block("y")}}});
  ASSERT_TRUE(pm->load_project(path));
  // Two and not 43: a later load replaces the default blocks instead of adding to them.
  EXPECT_EQ(hub->get_blocks().size(), 2);
  EXPECT_EQ(hub->get_game_main()->get_block_by_id("x") != nullptr, true);
  EXPECT_EQ(hub->file_io->highlight_path, FileInteractions::project_highlight_path(path));
}

TEST_F(HubTest, ProjectOpenedDuringTheFirstFrameIsNotLoadedTwice) {
  const QString path = write_project("castle.zvproj", {{"blocks", QVariantList{block("a"), block("b")}}});
  engine::Os::set_command_line({path});
  zvtest::ConsoleCapture console;
  enter();
  // The project is opened between entering and the end of the first frame, when the load of the
  // same file is already scheduled.
  ASSERT_TRUE(pm->load_project(path));
  zvtest::pump_frames(1);
  // The deferred load counts the blocks it finds and steps back, so the world keeps two blocks and
  // not four.
  EXPECT_TRUE(console.has("Blocks already loaded: 2 - skipping _load_blocks"));
  EXPECT_EQ(hub->get_blocks().size(), 2);
}
