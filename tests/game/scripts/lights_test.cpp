// Light entities as light nodes: kind, values, place and beam direction,
// and a light kept in step when a script changes its entity.

#include "engine/scene/omni_light.h"
#include "engine/scene/spot_light.h"
#include "scripts_fixture.h"

#include <cmath>

namespace {
// In radians, as rot_y of a block is given, while RotX and RotY of a light are in degrees.
constexpr float HALF_PI = 1.5707963f;

// A light shines along its own -Z, and column 2 of the basis is its Z axis. Normalising takes out
// any length the axis has from a scaled parent.
engine::vec3 beam(const engine::Light3D* l) { return glm::normalize(-l->global_transform().basis[2]); }

void expect_near(const engine::vec3& got, const engine::vec3& want, const std::string& what) {
  EXPECT_LT(glm::length(got - want), 1e-4f) << what << ": got (" << got.x << ", " << got.y << ", " << got.z << ")";
}
}  // namespace

TEST_F(ScriptSceneTest, LightsStandAndShineWhereTheirRecordsSay) {
  QVariantMap turned = brick("turned", {20, 5, 0}, {2, 1, 4});
  turned.insert("rot_y", HALF_PI);
  // The wall is centred at (0, 5, 0) and measures 2 x 1 x 4, so its front face is at z = -2 and
  // its bottom at y = 4.5. The turned block has the same size, but its front points to -X, which
  // puts the spot at 20 - 2 = 18. An omni light stays in the block's centre whatever it faces.
  struct Case {
    const char* name;
    QVariantMap fields;  // besides Id, Type "Light" and ParentId
    const char* parent;
    engine::vec3 pos;
    // World axes, unit length. RotX 120 is held at 90, which turns (0, 0, -1) to (0, 1, 0);
    // unclamped it would lean back to about (0, 0.87, 0.5).
    engine::vec3 beam;
  } cases[] = {
      // A spot facing along a face normal sits on that face's centre.
      {"front spot", {{"LightType", "Spot"}, {"Facing", "Front"}, {"Angle", 120}}, "wall", {0, 5, -2}, {0, 0, -1}},
      {"bottom spot", {{"LightType", "Spot"}, {"Facing", "Bottom"}}, "wall", {0, 4.5f, 0}, {0, -1, 0}},
      // A tilted one moves toward the edge its beam leans to.
      {"tilted spot", {{"LightType", "Spot"}, {"RotX", 45}}, "wall", {0, 5.5f, -2}, {0, 0.70710678f, -0.70710678f}},
      // In the block's own axes: the block is turned a quarter about Y.
      {"turned block", {{"LightType", "Spot"}, {"Facing", "Front"}}, "turned", {18, 5, 0}, {-1, 0, 0}},
      {"omni on a block", {{"Facing", "Front"}}, "wall", {0, 5, 0}, {0, 0, -1}},
      // Anything but a block: (0, 3, 0) in world axes.
      {"in a model", {{"LightType", "Spot"}, {"Facing", "Left"}}, "M", {0, 3, 0}, {-1, 0, 0}},
      {"no parent", {}, "", {0, 3, 0}, {0, 1, 0}},
      {"rot x clamped", {{"Facing", "Front"}, {"RotX", 120}}, "", {0, 3, 0}, {0, 1, 0}},
      {"rot y after rot x", {{"Facing", "Front"}, {"RotY", 90}}, "", {0, 3, 0}, {-1, 0, 0}},
      {"unknown facing", {{"Facing", "Sideways"}}, "", {0, 3, 0}, {0, 1, 0}},
  };
  QVariantList entities{entity("M", "Model")};
  // The row's index becomes the id, so L0 is the front spot, and the second loop finds each light
  // by the same number.
  for (int i = 0; i < int(std::size(cases)); ++i) {
    entities << entity(QStringLiteral("L%1").arg(i), "Light", cases[i].parent, cases[i].fields);
  }
  GameRoot* r = play({brick("wall", {0, 5, 0}, {2, 1, 4}), turned, brick("m1", {10, 1, 0}, engine::vec3(1.0f), "M")}, {}, entities);
  ASSERT_TRUE(r);
  for (int i = 0; i < int(std::size(cases)); ++i) {
    const Case& c = cases[i];
    engine::Light3D* l = r->world_light(QStringLiteral("L%1").arg(i));
    ASSERT_TRUE(l) << c.name;
    EXPECT_EQ(l->name(), QStringLiteral("Light_L%1").arg(i)) << c.name;
    expect_near(l->global_position(), c.pos, std::string(c.name) + " place");
    expect_near(beam(l), c.beam, std::string(c.name) + " beam");
  }
  // The log line has to agree with the first row: the same place and beam, with white as the
  // colour because the record names none.
  EXPECT_TRUE(console.has("[LIGHT:game] Spot L0: color=#FFFFFF dir=(0, 0, -1) facing=Front rot=(0, 0) pos=(0, 5, -2)"));
}

TEST_F(ScriptSceneTest, LightValuesAndDefaults) {
  GameRoot* r = play({brick("wall", {0, 5, 0}, {2, 1, 4})}, {},
                     {entity("S", "Light", "wall", {{"LightType", "Spot"}, {"Angle", 120}, {"Color", "#ff8000"}, {"Brightness", 4}, {"Range", 25}}),
                      entity("T", "Light", "wall", {{"LightType", "Spot"}, {"Angle", 0}}),
                      entity("P", "Light", "wall")});
  ASSERT_TRUE(r);
  auto* s = qobject_cast<engine::SpotLight*>(r->world_light("S"));
  ASSERT_TRUE(s);
  // Angle is the full cone and spot_angle() half of it. 120 is cut to 89, giving 44.5, and 0 is
  // raised to 1, giving 0.5.
  EXPECT_FLOAT_EQ(s->spot_angle(), 44.5f) << "a full cone of 89 degrees at most";
  EXPECT_FLOAT_EQ(qobject_cast<engine::SpotLight*>(r->world_light("T"))->spot_angle(), 0.5f) << "a full cone of 1 degree at least";
  EXPECT_EQ(s->color().to_hex().toLower(), "ff8000");
  EXPECT_FLOAT_EQ(s->energy(), 4.0f);
  EXPECT_FLOAT_EQ(s->range(), 25.0f);
  EXPECT_FLOAT_EQ(s->attenuation(), 0.5f);
  // P has nothing but its parent, so the values checked on it are the defaults: energy 2, range 10
  // and white.
  auto* p = qobject_cast<engine::OmniLight*>(r->world_light("P"));
  ASSERT_TRUE(p) << "Point gives an omni light";
  EXPECT_FLOAT_EQ(p->energy(), 2.0f);
  EXPECT_FLOAT_EQ(p->range(), 10.0f);
  EXPECT_FLOAT_EQ(p->attenuation(), 0.5f);
  EXPECT_EQ(p->color().to_hex().toLower(), "ffffff");
  for (engine::Light3D* l : {static_cast<engine::Light3D*>(s), static_cast<engine::Light3D*>(p)}) {
    EXPECT_FALSE(l->shadow_enabled());
    EXPECT_FLOAT_EQ(l->specular(), 0.0f);
    EXPECT_EQ(l->parent_node(), block_node(r, "wall"));
  }
}

TEST_F(ScriptSceneTest, AScriptTurnsAPointLightIntoASpotOfTheSameName) {
  // The wait at the start of the script leaves time to see the omni light before it is replaced.
  GameRoot* r = play({brick("lamp", {0, 2, 0}, {1, 1, 1})},
                     {script("s", "wait(0.05)\nscript.parent.light.type = 'Spot'\nscript.parent.light.color = '#00ff00'\noutput.print('set')", "lamp")},
                     {entity("L", "Light", "lamp", {{"Facing", "Front"}})});
  ASSERT_TRUE(r);
  ASSERT_TRUE(qobject_cast<engine::OmniLight*>(r->world_light("L")));
  ASSERT_TRUE(zvtest::pump_until([&] { return console.has("[ZolLua] set"); }, 60));
  // Asked for again by id, because the change of type puts a node of another class in place of the
  // first.
  auto* spot = qobject_cast<engine::SpotLight*>(r->world_light("L"));
  ASSERT_TRUE(spot);
  EXPECT_EQ(spot->name(), "Light_L");
  EXPECT_EQ(spot->color().to_hex().toLower(), "00ff00");
  // The lamp is a unit cube at (0, 2, 0), so its front face is at z = -0.5. As an omni light it
  // stood in the centre; the spot must take the place its Facing gives.
  expect_near(spot->global_position(), {0, 2, -0.5f}, "moved onto the front face");
  EXPECT_EQ(host(r).get_entity("L").value("LightType").toString(), "Spot");
  // One frame lets the replaced light go, so that a leftover of the same name would be counted as
  // a second one.
  zvtest::pump_frames(1);
  int named = 0;
  for (engine::Node* c : block_node(r, "lamp")->children()) named += c->name() == QLatin1String("Light_L") ? 1 : 0;
  EXPECT_EQ(named, 1) << "the omni light is gone";
}

TEST_F(ScriptSceneTest, EveryWorldBuildsItsLightSetAfresh) {
  GameRoot* r = play({brick("b", {0, 1, 0})}, {}, {entity("A", "Light", "b")});
  ASSERT_TRUE(r && r->world_light("A"));
  const QString path = write_world("lights2.json", QVariantMap{{"blocks", QVariantList{brick("b", {0, 1, 0})}},
                                                           {"entities", QVariantList{entity("B", "Light")}}});
  ASSERT_TRUE(r->load_world_file(path));
  // The second world has no entity A, and its light must not linger in the set. B names no parent
  // and so hangs under the world root.
  EXPECT_FALSE(r->world_light("A"));
  ASSERT_TRUE(r->world_light("B"));
  EXPECT_EQ(r->world_light("B")->parent_node(), r->world_root());
}
