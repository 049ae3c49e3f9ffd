/*
 * Checks the ways out of a running game scene: to the client menu, back to the studio, into a
 * fresh offline game and, for a play test, out of the program. The tests that leave fill the
 * session or WorldBuilder's static pending fields, open a GameRoot through the fixture, call the
 * exit and pump one frame, after which the switch has taken effect. The pending fields carry data
 * from one scene to the next, so much of the checking is about which of them an exit clears, keeps
 * or refills. CrashGuard's state is static too, and the tests reset it by hand.
 */
#include "engine/scene/mesh_node.h"
#include "game_fixture.h"
#include "shell/crash_guard.h"

namespace {
// The values need only be non-empty, as the caller later asks whether each one survived.
void fill_session_pending(ClientSession& s) {
  s.pending_game_id = QStringLiteral("g1");
  s.pending_code = QStringLiteral("c1");
  s.pending_join_code = QStringLiteral("ABC123");
}
}  // namespace

TEST_F(GameSceneTest, LeaveToMenuKeepsOrClearsThePendingLink) {
  for (const bool clear : {false, true}) {
    play_file(write_world("w.json", QVariantMap{{"blocks", QVariantList()}}), QStringLiteral("host"));
    GameRoot* r = open();
    ASSERT_TRUE(r);
    fill_session_pending(*session);
    session->world_path = QStringLiteral("/tmp/next.json");
    WorldBuilder::pending_world_blocks = QVariantList{block("a", 0, 0, 0)};
    WorldBuilder::pending_editor_snapshot = QVariantMap{{"blocks", QVariantList()}};
    WorldBuilder::pending_project_path = QStringLiteral("/tmp/p.zvproj");
    WorldBuilder::pending_world_lighting = QVariantMap{{"time", 3}};
    // Lowers the flag first, so that finding it raised below can only be the work of
    // leave_to_menu.
    CrashGuard::end_scene_switch();
    r->leave_to_menu(clear);
    EXPECT_FALSE(r->hud()->is_visible());
    EXPECT_TRUE(CrashGuard::scene_switch_in_progress);
    // The HUD hides at once but the scene changes with this frame, so r is used only before it.
    zvtest::pump_frames(1);
    EXPECT_EQ(scene_name(), QString::fromLatin1(Bootstrap::CLIENT_MENU_SCENE));
    EXPECT_EQ(session->mode, QStringLiteral("offline"));
    EXPECT_TRUE(session->world_path.isEmpty());
    // With clear false the link must survive the trip to the menu; with true all three parts must
    // be gone. Comparing isEmpty() with clear covers both rounds.
    EXPECT_EQ(session->pending_game_id.isEmpty(), clear);
    EXPECT_EQ(session->pending_code.isEmpty(), clear);
    EXPECT_EQ(session->pending_join_code.isEmpty(), clear);
    EXPECT_TRUE(WorldBuilder::pending_world_blocks.isEmpty());
    EXPECT_TRUE(WorldBuilder::pending_editor_snapshot.isEmpty());
    EXPECT_TRUE(WorldBuilder::pending_project_path.isEmpty());
    // Of the four WorldBuilder fields filled above, the lighting is the one that leaving does not
    // clear.
    EXPECT_FALSE(WorldBuilder::pending_world_lighting.isEmpty());
    CrashGuard::end_scene_switch();
    clear_hand_over();
  }
  // Saved: the next start has nothing left to play.
  ClientSession reread;
  // A new session object knows only what was saved, so an empty path here shows that the clearing
  // reached the stored config.
  reread.load_config();
  EXPECT_TRUE(reread.world_path.isEmpty());
}

// The single-instance channel finds the game scene by what it offers.
TEST_F(GameSceneTest, GameSceneLeavesToMenuForANewLink) {
  GameRoot* r = open();
  ASSERT_TRUE(r);
  EXPECT_NE(dynamic_cast<LeavesToMenu*>(zvtest::tree().current_scene()), nullptr);
}

TEST_F(GameSceneTest, BackToEditorReturnsThePrePlaySnapshot) {
  const QVariantList before{block("a", 0, 0, 0), block("b", 1, 0, 0)};
  WorldBuilder::pending_world_blocks = before;
  // The entities entry is a string on purpose: it must count as no entities rather than fail,
  // which gives the 2 blocks, 1 script and 0 entities logged below.
  WorldBuilder::pending_editor_snapshot =
      QVariantMap{{"blocks", before}, {"scripts", QVariantList{QVariantMap{{"Id", "s"}}}}, {"entities", "not a list"}};
  GameRoot* r = open();
  ASSERT_TRUE(r);
  // Play moves the blocks.
  for (engine::Node* c : r->world_root()->children()) {
    if (auto* m = qobject_cast<engine::MeshNode*>(c)) m->set_position(engine::vec3(50.0f, 50.0f, 50.0f));
  }
  r->back_to_editor();
  zvtest::pump_frames(1);
  EXPECT_EQ(scene_name(), QString::fromLatin1(Bootstrap::STUDIO_SCENE));
  EXPECT_TRUE(console.has(QStringLiteral("🎮 Returning pre-play snapshot: 2 blocks")));
  EXPECT_TRUE(console.has(QStringLiteral("🎮 Returning 2 blocks, 1 scripts, 0 entities to editor")));
  ASSERT_EQ(WorldBuilder::pending_world_blocks.size(), 2);
  // The live block was moved to 50, so an X of 0 shows that the data came from the snapshot and
  // not from the played world.
  EXPECT_DOUBLE_EQ(WorldBuilder::pending_world_blocks[0].toMap().value("X").toDouble(), 0.0);
  // The snapshot is used up by the return, so it cannot be handed back a second time.
  EXPECT_TRUE(WorldBuilder::pending_editor_snapshot.isEmpty());
  CrashGuard::end_scene_switch();
}

TEST_F(GameSceneTest, BackToEditorWithoutSnapshotReturnsTheWorldAsItStands) {
  WorldBuilder::pending_world_blocks = QVariantList{block("a", 0, 0, 0)};
  WorldBuilder::pending_world_entities = QVariantList{QVariantMap{{"Id", "e"}}};
  GameRoot* r = open();
  ASSERT_TRUE(r);
  // Building adds to the world already there: "a" from the pending blocks plus this "b" makes the
  // 2 blocks returned, with "b" second at X 7.
  WorldBuilder::build_world_from_data(r->world_root(), QVariantList{block("b", 7, 0, 0)});
  r->back_to_editor();
  zvtest::pump_frames(1);
  EXPECT_TRUE(console.has(QStringLiteral("🎮 Returning 2 blocks, 0 scripts, 1 entities to editor")));
  EXPECT_FALSE(console.has(QStringLiteral("pre-play snapshot")));
  ASSERT_EQ(WorldBuilder::pending_world_blocks.size(), 2);
  EXPECT_DOUBLE_EQ(WorldBuilder::pending_world_blocks[1].toMap().value("X").toDouble(), 7.0);
  CrashGuard::end_scene_switch();
}

// Offline again: remote players go, and a fresh game scene plays the default world.
TEST_F(GameSceneTest, DisconnectToOfflineOpensAFreshGameScene) {
  play_file(write_world("host.json", QVariantMap{{"blocks", QVariantList{block("a", 0, 0, 0)}}}), QStringLiteral("join"));
  session->session_code = QStringLiteral("ABC123");
  // Held by QPointer because the switch destroys this root, and the test checks that it has gone.
  QPointer<GameRoot> r = open();
  ASSERT_TRUE(r);
  // Set by hand, so the exit has an online state to end without a connection being made here.
  r->is_online = true;
  auto* remote = new engine::Node3D(QStringLiteral("RemotePlayer_7"));
  r->world_root()->add_child(remote);
  QPointer<engine::Node3D> remote_ref(remote);
  r->disconnect_to_offline();
  EXPECT_FALSE(r->is_online);
  EXPECT_TRUE(session->session_code.isEmpty());
  zvtest::pump_frames(1);
  // The offline flag and the session code change at once, while the remote player and the old root
  // are gone only after the frame.
  EXPECT_FALSE(remote_ref);
  EXPECT_FALSE(r);
  ASSERT_TRUE(root());
  EXPECT_EQ(session->mode, QStringLiteral("offline"));
  // It goes on alone on the world it had, not on the default platform.
  EXPECT_EQ(console.count(QStringLiteral("🎮 Empty world - loading default platform")), 0);
  // The one block comes from host.json, so the world was carried into the new scene.
  EXPECT_EQ(block_count(root()), 1);
  EXPECT_FALSE(root()->is_online);
  CrashGuard::end_scene_switch();
}

TEST_F(GameSceneTest, LeavingAPlayTestEndsTheProgramInsteadOfOpeningTheMenu) {
  play_file(write_world("play.json", QVariantMap{{"blocks", QVariantList{block("a", 0, 0, 0)}}}));
  session->playtest = true;
  int quits = 0;
  // Replaces the quit hook with a counter, so that leaving is recorded and the test process lives
  // on.
  quit = [&] { ++quits; };
  GameRoot* r = open();
  ASSERT_TRUE(r);
  r->leave_to_menu();
  zvtest::pump_frames(1);
  EXPECT_NE(scene_name(), QString::fromLatin1(Bootstrap::CLIENT_MENU_SCENE));
  EXPECT_EQ(quits, 1);
  // This is static and would otherwise carry over into later tests.
  CrashGuard::expected_exit_reason.clear();
}
