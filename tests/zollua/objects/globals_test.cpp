/*
 * Tests the script objects and helpers that are not engine components: output, appearance, script
 * references, the day cycle, players, and the conversion of values and colours to text. Most tests
 * hand a fake or a plain record to a create function, act on the object as a script would, and
 * check the state on the native side. The day cycle and player tests also take the native side
 * away, or supply it late, to show that the script object can be kept throughout.
 */
#include "object_util.h"
#include "test_hosts.h"

#include "engine/scene/mesh_node.h"
#include "zollua/objects/appearance.h"
#include "zollua/objects/output.h"
#include "zollua/objects/zol_appearance_target.h"
#include "zollua/zol_callable.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zoltest;

namespace {

// It is a ZolObject so that a script value can hold it, and an appearance target so that the
// appearance object can act on it. It stores what it is given without clamping, so a limited value
// seen here was limited before the call.
struct MockBlock : ZolObject, ZolAppearanceTarget {
  engine::Color color{1, 1, 1};
  double alpha = 1.0;
  void zol_apply_color(const engine::Color& c) override { color = c; }
  void zol_set_transparency(double t) override { alpha = t; }
};

}  // namespace

TEST(Globals, OutputKeepsLinesAndHandsThemToTheLogger) {
  QStringList logged;
  ZolValue out = ZolLuaAPI::create_output([&](const QString& l) { logged << l; });
  call(out, "print", {txt("hi")});
  call(out, "print", {ZolValue::integer(42)});
  EXPECT_EQ(logged, QStringList({"hi", "42"}));
  // pull joins the kept lines with newlines.
  EXPECT_EQ(call(out, "pull").to_qstring(), "hi\n42");
  call(out, "clear");
  call(out, "print", {txt("y")});
  EXPECT_EQ(colon(out, "pull").to_qstring(), "y");
  // Three prints reached the logger, and clear took none of them back.
  EXPECT_EQ(logged.size(), 3);
  EXPECT_FALSE(out.object()->zol_offers_get_prop());
  EXPECT_FALSE(out.object()->zol_offers_set_prop());
  auto* o = static_cast<Output*>(out.object());
  // The loop prints 0 to MAX_LINES + 4, so finding MAX_LINES + 4 at the end shows that the
  // overflow pushed out older lines and not the new one.
  for (int i = 0; i < Output::MAX_LINES + 5; ++i) o->print(ZolValue::integer(i));
  EXPECT_EQ(o->lines().size(), Output::MAX_LINES);
  EXPECT_EQ(o->lines().last(), QString::number(Output::MAX_LINES + 4));
}

TEST(Globals, OutputHoldsABoundedAmountOfText) {
  qsizetype logged_chars = 0;
  ZolValue out = ZolLuaAPI::create_output([&](const QString& l) { logged_chars += l.size(); });
  auto* o = static_cast<Output*>(out.object());
  // Counts UTF-16 units and not bytes, to match `cap`.
  auto held = [o] {
    qsizetype n = 0;
    for (const QString& l : o->lines()) n += l.size();
    return n;
  };
  // MAX_BYTES is halved because a QChar takes two bytes.
  constexpr qsizetype cap = Output::MAX_BYTES / 2;
  // A third of the cap plus a one or two digit suffix makes three lines just too long together, so
  // exactly two can stay.
  const QString big(cap / 3, QLatin1Char('x'));
  for (int i = 0; i < 20; ++i) o->print(ZolValue::text(big + QString::number(i)));
  EXPECT_LE(held(), cap);
  EXPECT_EQ(o->lines().size(), 2);  // oldest dropped first
  EXPECT_TRUE(o->lines().last().endsWith(QLatin1String("19")));
  // Each print is counted with a two-digit suffix, and 10 is taken off because 0 to 9 have only
  // one digit.
  EXPECT_EQ(logged_chars, 20 * (big.size() + 2) - 10);  // the logger still gets every print whole

  // One print longer than the cap keeps its start and nothing before it.
  o->print(ZolValue::text(QString(cap * 2, QLatin1Char('y'))));
  EXPECT_EQ(o->lines().size(), 1);
  EXPECT_EQ(held(), cap);
  o->print(txt("small"));
  EXPECT_EQ(o->lines().last(), "small");
  // The long line filled the cap alone, so it had to go to make room for these five characters.
  EXPECT_LE(held(), cap);
}

TEST(Globals, AppearanceActsOnItsTargetAndKeepsItsTransparency) {
  // The raw pointer is used for checks only, while `target` is still in scope.
  auto* mock = new MockBlock;
  ZolValue target = ZolValue::heap(mock);
  ZolValue app = ZolLuaAPI::create_appearance(target);
  EXPECT_TRUE(call(app, "col", {txt("red")}).as_bool());
  EXPECT_EQ(mock->color, engine::Color(1, 0, 0));
  set(app, "transperency", num(0.5));
  EXPECT_EQ(mock->alpha, 0.5);
  EXPECT_EQ(get(app, "transperency").number(), 0.5);
  set(app, "transperency", ZolValue::real(NAN));
  // NaN becomes 0, so a bad number leaves the block opaque; 3 is clamped to 1.
  EXPECT_EQ(mock->alpha, 0.0);
  set(app, "transperency", num(3));
  EXPECT_EQ(get(app, "transperency").number(), 1.0);
  EXPECT_TRUE(call(app, "col", {txt("#4fc08d")}).as_bool());
  // The hex pairs 4f, c0 and 8d are 79, 192 and 141. The comparison is approximate because the
  // division is rounded in float.
  EXPECT_TRUE(mock->color.is_equal_approx(engine::Color(79 / 255.0f, 192 / 255.0f, 141 / 255.0f)));
  // The field answers only to the spelling "transperency".
  EXPECT_TRUE(get(app, "Transparency").is_nil());
  ZolValue lonely = ZolLuaAPI::create_appearance();
  EXPECT_FALSE(call(lonely, "col", {txt("red")}).as_bool());
  set(lonely, "transperency", num(0.3));
  // With no target, colouring is refused, but the transparency is kept in the object itself and
  // can be read back.
  EXPECT_EQ(get(lonely, "transperency").number(), 0.3);
  // The block object is an appearance target.
  auto rec = std::make_shared<QVariantMap>(QVariantMap{{"color", "#FFFFFF"}, {"transparency", 0}});
  // The test and the block share one record, so what the appearance object writes shows up in
  // `rec`.
  ZolValue on_block = ZolLuaAPI::create_appearance(ZolLuaAPI::create_block_target(nullptr, rec));
  call(on_block, "col", {txt("blue")});
  set(on_block, "transperency", num(0.25));
  EXPECT_EQ(rec->value("color").toString(), "#0000ff");
  EXPECT_EQ(rec->value("transparency").toDouble(), 0.25);
}

TEST(Globals, ScriptRefAnswersItsFieldsExactly) {
  ZolValue parent = ZolLuaAPI::create_block_target();
  ZolValue s = ZolLuaAPI::create_script_ref("s1", "Tester", "engine", parent);
  EXPECT_EQ(get(s, "Name").to_qstring(), "Tester");
  EXPECT_EQ(get(s, "Id").to_qstring(), "s1");
  EXPECT_EQ(get(s, "ParentId").to_qstring(), "engine");
  EXPECT_EQ(get(s, "ClassName").to_qstring(), "Script");
  EXPECT_EQ(get(s, "parent").object(), parent.object());  // the same object for the whole run
  // Unlike component fields, these names are matched by case: "Name" is a field and "name" is not.
  EXPECT_TRUE(get(s, "name").is_nil());
  EXPECT_TRUE(colon(s, "IsA", {txt("LuaSourceContainer")}).as_bool());
  EXPECT_TRUE(call(s, "is_a", {txt("Instance")}).as_bool());
  EXPECT_FALSE(call(s, "IsA", {txt("Block")}).as_bool());
  EXPECT_FALSE(s.object()->zol_has_method("GetChildren"));
  // Without a parent object the field is nil.
  EXPECT_TRUE(get(ZolLuaAPI::create_script_ref("s2", "x", ""), "parent").is_nil());
}

TEST(Globals, DayCycleWithAndWithoutACycle) {
  ZolValue none = ZolLuaAPI::create_daycycle();
  // With no cycle, setters return false and reads give fixed answers: hour 0 and paused.
  EXPECT_FALSE(call(none, "set_hour", {num(30)}).as_bool());
  EXPECT_EQ(call(none, "get_hour").number(), 0);
  EXPECT_TRUE(get(none, "Paused").as_bool());
  EXPECT_FALSE(call(none, "set_length", {num(60)}).as_bool());

  ZolValue kept;
  {
    FakeDayCycle cycle;
    ZolValue d = ZolLuaAPI::create_daycycle(&cycle);
    EXPECT_TRUE(call(d, "set_hour", {num(30)}).as_bool());
    // The hour is clamped, not wrapped: 30 becomes 24 and not 6.
    EXPECT_EQ(get(d, "HOUR").number(), 24);
    set(d, "hour", num(6.5));
    EXPECT_EQ(cycle.hour(), 6.5);
    EXPECT_TRUE(call(d, "set_length", {num(60)}).as_bool());
    EXPECT_EQ(cycle.length, 60);
    set(d, "paused", ZolValue::boolean(true));
    EXPECT_TRUE(call(d, "is_paused").as_bool());
    // The number 0 counts as false here, although Lua itself treats 0 as true.
    EXPECT_TRUE(call(d, "set_paused", {num(0)}).as_bool());
    EXPECT_FALSE(cycle.paused());
    // Copied out so that the script object outlives `cycle`, which ends with this block.
    kept = d;
  }
  // The cycle is gone: the object behaves as without one.
  EXPECT_FALSE(call(kept, "set_hour", {num(3)}).as_bool());
  EXPECT_EQ(call(kept, "get_hour").number(), 0);
}

TEST(Globals, PlayerObjectsFindThePlayerAtEveryUse) {
  EntityHost host;
  // Both objects are made before there is a player. Until one appears they report dead, no health
  // changes and a count of 0.
  ZolValue player = ZolLuaAPI::create_player_target(&host);
  ZolValue players = ZolLuaAPI::create_players_target(&host);
  EXPECT_TRUE(get(player, "dead").as_bool());
  EXPECT_FALSE(get(player, "Alive").as_bool());
  EXPECT_EQ(field_num(get(player, "pos"), "y"), 0);
  EXPECT_FALSE(call(player, "kill").as_bool());
  EXPECT_EQ(get(players, "count").as_int(), 0);
  EXPECT_FALSE(call(players, "hurt", {txt("client"), num(10)}).as_bool());

  FakePlayer hero;
  // The same two objects are used from here on, so they must look the player up again and not
  // remember that there was none.
  host.local_player = &hero;
  EXPECT_EQ(get(player, "HP").number(), 100);
  EXPECT_EQ(get(player, "maxhp").number(), 100);
  EXPECT_EQ(get(player, "y").number(), 2);
  EXPECT_EQ(get(player, "name").to_qstring(), "client");
  EXPECT_TRUE(call(player, "damage", {num(30)}).as_bool());
  EXPECT_TRUE(colon(player, "heal", {num(10)}).as_bool());
  // 100 less 30 damage plus 10 healing.
  EXPECT_EQ(hero.hp, 80);
  set(player, "health", txt("55"));
  // Health accepts a number given as text, which a component's range does not.
  EXPECT_EQ(hero.hp, 55);
  // Who names the local player: blank, client, local, me or its node name.
  for (const char* who : {"", " Client ", "local", "ME", "hero"}) {
    // Reset in each round, so 99 proves that this very name reached the player exactly once.
    hero.hp = 100;
    EXPECT_TRUE(call(players, "hurt", {txt(who), num(1)}).as_bool()) << who;
    EXPECT_EQ(hero.hp, 99) << who;
  }
  EXPECT_FALSE(call(players, "kill", {txt("Someone")}).as_bool());
  // Still 99 from the last round: an unknown name harms nobody and does not fall back to the local
  // player.
  EXPECT_EQ(hero.hp, 99);
  EXPECT_TRUE(colon(players, "kill", {txt("me")}).as_bool());
  EXPECT_TRUE(get(get(players, "local"), "dead").as_bool());
  EXPECT_TRUE(call(player, "respawn").as_bool());
  EXPECT_EQ(hero.hp, 100);

  // Freezing to a block's node, to a table point and to three numbers.
  engine::MeshNode node;
  ZolValue block = ZolLuaAPI::create_block_target(&node);
  EXPECT_TRUE(colon(player, "FreezeTo", {block}).as_bool());
  EXPECT_EQ(hero.frozen_to, &node);
  // A block made without a node gives nothing to freeze to, so the call is refused.
  EXPECT_FALSE(call(player, "freeze_to", {ZolLuaAPI::create_block_target()}).as_bool());
  EXPECT_TRUE(call(player, "freeze_to", {num(4), num(5), num(6)}).as_bool());
  EXPECT_EQ(hero.frozen_at, engine::vec3(4, 5, 6));
  EXPECT_TRUE(colon(player, "Unfreeze").as_bool());
  EXPECT_EQ(hero.frozen_to, nullptr);
  host.local_player = nullptr;
  EXPECT_FALSE(call(player, "unfreeze").as_bool());
}

TEST(Globals, ValuesPrintAsScriptsSeeThem) {
  ZolValue bound = ZolCallable::bind(ZolLuaAPI::create_output().object(), "print");
  struct Case {
    ZolValue v;
    const char* text;
  } cases[] = {
      {ZolValue::integer(42), "42"}, {num(42.0), "42"},        {num(2.5), "2.5"},
      {num(-INFINITY), "-inf"},      {num(NAN), "nan"},        {num(-0.0), "0"},
      {ZolValue::boolean(true), "true"}, {ZolValue(), "nil"},  {ZolValue::new_table(), "[table]"},
      {bound, "function"},           {txt("x y"), "x y"},
  };
  for (const Case& c : cases) EXPECT_EQ(ZolLuaAPI::value_to_string(c.v), c.text) << c.text;
}

TEST(Globals, ColoursPrintAsLowerCaseHex) {
  // 0.5 times 255 is 127.5, which rounds up to 128, hex 80.
  EXPECT_EQ(ZolLuaAPI::color_to_text(engine::Color(1, 0.5f, 0)), "#ff8000");
  // Channels are clamped first, so 2 gives ff and -1 gives 00; 0.2 times 255 is 51, hex 33.
  EXPECT_EQ(ZolLuaAPI::color_to_text(engine::Color(2, -1, 0.2f)), "#ff0033");
  EXPECT_EQ(ZolLuaAPI::color_to_text(ZolLuaAPI::parse_color("  RED ")), "#ff0000");
  // The three-digit form is not expanded to aabbcc; it gives white.
  EXPECT_EQ(ZolLuaAPI::color_to_text(ZolLuaAPI::parse_color("#abc")), "#ffffff");
}
