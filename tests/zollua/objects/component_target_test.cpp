/*
 * Drives the script objects for engine components (lights, sounds, labels, click detectors,
 * movers, welds, values) through field access and method calls, then compares the outcome with the
 * record the host holds. The fixture puts one entity of each type in an EntityHost, and `store`
 * writes a field and reads the raw record back, so normalising is seen at the host and not through
 * a getter. The read tests go the other way and edit the record directly. Hosts that are bare or
 * already destroyed show which answers the objects give on their own.
 */
#include "object_util.h"
#include "test_hosts.h"

#include "zollua/objects/component_target.h"
#include "zollua/objects/physics_move_target.h"
#include "zollua/objects/sound_target.h"

#include <gtest/gtest.h>

using namespace zoltest;

namespace {

// gtest builds a new fixture for each test, so edits to the records don't carry over. Script
// values made in a test body are destroyed before the host, which is a member.
class Components : public ::testing::Test {
protected:
  void SetUp() override {
    // The missing keys matter: the light has no Range or LightType, and the label, click detector,
    // mover and weld have no properties, so reading those gives the defaults.
    host.add_entity("L", "Light", "engine", {{"Color", "red"}});
    host.add_entity("S", "Sound", "engine", {{"Path", "boom.ogg"}});
    host.add_entity("T", "TextLabel", "engine");
    host.add_entity("C", "ClickDetector", "engine");
    host.add_entity("P", "PhysicsMove", "engine");
    host.add_entity("W", "Weld", "engine");
    // The number is held as text with its type beside it, so a typed read has to convert it.
    host.add_entity("V", "Value", "engine", {{"ValueType", "Int"}, {"Value", "42"}});
  }
  // Writes through the setter of a field and gives what the host stored.
  QVariant store(const ZolValue& obj, const char* field, const ZolValue& v, const char* key) {
    set(obj, field, v);
    // The cast is unchecked, so obj must hold a component object and never nil. Reading by record
    // key also tells apart the script's field spelling and the key it is stored under.
    return host.entity(static_cast<ComponentTarget*>(obj.object())->entity_id()).value(key);
  }
  EntityHost host;
};

// One write and its expected result. `factory` serves twice, as the kind passed to the factory and
// as the record's Type used to find the entity.
struct NumberCase {
  const char* factory;
  const char* field;
  ZolValue written;
  const char* key;
  double stored;
};

ZolValue make(const char* kind, WorldHost* host, const char* id) {
  return ZolLuaAPI::create_component_target(kind, host, id);
}

}  // namespace

TEST_F(Components, NumbersAreDefaultedAndClamped) {
  // Finite numbers outside a range go to the nearest bound: range 500 becomes 200, and 0 becomes
  // 0.5. Text and infinity count as no number and give the default, so "50" stores 10 although 50
  // would fit, and an infinite brightness stores 1, not the upper bound 10. Font size drops its
  // fraction, 12.7 to 12. A label's offset and a mover's force keep negative values.
  const NumberCase cases[] = {
      {"Light", "range", num(500), "Range", 200},        {"Light", "Range", num(0), "Range", 0.5},
      {"Light", "RANGE", txt("50"), "Range", 10},        {"Light", "angle", num(0), "Angle", 1},
      {"Light", "angle", num(120), "Angle", 89},         {"Light", "rotx", num(100), "RotX", 90},
      {"Light", "roty", num(-200), "RotY", -180},        {"Light", "brightness", num(11), "Brightness", 10},
      {"Light", "brightness", ZolValue::real(INFINITY), "Brightness", 1},
      {"Sound", "volume", num(2), "Volume", 1},          {"Sound", "range", num(-5), "Range", 0},
      {"Sound", "range", num(1000), "Range", 500},       {"TextLabel", "fontsize", num(12.7), "FontSize", 12},
      {"TextLabel", "fontsize", num(4), "FontSize", 8},  {"TextLabel", "FontSize", num(1000), "FontSize", 512},
      {"TextLabel", "offset", num(-3), "Offset", -3},    {"ClickDetector", "MaxDistance", num(-3), "MaxDistance", 0},
      {"PhysicsMove", "speed", num(-2), "Speed", 0},     {"PhysicsMove", "force", num(-7), "Force", -7},
  };
  const char* ids[] = {"L", "S", "T", "C", "P"};
  for (const NumberCase& c : cases) {
    const char* id = nullptr;
    for (const char* i : ids) {
      // Entities are looked up by their Type, so a new kind in the table needs an entity in SetUp
      // and its id in this list.
      if (host.entity(i).value("Type").toString() == c.factory) id = i;
    }
    ZolValue obj = make(c.factory, &host, id);
    // ASSERT ends the test here, because `store` would go on to use the object behind a nil value.
    ASSERT_FALSE(obj.is_nil()) << c.factory;
    EXPECT_DOUBLE_EQ(store(obj, c.field, c.written, c.key).toDouble(), c.stored) << c.factory << "." << c.field;
  }
}

TEST_F(Components, TextsAreNormalised) {
  ZolValue light = ZolLuaAPI::create_light_target(&host, "L");
  EXPECT_EQ(store(light, "type", txt("spot"), "LightType").toString(), "Spot");
  EXPECT_EQ(store(light, "type", txt("SPOT"), "LightType").toString(), "Spot");
  // A light type that isn't known falls back to Point instead of keeping the Spot stored just
  // before.
  EXPECT_EQ(store(light, "type", txt("Directional"), "LightType").toString(), "Point");
  // Case is not ignored altogether: "spot" and "SPOT" are accepted, but this mixed spelling falls
  // back.
  EXPECT_EQ(store(light, "type", txt("sPot"), "LightType").toString(), "Point");
  EXPECT_EQ(store(light, "facing", txt("left"), "Facing").toString(), "Left");
  EXPECT_EQ(store(light, "color", txt("orange"), "Color").toString(), "#ffa500");
  ZolValue label = ZolLuaAPI::create_text_target(&host, "T");
  EXPECT_EQ(store(label, "font", txt("MONO"), "Font").toString(), "mono");
  EXPECT_EQ(store(label, "font", txt("comic"), "Font").toString(), "default");
  EXPECT_EQ(store(label, "face", txt("front"), "Face").toString(), "Front");
  EXPECT_EQ(store(label, "face", txt("side"), "Face").toString(), "Top");
  // A real keeps its decimal part when turned into text, so 5 becomes "5.0", while the integer 12
  // below becomes "12".
  EXPECT_EQ(store(label, "text", num(5), "Text").toString(), "5.0");
  EXPECT_EQ(store(label, "text", ZolValue::integer(12), "Text").toString(), "12");
  EXPECT_EQ(store(label, "bold", num(1), "Bold").toBool(), true);
  ZolValue weld = ZolLuaAPI::create_weld_target(&host, "W");
  EXPECT_EQ(store(weld, "c0", ZolValue::integer(12), "C0").toString(), "12");
}

TEST_F(Components, ReadsUseDefaultsAndReadColoursThroughTheParser) {
  ZolValue light = ZolLuaAPI::create_light_target(&host, "L");
  // The record says "red"; the read parses it and prints it as hex, so scripts get one form
  // however the colour was stored.
  EXPECT_EQ(get(light, "color").to_qstring(), "#ff0000");
  EXPECT_EQ(get(light, "range").number(), 10);
  EXPECT_EQ(get(light, "type").to_qstring(), "Point");
  // Field names ignore case but not underscores: "rotx" is a field, "rot_x" is not.
  EXPECT_TRUE(get(light, "rot_x").is_nil());
  EXPECT_TRUE(get(light, "Name").is_nil());
  host.entity("L")["Range"] = "20";  // not a number in the record
  // Text in the record isn't converted, so the getter gives the default 10 and not 20.
  EXPECT_EQ(call(light, "get_range").number(), 10);
  ZolValue label = ZolLuaAPI::create_text_target(&host, "T");
  EXPECT_EQ(get(label, "text").to_qstring(), "Text");
  EXPECT_EQ(get(label, "fontsize").number(), 48);
  EXPECT_EQ(get(label, "visible").as_bool(), true);
  EXPECT_EQ(get(label, "offset").number(), 0.1);
  ZolValue click = ZolLuaAPI::create_click_target(&host, "C");
  EXPECT_TRUE(get(click, "LeftClick").as_bool());
  EXPECT_FALSE(get(click, "wheelclick").as_bool());
  EXPECT_EQ(get(click, "maxdistance").number(), 50);
}

TEST_F(Components, SettersGiveTheHostsAnswerAndReadOnlyFieldsStay) {
  ZolValue sound = ZolLuaAPI::create_sound_target(&host, "S");
  // A setter called as a method returns the host's yes or no. A plain assignment has no result, so
  // its effect has to be read back.
  EXPECT_TRUE(call(sound, "set_volume", {num(0.5)}).as_bool());
  EXPECT_TRUE(colon(sound, "set_looped", {ZolValue::boolean(true)}).as_bool());
  EXPECT_EQ(host.entity("S").value("Looped").toBool(), true);
  EXPECT_TRUE(call(sound, "set_volume").is_nil());  // wrong argument count
  set(sound, "path", txt("other.ogg"));
  set(sound, "playing", ZolValue::boolean(true));
  // Assigning to path or playing raises nothing and changes nothing; playing changes through play
  // and stop.
  EXPECT_EQ(get(sound, "path").to_qstring(), "boom.ogg");
  EXPECT_FALSE(get(sound, "playing").as_bool());
  EXPECT_TRUE(call(sound, "play").as_bool());
  EXPECT_TRUE(call(sound, "is_playing").as_bool());
  EXPECT_TRUE(colon(sound, "stop").as_bool());
  EXPECT_FALSE(get(sound, "Playing").as_bool());
  // A host without the operations: false, defaults on reading.
  WorldHost bare;
  // Built directly, so the factory's check of the entity type plays no part.
  ZolValue orphan = ZolValue::heap(new SoundTarget(&bare, "S"));
  EXPECT_FALSE(call(orphan, "set_volume", {num(0.5)}).as_bool());
  EXPECT_FALSE(call(orphan, "play").as_bool());
  EXPECT_EQ(get(orphan, "volume").number(), 1);
}

TEST_F(Components, PhysicsMoverSpeedsAndDirections) {
  ZolValue mover = ZolLuaAPI::create_physicsmove_target(&host, "P");
  set(mover, "speed", num(5));
  EXPECT_EQ(host.entity("P").value("Speed").toDouble(), 5);
  // Writing "speed" sets the limit, which reads back as "maxspeed". Reading "speed" gives the
  // host's current speed instead, here 3.5, so the two directions don't mirror each other.
  EXPECT_EQ(get(mover, "maxspeed").number(), 5);
  EXPECT_EQ(get(mover, "speed").number(), 3.5);
  set(mover, "gravity", ZolValue::boolean(true));
  // The value is stored under AntiGravity as it is, without being inverted.
  EXPECT_TRUE(host.entity("P").value("AntiGravity").toBool());
  EXPECT_EQ(field_num(get(mover, "lookvector"), "y"), 1);
  ZolValue t = ZolValue::new_table();
  t.table()->set("x", num(1));
  EXPECT_TRUE(call(mover, "set_lookvector", {t}).as_bool());
  const QVariantMap look = host.entity("P").value("LookVector").toMap();
  // The table held only x; the missing y and z become 0 and don't keep the old vector's values.
  EXPECT_EQ(look, QVariantMap({{"x", 1.0}, {"y", 0.0}, {"z", 0.0}}));
  EXPECT_EQ(field_num(get(mover, "dir"), "x"), 1);
  EXPECT_FALSE(call(mover, "set_lookvector", {num(1)}).as_bool());
  // The host's directions; the colon form works for these two.
  EXPECT_EQ(field_num(colon(mover, "get_forward_direction"), "x"), 1);
  // The extra argument is ignored here, while `set_volume` with a wrong count gives nil.
  EXPECT_EQ(field_num(call(mover, "get_right_direction", {num(9)}), "x"), 1);
  WorldHost bare;
  ZolValue lone = ZolValue::heap(new PhysicsMoveTarget(&bare, "P"));
  // Without host directions the mover falls back to fixed axes: forward is -z and right is +x.
  EXPECT_EQ(field_num(get(lone, "nose"), "z"), -1);
  EXPECT_EQ(field_num(get(lone, "right"), "x"), 1);
  EXPECT_EQ(get(lone, "speed").number(), 0);
}

TEST_F(Components, ValueTypesAndTypedReads) {
  ZolValue value = ZolLuaAPI::create_value_target(&host, "V");
  EXPECT_EQ(get(value, "value").as_int(), 42);
  host.entity("V")["Value"] = "4.5";
  // "4.5" is not an integer, so the read gives 0 and is not cut to 4.
  EXPECT_EQ(get(value, "value").as_int(), 0);
  EXPECT_FALSE(call(value, "set_type", {txt("float")}).as_bool());
  // A refused type name leaves the stored type alone, unlike a light's type, which falls back to a
  // default.
  EXPECT_EQ(host.entity("V").value("ValueType").toString(), "Int");
  // Type names are trimmed, and aliases are stored under one name: " integer " as Int, and "Text"
  // further down as String.
  EXPECT_TRUE(call(value, "set_type", {txt(" integer ")}).as_bool());
  EXPECT_EQ(host.entity("V").value("ValueType").toString(), "Int");
  EXPECT_TRUE(call(value, "set_type", {txt("bool")}).as_bool());
  host.entity("V")["Value"] = " Yes ";
  EXPECT_TRUE(get(value, "value").as_bool());
  host.entity("V")["Value"] = 0;
  EXPECT_FALSE(get(value, "Value").as_bool());
  EXPECT_TRUE(call(value, "set_type", {txt("Text")}).as_bool());
  EXPECT_EQ(get(value, "valuetype").to_qstring(), "String");
  set(value, "value", ZolValue::boolean(true));
  // With type String the boolean comes back as the text "true".
  EXPECT_EQ(get(value, "value").to_qstring(), "true");
}

TEST_F(Components, FactoriesCheckTheEntityType) {
  // An entity of another type, an unknown id and a null host all give nil.
  EXPECT_TRUE(ZolLuaAPI::create_light_target(&host, "S").is_nil());
  EXPECT_TRUE(ZolLuaAPI::create_light_target(&host, "nope").is_nil());
  EXPECT_TRUE(ZolLuaAPI::create_light_target(nullptr, "L").is_nil());
  // Through the tree the sound entity becomes a sound object.
  ZolValue s = ZolLuaAPI::create_instance_for_host(&host, "S");
  EXPECT_EQ(static_cast<InstanceBase*>(s.object())->zol_instance_class(), "Sound");
  EXPECT_EQ(get(s, "path").to_qstring(), "boom.ogg");
  EXPECT_TRUE(colon(s, "IsA", {txt("Sound")}).as_bool());
  // Made by a factory alone: class "Instance", no tree.
  ZolValue l = ZolLuaAPI::create_light_target(&host, "L");
  EXPECT_EQ(static_cast<InstanceBase*>(l.object())->zol_instance_class(), "Instance");
  EXPECT_TRUE(call(l, "GetFullName").to_qstring().isEmpty());
}

TEST(ComponentHosts, AComponentWhoseHostIsGoneReadsDefaultsAndRefusesWrites) {
  ZolValue light;
  {
    EntityHost host;
    host.add_entity("L", "Light", "engine", {{"Range", 20}});
    light = ZolLuaAPI::create_light_target(&host, "L");
    // Proves that 20 was read from the live host, so the 10 after the block can only be the
    // default.
    ASSERT_EQ(get(light, "range").number(), 20);
  }
  EXPECT_EQ(get(light, "range").number(), 10);
  EXPECT_FALSE(call(light, "set_range", {num(30)}).as_bool());
}
