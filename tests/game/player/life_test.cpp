/*
 * Plays out a player's life in a small physics world: damage, death, debris, respawn and freezing,
 * then the same calls made by a script object. A test spawns a Player, calls it, lets time pass
 * with frames(n) and reads back state, signals and console lines. Sixty frames make one second, so
 * frame counts place a check just before or just after a timer runs out.
 */
#include "game/avatar_rig.h"
#include "player_fixture.h"
#include "zollua/objects/player_target.h"
#include "zollua/zol_value.h"

#include <cmath>
#include <limits>

using engine::vec3;

namespace {

// NaN compares false with every number, so a plain range check lets it through; the tests feed it
// in to see that health and position stay untouched.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// What a player told the world, in order.
struct Signals {
  // The connections last as long as the player and the lambdas hold this, so the recorder must
  // stay where it was built and no signal may come after it is gone. arg() prints doubles in short
  // form: 70.0 is logged as 70, 20.5 as 20.5.
  explicit Signals(Player* p) {
    QObject::connect(p, &Player::health_changed, [this](double h, double m) { log << QStringLiteral("health %1/%2").arg(h).arg(m); });
    QObject::connect(p, &Player::died, [this] { log << QStringLiteral("died"); });
    QObject::connect(p, &Player::respawned, [this] { log << QStringLiteral("respawned"); });
  }
  QStringList take() {
    QStringList out = log;
    log.clear();
    return out;
  }
  QStringList log;
};

}  // namespace

class LifeTest : public PlayerTest {
protected:
  // A player wearing the real avatar.
  Player* spawn_avatar(const vec3& at = vec3(0.0f, 0.75f, 0.0f)) {
    // The position is set before add_child, so the player enters the world already at `at`. The
    // fixture's rig member is not set here; reach the avatar through p->rig().
    PlayerServices s;
    s.keys = [this] { return keys; };
    s.make_rig = [] { return new AvatarRig(); };
    auto* p = new Player(std::move(s));
    p->set_position(at);
    world->add_child(p);
    frames(5);
    return p;
  }
  QList<engine::RigidBody*> debris() const {
    QList<engine::RigidBody*> out;
    for (engine::Node* n : world->find_children(QStringLiteral("DeathPart*"), false)) out << qobject_cast<engine::RigidBody*>(n);
    return out;
  }
};

TEST_F(LifeTest, HealthOperationsAndTheirSignals) {
  floor();
  Player* p = spawn();
  Signals s(p);
  // 100 goes to 70, 40 and 10; the fourth hit of 30 meets only 10, so health stops at 0 instead of
  // -20, and died follows the health signal.
  for (int i = 0; i < 3; ++i) p->take_damage(30);
  EXPECT_DOUBLE_EQ(p->health(), 10.0);
  EXPECT_EQ(s.take(), (QStringList{"health 70/100", "health 40/100", "health 10/100"}));
  p->take_damage(30);
  EXPECT_TRUE(p->is_dead());
  EXPECT_EQ(s.take(), (QStringList{"health 0/100", "died"}));

  // A dead player ignores all of them; a living one ignores respawn.
  p->take_damage(5);
  p->heal(5);
  p->set_health(50);
  p->kill();
  p->die();
  EXPECT_TRUE(s.take().isEmpty());
  p->respawn();
  EXPECT_EQ(s.take(), (QStringList{"respawned", "health 100/100"}));
  p->respawn();
  EXPECT_TRUE(s.take().isEmpty());

  // The cases run in order on one player, each starting from the health the last one left: 100 up
  // to the set-and-heal case, then 30.5. The lethal case has to come last, because a dead player
  // would ignore whatever followed. A heal at full health still signals.
  const struct {
    const char* what;
    std::function<void()> call;
    QStringList want;
    double health;
  } cases[] = {
      {"heal at full", [p] { p->heal(5); }, {"health 100/100"}, 100},
      {"heal nothing", [p] { p->heal(0); p->heal(-5); }, {}, 100},
      {"non-finite", [p] { p->take_damage(NaN); p->take_damage(INF); p->heal(NaN); p->set_health(NaN); p->set_health(-INF); }, {}, 100},
      {"damage nothing", [p] { p->take_damage(0); p->take_damage(-3); }, {}, 100},
      {"set above max", [p] { p->set_health(250); }, {"health 100/100"}, 100},
      {"set and heal", [p] { p->set_health(20.5); p->heal(10); }, {"health 20.5/100", "health 30.5/100"}, 30.5},
      {"set below zero", [p] { p->set_health(-1); }, {"health 0/100", "died"}, 0},
  };
  for (const auto& c : cases) {
    c.call();
    EXPECT_EQ(s.take(), c.want) << c.what;
    EXPECT_DOUBLE_EQ(p->health(), c.health) << c.what;
  }
  EXPECT_DOUBLE_EQ(p->max_health(), 100.0);
}

// Dead: the player does not move and stays unmoved by input until it is back.
TEST_F(LifeTest, DeathHoldsInputUntilRespawn) {
  floor();
  Player* p = spawn();
  p->kill();
  p->set_input_enabled(true);
  EXPECT_FALSE(p->input_enabled);
  EXPECT_EQ(p->collision_layer(), 0u);
  EXPECT_EQ(p->collision_mask(), 0u);
  const vec3 at = p->global_position();
  keys.forward = true;
  frames(30);
  // With mask 0 the floor no longer holds the body, so staying put for half a second shows that
  // gravity is off as well as the keys.
  EXPECT_NEAR(glm::length(p->global_position() - at), 0.0f, 1e-5f);
  p->respawn(vec3(4.0f, 1.0f, 2.0f));
  EXPECT_TRUE(p->input_enabled);
  EXPECT_EQ(p->collision_layer(), Player::LAYER);
  EXPECT_EQ(p->collision_mask(), Player::MASK);
  EXPECT_NEAR(p->global_position().x, 4.0f, 1e-5f);
  EXPECT_TRUE(console.has(QStringLiteral("Player respawned at (4.00, 1.00, 2.00)")));
}

// Each automatic respawn belongs to one death: a respawn meanwhile, or a later
// death, makes the earlier one lapse.
TEST_F(LifeTest, AutomaticRespawnFollowsOnlyTheLatestDeath) {
  floor();
  Player* p = spawn();
  Signals s(p);
  p->kill();
  frames(60);
  p->respawn();
  frames(200);
  EXPECT_FALSE(p->is_dead());
  EXPECT_EQ(s.take().count("respawned"), 1);

  // Counted from this kill: back by hand at frame 60, dead again at 120. The first timer would
  // fire at 180 and the second fires at about 300, so the player must still be dead at 298 and
  // back at 302. The count of 2 is one respawn by hand and one by timer.
  p->kill();
  frames(60);
  p->respawn();
  frames(60);
  p->kill();
  frames(178);  // 3 s after the first death are long past
  EXPECT_TRUE(p->is_dead());
  frames(4);
  EXPECT_FALSE(p->is_dead());
  EXPECT_EQ(s.take().count("respawned"), 2);
}

TEST_F(LifeTest, RespawnCommandComesBackAtTheSpawnPointWithTheSameLook) {
  floor();
  Player* p = spawn(vec3(0.0f, 0.7f, 0.0f), true);
  p->apply_appearance(QVariantMap{{"skin", "#123456"}});
  // make_rig overwrites rig on each call, so the old address is kept to tell the two apart; it is
  // compared, not read through.
  StubRig* first = rig;
  p->set_global_position(vec3(6.0f, 3.0f, -2.0f));
  p->die_and_respawn();
  EXPECT_TRUE(p->is_dead());
  // This respawn comes between frame 52 and frame 56, much sooner than the 180 frames after an
  // ordinary death.
  frames(52);
  EXPECT_TRUE(p->is_dead());
  frames(4);
  ASSERT_FALSE(p->is_dead());
  EXPECT_DOUBLE_EQ(p->health(), 100.0);
  EXPECT_NEAR(glm::length(p->global_position() - p->spawn_position()), 0.0f, 0.05f);
  ASSERT_NE(rig, first);
  EXPECT_EQ(p->rig(), rig);
  EXPECT_EQ(rig->applied_skin, QStringLiteral("#123456"));
  // The automatic respawn of that kill lapsed.
  frames(200);
  EXPECT_EQ(console.count(QStringLiteral("Player respawned")), 1);

  // On a dead player it respawns at once.
  p->kill();
  p->die_and_respawn();
  EXPECT_FALSE(p->is_dead());
}

// The avatar's parts fly apart as debris that hits world blocks only, and is gone 3 s later.
TEST_F(LifeTest, DeathBreaksTheAvatarIntoDebris) {
  floor();
  Player* p = spawn_avatar();
  auto* avatar = qobject_cast<AvatarRig*>(p->rig());
  ASSERT_TRUE(avatar);
  // 200 is more than the full 100, so one hit kills. No frame runs before the checks below: face,
  // console line and flying bodies must be there when take_damage returns.
  p->take_damage(200, vec3(1.0f, 0.0f, 0.0f));
  ASSERT_TRUE(p->is_dead());
  EXPECT_EQ(avatar->face_name(), QStringLiteral("sad"));
  EXPECT_TRUE(console.has(QStringLiteral("💀 Player died at")));

  const QList<engine::RigidBody*> bodies = debris();
  ASSERT_EQ(bodies.size(), 6);
  for (int i = 0; i < bodies.size(); ++i) {
    engine::RigidBody* b = world->find_child(QStringLiteral("DeathPart%1").arg(i), false)
                               ? qobject_cast<engine::RigidBody*>(world->find_child(QStringLiteral("DeathPart%1").arg(i), false))
                               : nullptr;
    ASSERT_TRUE(b) << i;
    EXPECT_EQ(b->collision_layer(), Player::DEBRIS_LAYER);
    EXPECT_EQ(b->collision_mask(), Player::DEBRIS_MASK);
    EXPECT_FLOAT_EQ(b->mass(), 0.6f);
    // Neither players nor other debris are hit.
    EXPECT_EQ(b->collision_mask() & b->collision_layer(), 0u);
    EXPECT_EQ(b->collision_mask() & Player::LAYER, 0u);
    // A result of 0 means no shared bit. Both directions are checked because each body's own mask
    // decides what it hits.
    EXPECT_EQ(Player::MASK & b->collision_layer(), 0u);
    EXPECT_GT(glm::length(b->linear_velocity()), 3.0f);
    EXPECT_EQ(b->find_children(QStringLiteral("*"), false).size(), 2) << "a collider and the part";
  }
  // The head keeps its (sad) face in flight (the chat bubble's own "Face" stays with the player).
  int faces = 0;
  for (engine::RigidBody* b : bodies) faces += int(b->find_children(QStringLiteral("Face"), true).size());
  ASSERT_EQ(faces, 1);
  EXPECT_TRUE(p->rig()->part_nodes().isEmpty());

  frames(150);
  // debris() is asked again instead of reusing bodies, whose pointers go stale once the bodies are
  // freed. 150 frames are 2.5 s, still within their 3 s; 35 more make 185, just past it.
  for (engine::RigidBody* b : debris()) EXPECT_GT(b->global_position().y, -0.2f) << "resting on the floor";
  frames(35);
  EXPECT_TRUE(debris().isEmpty());
  // Back with a whole avatar and its usual face.
  ASSERT_FALSE(p->is_dead());
  auto* fresh = qobject_cast<AvatarRig*>(p->rig());
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->part_nodes().size(), 6);
  EXPECT_EQ(fresh->face_name(), QStringLiteral("happy_smiley"));
  EXPECT_EQ(p->find_children(QStringLiteral("Rig*"), false).size(), 1);
}

// The capsule of the built-in avatar, and where the real rig hangs.
TEST_F(LifeTest, BuiltInAvatarSizesTheCapsule) {
  floor();
  Player* p = spawn_avatar();
  ASSERT_TRUE(p->capsule());
  const engine::Shape shape = p->capsule()->shape();
  // Measured from the player's origin, the capsule's lower end is at -0.1875 - 1.025 / 2 = -0.7
  // and its upper end at 0.325.
  EXPECT_NEAR(shape.radius(), 0.175f, 1e-5f);
  EXPECT_NEAR(shape.height(), 1.025f, 1e-5f);
  EXPECT_NEAR(p->capsule()->position().y, -0.1875f, 1e-5f);
  EXPECT_EQ(p->rig()->name(), QStringLiteral("Rig"));
  EXPECT_EQ(p->rig()->parent_node(), p);
}

TEST_F(LifeTest, BelowTheVoidHeightThePlayerDies) {
  Player* p = spawn(vec3(0.0f, -50.0f, 0.0f));
  // With no floor the player falls from -50 and stops once dead, so a height between -60 and -61
  // shows that death came within the first metre below the limit.
  ASSERT_TRUE(zvtest::pump_until([p] { return p->is_dead(); }, 120));
  EXPECT_LT(p->global_position().y, -60.0f);
  EXPECT_GT(p->global_position().y, -61.0f);

  // A freeze below it kills in the next physics frame.
  p->respawn(vec3(0.0f, 5.0f, 0.0f));
  floor();
  frames(5);
  // The freeze itself succeeds, because the height is tested in the physics frame and not in
  // freeze_at; the death then ends the freeze.
  ASSERT_TRUE(p->freeze_at(vec3(0.0f, -61.0f, 0.0f)));
  EXPECT_FALSE(p->is_dead());
  frames(1);
  EXPECT_TRUE(p->is_dead());
  EXPECT_FALSE(p->is_frozen());
}

TEST_F(LifeTest, FrozenToANodeTheBodyRidesAlong) {
  // The pad spans x from 4 to 6 and the player is at x 3, so it is held beside the pad, not by
  // standing on it.
  engine::MeshNode* pad = block("pad", vec3(5.0f, 10.0f, 0.0f), vec3(2.0f, 0.2f, 2.0f));
  Player* p = spawn(vec3(3.0f, 11.0f, 0.0f));
  EXPECT_FALSE(p->freeze_to(nullptr));
  ASSERT_TRUE(p->freeze_to(pad));
  const vec3 held = p->global_position();
  EXPECT_TRUE(p->is_frozen());
  keys.forward = true;
  keys.jump = true;
  frames(30);
  EXPECT_NEAR(glm::length(p->global_position() - held), 0.0f, 1e-4f) << "no gravity, keys or jump";
  EXPECT_EQ(glm::length(p->velocity()), 0.0f);

  // The pad moves and turns a quarter about the vertical: the player keeps its place on it.
  pad->set_position(vec3(5.0f, 12.0f, 0.0f));
  pad->set_rotation(vec3(0.0f, float(M_PI / 2), 0.0f));
  frames(1);
  // The player's height above the pad's centre, which a turn about the vertical leaves alone. Its
  // x and z offset from the pad is (-2, 0); a quarter turn makes that (0, 2), so it ends at x 5
  // and z 2.
  const float drop = held.y - 10.0f;
  EXPECT_NEAR(held.x, 3.0f, 1e-4f);
  EXPECT_NEAR(p->global_position().x, 5.0f, 1e-4f);
  EXPECT_NEAR(p->global_position().y, 12.0f + drop, 1e-4f);
  EXPECT_NEAR(p->global_position().z, 2.0f, 1e-4f);

  // Refused targets change nothing.
  engine::Node plain(QStringLiteral("Plain"));
  EXPECT_FALSE(p->freeze_to(&plain));
  EXPECT_FALSE(p->freeze_at(vec3(float(NaN), 0.0f, 0.0f)));
  EXPECT_TRUE(p->is_frozen());
  frames(1);
  EXPECT_NEAR(p->global_position().z, 2.0f, 1e-4f);

  // A freed target stops holding.
  pad->queue_free();
  frames(1);
  EXPECT_FALSE(p->is_frozen());
  keys = PlayerKeys();
  frames(10);
  EXPECT_LT(p->global_position().y, 12.0f + drop - 0.05f);
}

TEST_F(LifeTest, FrozenAtAPointUntilUnfrozen) {
  floor();
  Player* p = spawn();
  ASSERT_TRUE(p->freeze_at(vec3(2.0f, 6.0f, -1.0f)));
  EXPECT_NEAR(p->global_position().y, 6.0f, 1e-5f) << "moved there at once";
  keys.forward = true;
  frames(20);
  EXPECT_NEAR(glm::length(p->global_position() - vec3(2.0f, 6.0f, -1.0f)), 0.0f, 1e-5f);
  p->unfreeze();
  EXPECT_FALSE(p->is_frozen());
  frames(20);
  EXPECT_LT(p->global_position().y, 6.0f);
  // Death ends a freeze.
  p->freeze_at(vec3(0.0f, 3.0f, 0.0f));
  p->kill();
  EXPECT_FALSE(p->is_frozen());
}

// A world script's player object reaches the local player through its host.
TEST_F(LifeTest, ScriptPlayerObjectActsOnThePlayer) {
  struct Host : WorldHost {
    WorldPlayer* local = nullptr;
    WorldPlayer* player() override { return local; }
  } host;
  floor();
  Player* p = spawn();
  host.local = p;
  PlayerTarget script(&host);
  auto call = [&](const char* method, std::vector<ZolValue> args = {}) { return script.zol_call_method(QString::fromLatin1(method), args); };

  call("hurt", {ZolValue::real(30)});
  call("damage", {ZolValue::real(NaN)});
  EXPECT_DOUBLE_EQ(script.zol_get_prop("health").number(), 70.0);
  script.zol_set_prop("health", ZolValue::real(NaN));
  call("heal", {ZolValue::real(5)});
  EXPECT_DOUBLE_EQ(p->health(), 75.0);
  // Three numbers are taken as a point, here (1, 4, 2); the NaN point is refused and the player
  // stays at height 4.
  EXPECT_TRUE(call("FreezeTo", {ZolValue::real(1), ZolValue::real(4), ZolValue::real(2)}).truthy());
  EXPECT_TRUE(p->is_frozen());
  EXPECT_FALSE(call("FreezeTo", {ZolValue::real(NaN), ZolValue::real(4), ZolValue::real(2)}).truthy());
  EXPECT_NEAR(p->global_position().y, 4.0f, 1e-5f);
  call("Unfreeze");
  EXPECT_FALSE(p->is_frozen());
  call("kill");
  EXPECT_TRUE(script.zol_get_prop("is_dead").truthy());
  call("respawn");
  EXPECT_FALSE(p->is_dead());
  EXPECT_DOUBLE_EQ(p->health(), 100.0);
}
