// Which block model the avatar is built from, and what the rig's measures make of the capsule.

#include "engine/core/resources.h"
#include "engine/physics/collision_shape.h"
#include "player_fixture.h"

#include <QDir>
#include <QFile>

using engine::vec3;

namespace {
// Keeps the order of the blocks, so comparing two results also compares the order of the parts.
QStringList names(const QVariantList& blocks) {
  QStringList out;
  for (const QVariant& b : blocks) out << b.toMap().value("Name").toString();
  return out;
}
}  // namespace

TEST_F(PlayerTest, AWorldModelNamedPlayerComesFirst) {
  // A "player" node without blocks is passed over; the model's blocks are its block descendants.
  world->add_child(new engine::Node3D(QStringLiteral("PLAYER")));
  auto* model = new engine::Node3D(QStringLiteral("Avatar"));
  // The node itself is called Avatar, so it is this meta name that makes it the player model.
  model->set_meta("name", "Player");
  world->add_child(model);
  engine::MeshNode* torso = block("t", vec3(1.0f, 2.0f, 3.0f), vec3(0.4f, 0.6f, 0.2f));
  // block() builds into the world itself, so the torso has to be moved under the model to count as
  // one of its blocks.
  torso->reparent(model);
  torso->set_meta("name", "Torso");
  torso->set_meta("color", "#112233");
  torso->set_meta("transparency", 0.5);
  torso->set_rotation(vec3(0.0f, 0.5f, 0.0f));

  const QVariantList plain = Player::collect_player_model_blocks(world);
  ASSERT_EQ(plain.size(), 1);
  const QVariantMap r = plain.first().toMap();
  EXPECT_EQ(r.value("Name").toString(), "Torso");
  EXPECT_EQ(r.value("Color").toString(), "#112233");
  EXPECT_EQ(r.value("Material").toString(), "Plastic");
  EXPECT_NEAR(r.value("Y").toDouble(), 2.0, 1e-6);
  EXPECT_NEAR(r.value("SizeY").toDouble(), 0.6, 1e-6);
  // This collector leaves the rotation out although the torso is turned; the blocks from find()
  // below carry it.
  EXPECT_FALSE(r.contains("RotY"));

  const PlayerModel::Lookup own = PlayerModel::find(world, true);
  ASSERT_EQ(own.source, PlayerModel::Source::World);
  const QVariantMap full = own.blocks.first().toMap();
  EXPECT_NEAR(full.value("RotY").toDouble(), 0.5, 1e-6);
  EXPECT_NEAR(full.value("Transparency").toDouble(), 0.5, 1e-9);
  EXPECT_EQ(full.value("Type").toString(), "Cube");
}

TEST_F(PlayerTest, WithoutAWorldModelTheFileThenTheBuiltInOne) {
  const QStringList parts{"Torso", "Head", "LeftArm", "RightArm", "LeftLeg", "RightLeg"};
  const PlayerModel::Lookup shipped = PlayerModel::find(world, false);
  EXPECT_EQ(shipped.source, PlayerModel::Source::File);
  EXPECT_EQ(names(shipped.blocks), parts);

  // Model files that are no model give the built-in figure and say so.
  const QString dir = QDir(zvtest::temp_home()).filePath("models");
  QDir().mkpath(dir);
  // Set through a static call, the override outlasts this test unless it is cleared, and later
  // tests would look for their model files here.
  engine::Resources::set_override_dir(dir);
  // One case for each way to fail: no file at all, text that is no JSON, a list at the top, and a
  // blocks entry that is an object. The null QByteArray marks the file that is not written.
  const struct {
    const char* file;
    QByteArray text;
  } broken[] = {{"missing.zvproj", QByteArray()},
                {"text.zvproj", "not json"},
                {"list.zvproj", "[1, 2]"},
                {"blocks.zvproj", "{\"blocks\": {}}"}};
  for (const auto& b : broken) {
    const QString path = QDir(dir).filePath(b.file);
    if (!b.text.isNull()) {
      // f closes at the end of this block, which flushes the text before file_model reads it.
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(b.text);
    }
    console.lines.clear();
    EXPECT_TRUE(PlayerModel::file_model(b.file).isEmpty()) << b.file;
    EXPECT_TRUE(console.has("using the built-in model")) << b.file;
  }
  engine::Resources::set_override_dir(QString());
  const QVariantList built_in = PlayerModel::built_in_model();
  EXPECT_EQ(names(built_in), parts);
  EXPECT_EQ(built_in.first().toMap().value("Color").toString(), "8fd06b");
}

TEST_F(PlayerTest, TheCapsuleIsSizedFromTheRig) {
  floor();
  // The values put the capsule's lower end at -0.105 - 0.99 / 2 = -0.6 without a rig and at -0.7
  // with one. With the rig the radius is half the torso's width, 0.35 / 2 = 0.175.
  const struct {
    bool rig;
    float radius, height, center;
  } cases[] = {{false, 0.25f, 0.99f, -0.105f}, {true, 0.175f, 1.025f, -0.1875f}};
  for (const auto& c : cases) {
    Player* p = spawn(vec3(0.0f, 0.8f, 0.0f), c.rig);
    ASSERT_TRUE(p->capsule());
    const engine::Shape s = p->capsule()->shape();
    EXPECT_EQ(s.type(), engine::Shape::Type::Capsule);
    EXPECT_NEAR(s.radius(), c.radius, 1e-5f);
    EXPECT_NEAR(s.height(), c.height, 1e-5f);
    EXPECT_NEAR(p->capsule()->position().y, c.center, 1e-5f);
    // Standing on the floor, the capsule's lowest point rests on it.
    EXPECT_NEAR(p->capsule_bottom(), 0.0, 0.05);
    if (c.rig) {
      EXPECT_EQ(names(rig->built_from), names(PlayerModel::built_in_model()));
      EXPECT_EQ(rig->name(), QStringLiteral("Rig"));
      EXPECT_EQ(rig->parent_node(), p);
    }
    // Removed before the next case, so two players do not meet at the same spot.
    p->queue_free();
    frames(1);
  }
}

// The rig is told the pace and whether the feet are on the ground.
TEST_F(PlayerTest, TheRigIsAnimatedFromTheMotion) {
  floor();
  Player* p = spawn(vec3(0.0f, 0.8f, 0.0f), true);
  keys.forward = true;
  frames(30);
  EXPECT_NEAR(p->get_anim_speed01(), 1.0, 1e-9);
  EXPECT_TRUE(rig->last_on_floor);
  keys = PlayerKeys();
  frames(30);
  EXPECT_NEAR(p->get_anim_speed01(), 0.0, 1e-9);
  // A small drop keeps the walking pose; a jump does not.
  keys.jump = true;
  frames(3);
  EXPECT_FALSE(rig->last_on_floor);
  keys = PlayerKeys();
  // The rig is animated once for each physics frame, in the air too: 10 frames add exactly 10
  // calls.
  const int before = rig->animate_calls;
  frames(10);
  EXPECT_EQ(rig->animate_calls, before + 10);

  p->apply_appearance(QVariantMap{{"skin", "#010203"}});
  EXPECT_EQ(rig->applied_skin, "#010203");
  // An empty map must not wipe the look already worn.
  p->apply_appearance(QVariantMap());
  EXPECT_EQ(rig->applied_skin, "#010203");
}
