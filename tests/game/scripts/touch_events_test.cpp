// Clicks, touches and moving bodies as script events: who hears them, with
// which arguments, and what the scene hands the dispatcher.

#include "scripts_fixture.h"
#include "world/click_detector_node.h"
#include "world/click_dispatcher.h"

namespace {
// Counts whole lines that are equal, so "touch" does not also count "touch again".
int count(const QStringList& lines, const QString& line) { return int(lines.count(line)); }
}  // namespace

class TouchEventsTest : public ScriptSceneTest {
protected:
  // The dispatcher's clock, in the test's hands.
  ClickDispatcher* dispatcher(GameRoot* r) {
    ClickDispatcher* d = GameWorldHost::of(r)->dispatcher();
    // The clock reads the fixture's member, so it stands at 1000 until a test adds to now, however
    // many frames run.
    d->clock = [this] { return now; };
    return d;
  }
  void frames(int n) { zvtest::pump_frames(n); }
  qint64 now = 1000;
};

TEST_F(TouchEventsTest, APlayerOnAScriptedPadIsToldOnceAndReminderedWhileStanding) {
  QVariantMap pad = brick("pad", {0, 0.1f, 0}, {4, 0.2f, 4});
  // The type makes the block a spawn pad, so the player starts out standing on it and needs no
  // steering.
  pad.insert("type", "SpawnBlock");
  GameRoot* r = play({pad}, {script("s", "function OnTouch() output.print('touch') end\n"
                                         "function PlayerTouch(who) output.print('who ' .. who) end",
                                    "pad")});
  ASSERT_TRUE(r);
  dispatcher(r);
  ASSERT_TRUE(zvtest::pump_until([&] { return console.has("[ZolLua] who client"); }, 60));
  frames(5);
  EXPECT_EQ(count(console.lines, "[ZolLua] touch"), 1);
  EXPECT_EQ(count(console.lines, "[ZolLua] who client"), 1);
  // 520 ms is past one interval of 500 but short of two, so exactly one more PlayerTouch is due.
  // OnTouch marks the arrival only and stays at one.
  now += 520;
  frames(5);
  EXPECT_EQ(count(console.lines, "[ZolLua] who client"), 2) << "again every 500 ms while standing";
  EXPECT_EQ(count(console.lines, "[ZolLua] touch"), 1);
  EXPECT_FALSE(console.has("[ZolLua] who any"));

  // A rebuild of the component nodes lets a standing player count as new.
  const QString again = write_world("pad_again.json", QVariantMap{{"blocks", QVariantList{pad}}, {"scripts", QVariantList{script("s2", "function OnTouch() output.print('touch again') end", "pad")}}});
  ASSERT_TRUE(r->load_world_file(again));
  // The clock is set again on the dispatcher that the host holds after the reload.
  dispatcher(r);
  // OnTouch does not repeat for a player who stays, so this line can only come from the player
  // counting as newly arrived. The test's clock has not moved since the last check.
  EXPECT_TRUE(zvtest::pump_until([&] { return console.has("[ZolLua] touch again"); }, 60));
}

TEST_F(TouchEventsTest, EachReceiverOfABlockHearsItsTouchOnce) {
  // The blocks lie 20 units and more from the origin, where a player spawns without a pad, so the
  // player's own contacts do not mix with the touch emitted below.
  GameRoot* r = play({brick("blk", {20, 1, 0}, engine::vec3(1.0f), "M"), brick("free", {25, 1, 0}), brick("btn", {29, 1, 0})},
                     {script("on_model", "function OnTouch() output.print('model touched') end", "M"),
                      script("on_block", "function OnTouch() output.print('block touched') end", "blk"),
                      script("on_free", "function OnTouch() output.print('free touched') end", "free"),
                      script("on_top", "function OnTouch() output.print('top touched') end")},
                     {entity("M", "Model"), entity("td", "TouchDetector", "M"), entity("cd", "ClickDetector", "btn")});
  ASSERT_TRUE(r);
  GameWorldHost* h = GameWorldHost::of(r);
  struct Case {
    const char* block;
    QStringList receivers;
  } cases[] = {
      {"blk", {"M", "blk"}},  // the detector's parent, then the scripts' parents
      {"free", {"free"}},     // no detector: the block itself
      {"btn", {"btn"}},
  };
  // M qualifies twice, as the parent of the detector and as the parent of on_model, yet it is
  // listed once. Btn has no script and still names itself as receiver.
  for (const Case& c : cases) EXPECT_EQ(h->receivers(c.block), c.receivers) << c.block;

  // The handlers exist only after the scripts have run once, so a touch emitted earlier would find
  // nothing to call.
  frames(2);
  // The signal is emitted by hand, which tests the path from dispatcher to scripts without a
  // player or a collision.
  Q_EMIT h->dispatcher()->touched("blk");
  frames(3);
  EXPECT_EQ(count(console.lines, "[ZolLua] model touched"), 1);
  EXPECT_EQ(count(console.lines, "[ZolLua] block touched"), 1);
  EXPECT_FALSE(console.has("[ZolLua] free touched"));
  EXPECT_FALSE(console.has("[ZolLua] top touched"));
}

TEST_F(TouchEventsTest, ClicksRunTheEnabledButtonsHandlerInTheParentsScriptsOnly) {
  const char* handlers = "function OnClick() output.print('%1 left') end\n"
                         "function OnRightClick() output.print('%1 right') end\n"
                         "function OnWheelClick() output.print('%1 wheel') end";
  GameRoot* r = play({brick("door", {0, 1, 0}), brick("other", {4, 1, 0})},
                     {script("d", QString::fromLatin1(handlers).arg("door"), "door"),
                      script("o", QString::fromLatin1(handlers).arg("other"), "other"),
                      script("t", QString::fromLatin1(handlers).arg("top"))},
                     {entity("cd", "ClickDetector", "door", {{"RightClick", false}}), entity("loose", "ClickDetector", "")});
  ASSERT_TRUE(r);
  GameWorldHost* h = GameWorldHost::of(r);
  frames(2);  // the scripts' first run defines their handlers
  // The refused right click comes first, which also shows that it does not block the left click
  // after it.
  for (const char* kind : {"right", "left", "wheel"}) h->click_node("cd")->handle_click(kind);
  for (const char* kind : {"left", "right"}) h->click_node("loose")->handle_click(kind);
  frames(3);
  EXPECT_EQ(count(console.lines, "[ZolLua] door left"), 1);
  for (const char* never : {"[ZolLua] door right", "[ZolLua] door wheel", "[ZolLua] other left", "[ZolLua] top left", "[ZolLua] top right"}) {
    EXPECT_FALSE(console.has(never)) << never;
  }
}

TEST_F(TouchEventsTest, PlayersAreListedOnceByTheirNames) {
  GameRoot* r = play({brick("b", {0, 1, 0})});
  ASSERT_TRUE(r);
  frames(1);
  // The peer has id 7 and the name Bob, but offline the list is expected to use the node name
  // built from the id.
  r->create_remote_player(7, "Bob", {3, 1, 0}, {});
  const QVariantList players = GameWorldHost::of(r)->touch_players();
  // The indexing below needs both entries, the local player first and the remote one second.
  ASSERT_EQ(players.size(), 2);
  EXPECT_EQ(players[0].toMap().value("who").toString(), "client");
  EXPECT_EQ(players[1].toMap().value("who").toString(), "RemotePlayer_7") << "offline: by node name";
  EXPECT_EQ(engine::variant_to_vec3(players[1].toMap().value("pos")), engine::vec3(3, 1, 0));
}
