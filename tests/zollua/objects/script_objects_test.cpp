// The object model seen from scripts, through the runtime.
#include "object_util.h"
#include "test_hosts.h"

#include "zollua/zol_ops.h"
#include "zollua/zollua_runtime.h"
#include "zollua/zollua_vm.h"

#include <gtest/gtest.h>

using namespace zoltest;

namespace {

struct ScriptRun {
  ZolLuaRuntime runtime;
  ScriptEntry* entry = nullptr;
  QStringList log;

  // The standard objects are installed before the script starts, because its globals are built
  // from them. The log callback holds this object's address, so a ScriptRun must stay where it was
  // built. A failed start is reported but does not stop the test.
  ScriptRun(const char* src, WorldHost* host, std::vector<std::pair<QString, ZolValue>> extra = {}) {
    ZolLuaAPI::install_std_objects();
    ScriptGlobals g;
    g.host = host;
    g.values = std::move(extra);
    runtime.on_log = [this](const QString& line) { log << line; };
    RunScriptResult r = runtime.run_script("t", QString::fromUtf8(src), g);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    entry = r.entry;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) runtime.process_frame(0.016);
  }
  std::string text(const char* name) const { return ZolOps::text_of(entry->vm->global(name)); }
  QString error() const { return entry->vm->error(); }
};

}  // namespace

// The count is 2 because Engine and Model have an empty parent, while Part and Light sit one level
// down. The full name starts below the world, giving Model.Part. Two reads of world.Engine do not
// compare equal, so scripts cannot use == to tell whether they hold the same instance.
TEST(ScriptObjects, TreeChecksThroughTheMachine) {
  HierarchyMock host;
  ScriptRun run(R"(
    found = world:FindFirstChild("Engine") ~= nil
    direct = world.Engine ~= nil
    deep = workspace:FindFirstChild("Part", true) ~= nil
    shallow = game:FindFirstChild("Part") == nil
    missing = world.find_first_child("Nope") == nil
    isblock = world.Engine:IsA("Block")
    ispart = world.Engine:is_a("Part")
    count = 0
    for i, c in ipairs(world:GetChildren()) do count = count + 1 end
    mover = world.Engine.physicsmove == nil
    full = world:FindFirstChild("Part", true):GetFullName()
    same = world.Engine == world.Engine
    output.print(world.Model.Name)
  )", &host);
  run.frames(1);
  EXPECT_EQ(run.error(), "");
  for (const char* g : {"found", "direct", "deep", "shallow", "missing", "isblock", "ispart", "mover"}) {
    EXPECT_EQ(run.text(g), "true") << g;
  }
  EXPECT_EQ(run.text("count"), "2");
  EXPECT_EQ(run.text("full"), "Model.Part");
  EXPECT_EQ(run.text("same"), "false");
  EXPECT_EQ(run.log, QStringList({"Model"}));
}

// After the first frame the script is still inside the wait, so found has not been assigned and
// reads as nil. The child is added between frames, and four more frames pass 0.064 s, enough for
// two polls at 0.03 s.
TEST(ScriptObjects, WaitForChildFindsALateChildWithinTwoPolls) {
  HierarchyMock host;
  ScriptRun run(R"(
    late = world:WaitForChild("Late", 2)
    found = late ~= nil
    name = late and late.Name or "none"
  )", &host);
  run.frames(1);
  EXPECT_EQ(run.text("found"), "nil");
  host.add_late();
  // Polls are 0.03 s apart: the second poll after the child appears comes
  // within four frames of 0.016 s.
  run.frames(4);
  EXPECT_EQ(run.text("found"), "true");
  EXPECT_EQ(run.text("name"), "Late");
  EXPECT_EQ(run.error(), "");
}

TEST(ScriptObjects, WaitForChildTimesOutWithNilAndNoError) {
  HierarchyMock host;
  ScriptRun run(R"(
    r = world:wait_for_child("Never", 0.05)
    timedout = r == nil
  )", &host);
  // Ten frames make 0.16 s, well past the 0.05 s limit, so the script has resumed with nil.
  run.frames(10);
  EXPECT_EQ(run.text("timedout"), "true");
  EXPECT_EQ(run.error(), "");
}

// The host and player are declared before the run, so they outlive the runtime that uses them.
// Hurting "client" takes health from 100 to 70, and hurting an unknown name changes nothing. This
// host sets up no day cycle, so the hour reads 0, setting it returns false and paused reads true.
// The pulled text joins the lines with newlines and has none at the end.
TEST(ScriptObjects, GlobalsOfEveryScript) {
  EntityHost host;
  FakePlayer hero;
  host.local_player = &hero;
  ScriptRun run(R"(
    output.print("hi")
    output.print(42)
    sname = script.Name
    sisa = script:IsA("Script")
    noparent = script.parent == nil
    hour = daycycle:get_hour()
    set = daycycle.set_hour(30)
    paused = daycycle.paused
    players.hurt("client", 30)
    players.hurt("Someone", 30)
    hp = player.hp
    alive = players["local"].alive
    output.print(player.who)
    pulled = output.pull()
  )", &host, {{"player", ZolLuaAPI::create_player_target(&host)}, {"players", ZolLuaAPI::create_players_target(&host)}});
  run.frames(1);
  EXPECT_EQ(run.error(), "");
  EXPECT_EQ(run.log, QStringList({"hi", "42", "client"}));
  EXPECT_EQ(run.text("sname"), "script");
  EXPECT_EQ(run.text("sisa"), "true");
  EXPECT_EQ(run.text("noparent"), "true");
  EXPECT_EQ(run.text("hour"), "0");
  EXPECT_EQ(run.text("set"), "false");
  EXPECT_EQ(run.text("paused"), "true");
  EXPECT_EQ(run.text("hp"), "70");
  EXPECT_EQ(run.text("alive"), "true");
  EXPECT_EQ(run.text("pulled"), "hi\n42\nclient");
}

// The base host is used as it is. Child lists must still be tables that ipairs can walk, here with
// no entries, and the wait must end with nil. The root's own full name is World, although paths of
// its descendants leave it out.
TEST(ScriptObjects, AHostOfferingNothingGivesEmptyResultsWithoutErrors) {
  WorldHost bare;
  ScriptRun run(R"(
    n = 0
    for i, c in ipairs(world:GetChildren()) do n = n + 1 end
    for i, c in ipairs(world:get_descendants()) do n = n + 1 end
    none = world:FindFirstChild("Engine", true) == nil and world.Engine == nil
    gone = world:WaitForChild("Engine", 0.05)
    full = world:GetFullName()
  )", &bare);
  run.frames(10);
  EXPECT_EQ(run.error(), "");
  EXPECT_EQ(run.text("n"), "0");
  EXPECT_EQ(run.text("none"), "true");
  EXPECT_EQ(run.text("gone"), "nil");
  EXPECT_EQ(run.text("full"), "World");
}
