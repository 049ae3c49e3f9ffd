// What the game scene answers its scripts' objects: the instance tree, the
// blocks below an entity, block looks, Value entities and sounds.

#include "engine/scene/standard_material.h"
#include "scripts_fixture.h"
#include "world/block_keys.h"
#include "world/block_script_services.h"
#include "world/materials.h"
#include "world/text_label_node.h"

TEST_F(ScriptSceneTest, ChildrenListBlocksThenComponentsThenScripts) {
  GameRoot* r = play({brick("car", {0, 1, 0}), brick("wheel", {1, 1, 0}, engine::vec3(1.0f), "car"), brick("far", {5, 1, 0})},
                     {script("drive", "", "car")}, {entity("horn", "Sound", "car"), entity("M", "Model")});
  ASSERT_TRUE(r);
  // One child of each kind under car, so the order of the kinds shows: the block wheel, the
  // component horn, the script drive.
  EXPECT_EQ(host(r).zollua_get_children("car").value(), QStringList({"wheel", "horn", "drive"}));
  // The empty id asks for the top level. The wheel is left out because its parent is car.
  EXPECT_EQ(host(r).zollua_get_children("").value(), QStringList({"car", "far", "M"}));
  EXPECT_TRUE(host(r).zollua_get_children("nothing").value().isEmpty());

  const QVariantMap wheel = host(r).zollua_get_instance("wheel").value();
  EXPECT_EQ(wheel.value("Type").toString(), "Block");
  EXPECT_EQ(wheel.value("Name").toString(), "wheel");
  EXPECT_EQ(wheel.value("ParentId").toString(), "car");
  EXPECT_EQ(host(r).zollua_get_instance("horn").value().value("Type").toString(), "Sound") << "an entity's whole record";
  EXPECT_TRUE(host(r).zollua_get_instance("nothing").value().isEmpty());
}

TEST_F(ScriptSceneTest, BlocksBelowAnEntityAreFoundThroughFoldersAndBlocksOnce) {
  // M holds F, F holds a and b, and b holds c, so c is reached through an entity and a block. P
  // and Q name each other as parent, which would keep a walk going for ever if it did not remember
  // where it had been.
  GameRoot* r = play({brick("a", {0, 1, 0}, engine::vec3(1.0f), "F"), brick("b", {2, 1, 0}, engine::vec3(1.0f), "F"),
                      brick("c", {4, 1, 0}, engine::vec3(1.0f), "b"), brick("loose", {6, 1, 0}),
                      brick("x", {8, 1, 0}, engine::vec3(1.0f), "P")},
                     {}, {entity("M", "Model"), entity("F", "Folder", "M"), entity("nameless", "", "M"),
                          entity("P", "Folder", "Q"), entity("Q", "Folder", "P")});
  ASSERT_TRUE(r);
  // The starting id is not part of its own result: b gives c alone, and loose gives nothing. The
  // empty id gives nothing here, although the children list takes it as the top level.
  struct Case {
    const char* id;
    QStringList blocks;
  } cases[] = {
      {"M", {"a", "b", "c"}},  // a model holding a folder holding blocks, one of which holds a block
      {"F", {"a", "b", "c"}},
      {"b", {"c"}},
      {"loose", {}},
      {"P", {"x"}},  // a parent cycle ends the walk
      {"", {}},
  };
  for (const Case& c : cases) {
    QStringList got = host(r).get_entity_member_ids(c.id);
    // The order is not checked, hence the sort. Repeats survive it, so a block found twice would
    // still fail the comparison.
    got.sort();
    EXPECT_EQ(got, c.blocks) << c.id;
  }
}

TEST_F(ScriptSceneTest, TheBlockChangedCallbackRecordsTheLookAsTheBlockShowsIt) {
  BlockScriptServices::install();
  QVariantMap wall = brick("wall", {0, 2, 0}, {4, 3, 1});
  wall.insert("material", "Bricks");
  wall.insert("color", "#aa3322");
  GameRoot* r = play({brick("plain", {0, 1, 0}), wall});
  ASSERT_TRUE(r);
  // Each row loads its own world and runs its source there, so no row sees the look left by the
  // one before. The second row changes nothing but the transparency, and the tint must still be
  // recorded.
  struct Case {
    const char* block;
    const char* source;  // run on the block's object reached through the tree
    const char* colour;
    double transparency;
  } cases[] = {
      {"plain", "b.Color = '#10FF80'\nb.transperency = 0.25", "#10ff80", 0.25},
      {"wall", "b.transperency = 0", "#aa3322", 0.0},  // baked bricks: the tint, not the white albedo
      {"wall", "b.Color = '#204060'", "#204060", 0.0},
  };
  for (const Case& c : cases) {
    // The + 1 skips the '#', so the first row writes look_10ff80.json and each row gets a file of
    // its own.
    const QString path = write_world(QStringLiteral("look_%1.json").arg(c.colour + 1),
                                     QVariantMap{{"blocks", QVariantList{brick("plain", {0, 1, 0}), wall}},
                                                 {"scripts", QVariantList{script("s", QStringLiteral("local b = workspace:FindFirstChild('%1')\n%2")
                                                                                             .arg(c.block, c.source))}}});
    ASSERT_TRUE(r->load_world_file(path));
    // The block is looked up again on every try, as the load has replaced its node. The comparison
    // heeds case, so '#10FF80' from the script has to be recorded as '#10ff80'.
    ASSERT_TRUE(zvtest::pump_until([&] {
      engine::MeshNode* b = block_node(r, c.block);
      return b && b->get_meta(BlockKeys::COLOR).toString() == QLatin1String(c.colour);
    }, 20)) << c.source << " gave " << block_node(r, c.block)->get_meta(BlockKeys::COLOR).toString().toStdString();
    EXPECT_NEAR(block_node(r, c.block)->get_meta(BlockKeys::TRANSPARENCY).toDouble(), c.transparency, 1e-6) << c.source;
  }
}

// The parent records its new look as a found block does, so the host's
// streams carry it to the guests.
TEST_F(ScriptSceneTest, TheParentTargetChangesTheLookAndRecordsItLikeAFoundBlock) {
  BlockScriptServices::install();
  QVariantMap b = brick("door", {0, 1, 0});
  b.insert("color", "#112233");
  GameRoot* r = play({b}, {script("s", "script.parent.Color = '#ff0000'\noutput.print('done')", "door")});
  ASSERT_TRUE(zvtest::pump_until([&] { return console.has("[ZolLua] done"); }, 20));
  engine::MeshNode* door = block_node(r, "door");
  // The cast gives null for any other kind of material, so the assertion comes before the colour
  // is read.
  auto m = std::dynamic_pointer_cast<engine::StandardMaterial>(door->surface_override_material(0));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->albedo_color().to_hex().toLower(), "ff0000");
  // The look is checked twice, in the material that is drawn and in the block's record. The record
  // keeps the '#', which to_hex() leaves out.
  EXPECT_EQ(door->get_meta(BlockKeys::COLOR).toString().toLower(), "#ff0000");
}

TEST_F(ScriptSceneTest, ValueEntitiesNormaliseTheirTypeAndCoerceTheirValue) {
  GameRoot* r = play({brick("base", {0, 1, 0})});
  ASSERT_TRUE(r);
  // One update per row: key and given are what the script side sends, type and stored are what the
  // entity must hold afterwards. A new ValueType also converts the Value already there, so "42 "
  // becomes 42 when the type turns to Int.
  struct Case {
    QVariantMap start;  // the entity's fields besides Id and Type
    const char* key;
    QVariant given;
    const char* type;
    // Numbers lose their fraction toward zero, 3.9 to 3 and -2.7 to -2. Text must be a whole
    // number once its outer spaces are gone: " -12 " gives -12, but "1.5" and "abc" give 0. A type
    // word that is not recognised ends as Bool, and 3 is then true.
    QVariant stored;
  } cases[] = {
      {{{"ValueType", "Bool"}, {"Value", true}}, "ValueType", "TEXT", "String", "true"},
      {{{"ValueType", "String"}, {"Value", "42 "}}, "ValueType", "int", "Int", qint64(42)},
      {{{"ValueType", "Int"}, {"Value", 3}}, "ValueType", "float", "Bool", true},
      {{{"ValueType", "Int"}, {"Value", 3}}, "ValueType", "iNt", "Bool", true},  // no spelling of a type word
      {{{"ValueType", "Int"}, {"Value", 3}}, "ValueType", "Int Value", "Bool", true},
      {{{"ValueType", "Int"}}, "Value", 3.9, "Int", qint64(3)},
      {{{"ValueType", "Int"}}, "Value", -2.7, "Int", qint64(-2)},
      {{{"ValueType", "Int"}}, "Value", "abc", "Int", qint64(0)},
      {{{"ValueType", "Int"}}, "Value", "1.5", "Int", qint64(0)},
      {{{"ValueType", "Int"}}, "Value", " -12 ", "Int", qint64(-12)},
      {{{"ValueType", "Int"}}, "Value", true, "Int", qint64(1)},
      {{{"ValueType", "String"}}, "Value", 5.0, "String", "5.0"},
      {{{"ValueType", "String"}}, "Value", false, "String", "false"},
      {{}, "Value", "yes", "", true},  // no type: Bool
      {{{"ValueType", "Bool"}}, "Value", 0, "Bool", false},
      {{{"ValueType", "Bool"}}, "Value", " On ", "Bool", true},
      // A type given to an entity without a Value: that type's default.
      {{}, "ValueType", "Int", "Int", qint64(0)},
      {{}, "ValueType", "String", "String", ""},
      {{}, "ValueType", "Bool", "Bool", false},
  };
  for (const Case& c : cases) {
    QVariantMap e = entity("v", "Value", "base", c.start);
    const QString path = write_world("value.json", QVariantMap{{"blocks", QVariantList{brick("base", {0, 1, 0})}},
                                                           {"entities", QVariantList{e}}});
    // The world is loaded anew for every row, so the entity v starts from that row's fields and
    // not from the last result.
    ASSERT_TRUE(r->load_world_file(path));
    ASSERT_TRUE(host(r).update_value_property("v", c.key, c.given));
    const QVariantMap got = host(r).get_entity("v");
    const std::string what = std::string(c.key) + " = " + c.given.toString().toStdString();
    // For an entity without a type this expects "": its value is treated as Bool, but no type is
    // written into the record.
    EXPECT_EQ(got.value("ValueType").toString(), c.type) << what;
    EXPECT_EQ(got.value("Value"), c.stored) << what << " stored " << got.value("Value").toString().toStdString();
  }
  // Keys other than ValueType and Value are stored without conversion, and an unknown id is
  // refused with false.
  EXPECT_TRUE(host(r).update_value_property("v", "Note", "kept as given"));
  EXPECT_EQ(host(r).get_entity("v").value("Note").toString(), "kept as given");
  EXPECT_FALSE(host(r).update_value_property("nothing", "Value", 1));
}

TEST_F(ScriptSceneTest, PropertyUpdatesFindOnlyTheirOwnKind) {
  GameRoot* r = play({brick("base", {0, 1, 0})}, {}, {entity("L", "Light", "base"), entity("S", "Sound", "base")});
  ASSERT_TRUE(r);
  EXPECT_TRUE(host(r).update_sound_property("S", "Volume", 0.3));
  EXPECT_DOUBLE_EQ(host(r).get_entity("S").value("Volume").toDouble(), 0.3);
  // L exists but is a light, so both updates are refused by kind, and the record must not gain a
  // Volume on the way.
  EXPECT_FALSE(host(r).update_sound_property("L", "Volume", 0.3));
  EXPECT_FALSE(host(r).update_value_property("L", "Value", 1));
  EXPECT_FALSE(host(r).get_entity("L").contains("Volume"));
  EXPECT_EQ(host(r).get_light_entity_for_parent("base"), "L");
  EXPECT_EQ(host(r).get_sound_entity_for_parent("base"), "S");
  // No click detector hangs on this block, which is answered with an empty id.
  EXPECT_TRUE(host(r).get_click_entity_for_parent("base").isEmpty());
}

TEST_F(ScriptSceneTest, OfflineSoundsPlayOnlyWhereANodeExists) {
  GameRoot* r = play({brick("base", {0, 1, 0})}, {}, {entity("S", "Sound", "base"), entity("F", "Folder")});
  ASSERT_TRUE(r);
  // The result tells whether a sound node was found, not whether anything is heard, so
  // sound_is_playing() is still false afterwards. The folder F is an entity without a sound node
  // and is refused like an unknown id.
  EXPECT_TRUE(host(r).sound_play("S")) << "true even when the node declines (nothing loaded)";
  EXPECT_TRUE(host(r).sound_stop("S"));
  EXPECT_FALSE(host(r).sound_is_playing("S"));
  EXPECT_FALSE(host(r).sound_play("F"));
  EXPECT_FALSE(host(r).sound_play("nothing"));
  EXPECT_FALSE(host(r).sound_stop("nothing"));
}

// A world replaced inside one handler: the old blocks, same ids, linger
// until the end of the frame, and everything attaches to the new ones.
TEST_F(ScriptSceneTest, AWorldReplacedInOneFrameAttachesToItsNewBlocks) {
  GameRoot* r = play({brick("b", {0, 1, 0})}, {}, {entity("L", "Light", "b")});
  ASSERT_TRUE(r);
  // Kept for its address alone. No frame runs before the comparison, so the old block still
  // occupies that address and the new one must have another.
  engine::MeshNode* old_block = block_node(r, "b");
  const QString path = write_world("again.json", QVariantMap{{"blocks", QVariantList{brick("b", {10, 1, 0})}},
                                                         {"entities", QVariantList{entity("L", "Light", "b"), entity("T", "TextLabel", "b")}},
                                                         {"scripts", QVariantList{script("s", "output.print(script.parent.Position.x)", "b")}}});
  ASSERT_TRUE(r->load_world_file(path));
  engine::MeshNode* fresh = block_node(r, "b");
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh, old_block);
  // Checked before any frame runs, while two blocks with the id "b" exist; a lookup that found the
  // old one would show here.
  EXPECT_EQ(r->world_light("L")->parent_node(), fresh);
  EXPECT_EQ(GameWorldHost::of(r)->text_node("T")->parent_node(), fresh);
  // The new block stands at x = 10 and the old one at 0, so the printed number tells which of them
  // the script got.
  ASSERT_TRUE(zvtest::pump_until([&] { return console.has("[ZolLua] 10"); }, 20));
  // Frames have passed and the old block is gone by now; a light hung on it would have gone with
  // it.
  EXPECT_TRUE(r->world_light("L"));
}
