// Component nodes of a world's entities: where they hang, what they are told,
// and which blocks the click detectors, touch detectors and scripts make
// touch-sensitive.

#include "scripts_fixture.h"
#include "world/click_detector_node.h"
#include "world/click_dispatcher.h"
#include "world/decal_node.h"
#include "world/physics_mover_node.h"
#include "world/sound_node.h"
#include "world/text_label_node.h"
#include "world/weld_node.h"

namespace {
void expect_near(const engine::vec3& got, const engine::vec3& want, const std::string& what) {
  EXPECT_LT(glm::length(got - want), 1e-4f) << what << ": got (" << got.x << ", " << got.y << ", " << got.z << ")";
}
// A missing block or key falls through empty values to a null pointer. Null alone therefore does
// not tell an absent entry from an empty field, and tests that need the difference also ask
// touch_blocks().contains().
QObject* entry_field(GameWorldHost* h, const QString& block, const char* key) {
  return h->touch_blocks().value(block).toMap().value(QLatin1String(key)).value<QObject*>();
}
}  // namespace

TEST_F(ScriptSceneTest, AModelsClickDetectorBoxesAllItsBlocksAndTakesTheirTouches) {
  // Blocks a, b and c belong to the model M, knob stands alone, and the folder F holds nothing.
  // The three detectors thus cover a parent with several blocks, a parent that is a block, and a
  // parent without blocks.
  GameRoot* r = play({brick("a", {0, 1, 0}, engine::vec3(1.0f), "M"), brick("b", {2, 1, 0}, engine::vec3(1.0f), "M"),
                      brick("c", {1, 3, 0}, {1, 1, 2}, "M"), brick("knob", {8, 1, 0})},
                     {}, {entity("M", "Model"), entity("CD", "ClickDetector", "M"), entity("K", "ClickDetector", "knob"),
                          entity("none", "ClickDetector", "F"), entity("F", "Folder")});
  ASSERT_TRUE(r);
  GameWorldHost* h = GameWorldHost::of(r);
  ASSERT_TRUE(h && h->dispatcher());
  EXPECT_EQ(h->dispatcher()->name(), QString::fromLatin1(ClickDispatcher::NODE_NAME));
  EXPECT_EQ(h->dispatcher()->parent_node(), r);

  ClickDetectorNode* model = h->click_node("CD");
  ASSERT_TRUE(model);
  EXPECT_EQ(model->name(), "ClickDetector_CD");
  EXPECT_EQ(model->parent_block_id, "M");
  // The blocks span x -0.5 to 2.5, y 0.5 to 3.5 and z -1 to 1, the last from c's depth of 2. That
  // gives the centre (1, 2, 0) and a box of 3 x 3 x 2, which grows by 0.4 to 3.4 x 3.4 x 2.4.
  expect_near(model->global_position(), {1, 2, 0}, "centre of the three blocks");
  expect_near(model->click_shape_size(), {3.4f, 3.4f, 2.4f}, "their box, 0.4 larger on each axis");
  // Each block of the model leads back to the model's id and to the one shared detector, but keeps
  // its own node in the entry.
  for (const char* b : {"a", "b", "c"}) {
    EXPECT_EQ(h->touch_parent_map().value(b), "M") << b;
    EXPECT_EQ(entry_field(h, b, "detector"), model) << b;
    EXPECT_EQ(entry_field(h, b, "node"), block_node(r, b)) << b;
  }

  // One block: the unit box as the block's child takes its size and turn.
  ClickDetectorNode* knob = h->click_node("K");
  ASSERT_TRUE(knob);
  EXPECT_EQ(knob->parent_node(), block_node(r, "knob"));
  expect_near(knob->position(), {0, 0, 0}, "at the block's centre");
  expect_near(knob->click_shape_size(), {1, 1, 1}, "a unit box");

  // No block below the parent: under the world root at (0, 3, 0), touching nothing.
  ClickDetectorNode* lone = h->click_node("none");
  ASSERT_TRUE(lone);
  EXPECT_EQ(lone->parent_node(), r->world_root());
  expect_near(lone->global_position(), {0, 3, 0}, "the anchor without blocks");
  // The four are a, b, c and knob; the detector on the empty folder adds no entry.
  EXPECT_EQ(h->touch_blocks().size(), 4);
}

TEST_F(ScriptSceneTest, ReSynchronisingAClickDetectorConnectsItsSignalsOnce) {
  GameRoot* r = play({brick("btn", {0, 1, 0})}, {script("s", "function OnClick() output.print('clicked') end", "btn")},
                     {entity("C", "ClickDetector", "btn")});
  ASSERT_TRUE(r);
  // Each of the five updates synchronises the detector again, with distances 10 to 14, so the last
  // value must be the one that stays.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(host(r).update_click_property("C", "MaxDistance", 10.0 + i));
  ClickDetectorNode* d = GameWorldHost::of(r)->click_node("C");
  ASSERT_TRUE(d);
  EXPECT_DOUBLE_EQ(d->max_distance, 14.0);
  EXPECT_EQ(d->parent_node(), block_node(r, "btn"));
  zvtest::pump_frames(2);
  // The signal is raised directly, so the result depends on the connections alone and not on a
  // pointer hitting the box. Had each update added a connection, this one click would print
  // several lines.
  Q_EMIT d->clicked();
  zvtest::pump_frames(10);
  EXPECT_EQ(console.lines.count("[ZolLua] clicked"), 1);
}

TEST_F(ScriptSceneTest, ComponentsHangOnTheirBlockOrAtTheMiddleOfTheirParentsBlocks) {
  // Set before play(), because the sound nodes built there must carry this path.
  WorldBuilder::pending_project_path = "/projects/house.zvproj";
  GameRoot* r = play({brick("wall", {0, 5, 0}, {2, 1, 4}), brick("p", {0, 1, 0}, engine::vec3(1.0f), "M"),
                      brick("q", {4, 1, 2}, engine::vec3(1.0f), "M")},
                     {}, {entity("M", "Model"), entity("F", "Folder"),
                          entity("S1", "Sound", "wall"), entity("S2", "Sound", "M"), entity("S3", "Sound", "F"), entity("S4", "Sound"),
                          entity("T", "TextLabel", "wall"), entity("D", "Decal", "M")});
  ASSERT_TRUE(r);
  GameWorldHost* h = GameWorldHost::of(r);
  // S2 sits midway between p at (0, 1, 0) and q at (4, 1, 2), which is (2, 1, 1). A folder without
  // blocks and a missing parent both fall back to (0, 3, 0) under the world root.
  struct Case {
    const char* id;
    bool on_block;
    engine::vec3 pos;
  } cases[] = {{"S1", true, {0, 5, 0}}, {"S2", false, {2, 1, 1}}, {"S3", false, {0, 3, 0}}, {"S4", false, {0, 3, 0}}};
  for (const Case& c : cases) {
    SoundNode* s = h->sound_node(c.id);
    ASSERT_TRUE(s) << c.id;
    EXPECT_EQ(s->name(), QStringLiteral("Sound_") + c.id);
    EXPECT_EQ(s->parent_node(), c.on_block ? static_cast<engine::Node*>(block_node(r, "wall")) : r->world_root()) << c.id;
    expect_near(s->global_position(), c.pos, c.id);
    EXPECT_EQ(s->project_path, "/projects/house.zvproj");
    EXPECT_FALSE(s->editor_mode);
  }
  TextLabelNode* t = h->text_node("T");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->parent_node(), block_node(r, "wall"));
  // The half size stays 0.5 on each axis although the wall measures 2 x 1 x 4; the real measures
  // come separately from block_size().
  expect_near(t->parent_half(), {0.5f, 0.5f, 0.5f}, "half the unscaled mesh");
  expect_near(t->block_size(), {2, 1, 4}, "the block's world size");
  ASSERT_TRUE(h->decal_node("D"));
  expect_near(h->decal_node("D")->global_position(), {2, 1, 1}, "decal on a model");
}

TEST_F(ScriptSceneTest, MoversAndWeldsHangUnderTheSceneAndGoWithTheNextBuild) {
  GameRoot* r = play({brick("cart", {0, 1, 0}, engine::vec3(1.0f), "M"), brick("seat", {0, 2, 0}, engine::vec3(1.0f), "M")},
                     {}, {entity("M", "Model"), entity("PM", "PhysicsMove", "M"), entity("W", "Weld", "M")});
  ASSERT_TRUE(r);
  GameWorldHost* h = GameWorldHost::of(r);
  ASSERT_TRUE(h->mover_node("PM") && h->weld_node("W"));
  EXPECT_EQ(h->mover_node("PM")->parent_node(), r);
  EXPECT_EQ(h->mover_node("PM")->name(), "PhysicsMove_PM");
  EXPECT_EQ(h->weld_node("W")->parent_node(), r);
  EXPECT_EQ(h->weld_node("W")->name(), "Weld_W");
  // A QPointer turns null when its object is destroyed, so it can still be tested after the next
  // world has replaced the mover.
  QPointer<PhysicsMoveNode> old_mover = h->mover_node("PM");
  EXPECT_DOUBLE_EQ(host(r).get_physicsmove_velocity("PM"), old_mover->current_speed());
  // An unknown id is answered with rest values, speed 0 and the unturned axes, so a script gets
  // usable numbers without a mover.
  EXPECT_DOUBLE_EQ(host(r).get_physicsmove_velocity("nothing"), 0.0);
  expect_near(host(r).get_physicsmove_forward("nothing"), {0, 0, -1}, "no mover: forward");
  expect_near(host(r).get_physicsmove_right("nothing"), {1, 0, 0}, "no mover: right");

  const QString path = write_world("bare.json", QVariantMap{{"blocks", QVariantList{brick("cart", {0, 1, 0})}}});
  ASSERT_TRUE(r->load_world_file(path));
  // Replaced nodes can outlast the load until the frame ends, so one frame runs before the mover
  // is expected to be gone.
  zvtest::pump_frames(1);
  EXPECT_FALSE(old_mover) << "a world from a file frees the old movers";
  EXPECT_FALSE(GameWorldHost::of(r)->mover_node("PM"));
  // The dispatcher hangs under the scene and not under the world, so a rebuild could leave two of
  // them; exactly one may remain.
  int dispatchers = 0;
  for (engine::Node* c : r->children()) dispatchers += c->name() == QLatin1String(ClickDispatcher::NODE_NAME) ? 1 : 0;
  EXPECT_EQ(dispatchers, 1);
}

TEST_F(ScriptSceneTest, TouchDetectorsAndScriptsMakeTheirBlocksTouchSensitive) {
  // One disabled detector and one disabled script, on different blocks. Block a also has an
  // enabled script and b has nothing else, so a must end up sensitive and b must not.
  QVariantMap off = entity("off", "TouchDetector", "a", {{"Enabled", false}});
  QVariantMap resting = script("rest", "", "b");
  resting.insert("Enabled", false);
  GameRoot* r = play({brick("a", {0, 1, 0}), brick("b", {2, 1, 0}), brick("m1", {4, 1, 0}, engine::vec3(1.0f), "M"),
                      brick("m2", {6, 1, 0}, engine::vec3(1.0f), "M"), brick("quiet", {8, 1, 0})},
                     {script("on_a", "", "a"), resting, script("on_model", "", "M")},
                     {off, entity("M", "Model"), entity("t1", "TouchDetector", "M"), entity("t2", "TouchDetector", "m2"),
                      entity("orphan", "TouchDetector")});
  ASSERT_TRUE(r);
  GameWorldHost* h = GameWorldHost::of(r);
  // Detectors fill the single primary parent and scripts the extra list. For m2, t1 first enters
  // M, then t2 replaces it with m2, while the script on the model still adds M to the extras.
  struct Case {
    const char* block;
    bool sensitive;
    const char* primary;  // "" for none
    QStringList extra;
  } cases[] = {
      {"a", true, "", {"a"}},  // the disabled detector adds nothing; the script does
      {"b", false, "", {}},    // a disabled script adds nothing
      {"m1", true, "M", {"M"}},
      {"m2", true, "m2", {"M"}},  // a later detector on the block takes over
      {"quiet", false, "", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(h->touch_blocks().contains(c.block), c.sensitive) << c.block;
    // A block that is not in the map yields an empty string, which equals the "" in the table.
    EXPECT_EQ(h->touch_parent_map().value(c.block), c.primary) << c.block;
    EXPECT_EQ(h->touch_extra_parents().value(c.block), c.extra) << c.block;
    if (c.sensitive) {
      EXPECT_EQ(entry_field(h, c.block, "node"), block_node(r, c.block)) << c.block;
      // These blocks are sensitive through touch detectors and scripts, so the click detector
      // field stays null.
      EXPECT_EQ(entry_field(h, c.block, "detector"), nullptr) << c.block;
    }
  }
  // The dispatcher knows a, m1 and m2. The orphan detector has no parent and brings in no block.
  EXPECT_EQ(h->dispatcher()->block_nodes().size(), 3);
}
