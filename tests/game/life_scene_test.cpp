#include "engine/scene/mesh_node.h"
#include "engine/scene/standard_material.h"
#include "game/avatar_rig.h"
#include "game_fixture.h"

// The local player of a played world: its look, its health on the HUD, and
// death in the void again and again.

namespace {
engine::Color albedo(const AvatarRig* rig, const char* key) {
  const engine::MeshNode* part = rig ? rig->part(QString::fromLatin1(key)) : nullptr;
  const auto m = part ? std::dynamic_pointer_cast<engine::StandardMaterial>(part->material_override()) : nullptr;
  return m ? m->albedo_color() : engine::Color(-1, -1, -1, -1);
}
}  // namespace

TEST_F(GameSceneTest, PlayerWearsTheSessionsLookAndShowsItsHealth) {
  play_file(write_world("look.json", QVariantMap{{"blocks", QVariantList()}}));
  session->skin_color = QStringLiteral("#102030");
  session->shirt_color = QStringLiteral("#405060");
  session->face = QStringLiteral("sad");
  session->worn_shirt = QStringLiteral("star");
  GameRoot* r = open();
  ASSERT_TRUE(r && r->player);
  auto* rig = qobject_cast<AvatarRig*>(r->player->rig());
  ASSERT_TRUE(rig);
  const engine::Color skin = AvatarRig::parse_color("#102030");
  const engine::Color shirt = AvatarRig::parse_color("#405060");
  EXPECT_FLOAT_EQ(albedo(rig, "head").r, skin.r);
  EXPECT_FLOAT_EQ(albedo(rig, "torso").g, shirt.g);
  EXPECT_EQ(rig->face_name(), QStringLiteral("sad"));
  EXPECT_TRUE(rig->shirt_design_node()) << "the shipped star shirt";
  // A new look from the session reaches the avatar at once.
  session->shirt_color = QStringLiteral("#8fd06b");
  Q_EMIT session->appearance_changed();
  EXPECT_FLOAT_EQ(albedo(rig, "torso").g, AvatarRig::parse_color("#8fd06b").g);

  Hud* hud = r->hud();
  ASSERT_TRUE(hud);
  EXPECT_TRUE(hud->health_text().isEmpty());
  r->player->take_damage(30.4);
  EXPECT_EQ(hud->health_text(), QStringLiteral("HP 70 / 100"));

  // The pause panel's Respawn kills and brings the player back 0.9 s later, healed.
  hud->respawn_player();
  EXPECT_TRUE(r->player->is_dead());
  zvtest::pump_frames(60);
  ASSERT_TRUE(r->player);
  EXPECT_FALSE(r->player->is_dead());
  EXPECT_TRUE(hud->health_text().isEmpty());
  // The look survives the new avatar.
  auto* fresh = qobject_cast<AvatarRig*>(r->player->rig());
  EXPECT_NE(fresh, rig);
  EXPECT_FLOAT_EQ(albedo(fresh, "torso").g, AvatarRig::parse_color("#8fd06b").g);
  EXPECT_FLOAT_EQ(albedo(fresh, "leftleg").r, skin.r);
}

// Off the safety ground the player falls, dies in the void and is back 3 s later, again and again.
TEST_F(GameSceneTest, FallingIntoTheVoidDiesAndRespawnsAgain) {
  QVariantMap pad = block("pad", 300, 5, 0, QStringLiteral("SpawnBlock"));
  pad["Anchored"] = false;
  play_file(write_world("void.json", QVariantMap{{"blocks", QVariantList{pad}}}));
  GameRoot* r = open();
  ASSERT_TRUE(r && r->player);
  QPointer<Player> p = r->player;
  int deaths = 0, returns = 0;
  QObject::connect(p, &Player::died, [&] { ++deaths; });
  QObject::connect(p, &Player::respawned, [&] {
    ++returns;
    EXPECT_NEAR(p->global_position().x, 300.0f, 0.01f);
  });
  ASSERT_TRUE(zvtest::pump_until([&] { return deaths == 1; }, 600));
  EXPECT_LT(p->global_position().y, float(Player::VOID_KILL_Y));
  zvtest::pump_frames(178);
  EXPECT_EQ(returns, 0);
  zvtest::pump_frames(4);
  EXPECT_EQ(returns, 1);
  ASSERT_TRUE(zvtest::pump_until([&] { return deaths == 2; }, 600));
  ASSERT_TRUE(zvtest::pump_until([&] { return returns == 2; }, 200));
  EXPECT_EQ(r->player, p);
}
