// Starting a world's scripts in the game scene: which ones start, how start
// and run-time errors are reported, and what a script sees of its parent.

#include "scripts_fixture.h"

namespace {
const engine::Color LOG{0.86f, 0.93f, 0.88f};
const engine::Color ERR{1.0f, 0.55f, 0.5f};

// Matches the start of a line only, so an error text that follows another prefix is not counted.
int count_lines(const QStringList& lines, const QString& prefix) {
  int n = 0;
  for (const QString& l : lines) n += l.startsWith(prefix) ? 1 : 0;
  return n;
}
}  // namespace

TEST_F(ScriptSceneTest, OnlyEnabledScriptsThatCompileStartAndEveryRecordStaysListed) {
  // sA carries no Enabled key and still has to run, so a missing key counts as enabled; only the
  // explicit false keeps sB from starting.
  QVariantMap b = script("sB", "output.print('B ran')");
  b.insert("Enabled", false);
  QVariantMap c = script("sC", "output.print('C ran')");
  c.insert("Server", true);
  // The four records give two running scripts: sA and the server script sC start, sB is disabled,
  // and sD fails to compile without holding back the others.
  GameRoot* r = play({brick("base", {0, 1, 0})}, {script("sA", "output.print('A ran')"), b, c, script("sD", "local = = 3")});
  ASSERT_TRUE(r);
  EXPECT_TRUE(console.has("[ZolLua] [sD] error: expected variable name but found '=' (line 1)"));
  EXPECT_TRUE(console.has("🎮 ZolLua: started 2 scripts")) << "offline play counts as hosting: the server script runs";
  ASSERT_TRUE(zvtest::pump_until([&] { return console.has("[ZolLua] A ran") && console.has("[ZolLua] C ran"); }, 30));
  // Both running scripts have printed by now; the extra frames give sB the time to print as well,
  // which makes its absence mean something.
  zvtest::pump_frames(3);
  EXPECT_FALSE(console.has("[ZolLua] B ran"));

  ASSERT_EQ(r->world_scripts().size(), 4) << "disabled and failed records are kept";
  // The empty id asks for the top level, where blocks and scripts stand side by side.
  const QStringList top = host(r).zollua_get_children("").value();
  for (const char* id : {"base", "sA", "sB", "sC", "sD"}) EXPECT_TRUE(top.contains(id)) << id;
  const QVariantMap disabled = host(r).zollua_get_instance("sB").value();
  // The record built by script() has no Type key, so the host itself has to supply "Script" for
  // the instance.
  EXPECT_EQ(disabled.value("Type").toString(), "Script");
  EXPECT_EQ(disabled.value("Name").toString(), "sB");
  ASSERT_TRUE(r->lua_runtime());
  // The scene keeps four records but the runtime only holds entries for the two that started. Code
  // that needs the disabled or failed ones has to go through world_scripts().
  EXPECT_EQ(r->lua_runtime()->entries().size(), 2u);
}

// Once the HUD's console exists: one plain line with the name and line, no notice.
TEST_F(ScriptSceneTest, AStartErrorReachesTheDeveloperConsoleOnceWithoutANotice) {
  // The first world has no scripts and only brings the scene and its HUD up; the broken one is
  // loaded into that running scene.
  GameRoot* r = play({brick("base", {0, 1, 0})});
  ASSERT_TRUE(r);
  const QString path = write_world("broken.json", QVariantMap{{"blocks", QVariantList{brick("base", {0, 1, 0})}},
                                                          {"scripts", QVariantList{script("bad", "x = = 1")}}});
  // Clears the notice left from opening, so that the check below sees only what the load put
  // there.
  r->hud()->show_notice(QString());
  ASSERT_TRUE(r->load_world_file(path));
  const QStringList lines = dev_texts();
  EXPECT_EQ(count_lines(lines, "[bad] error: "), 1) << lines.join('\n').toStdString();
  for (const QString& l : lines) {
    if (l.startsWith("[bad] error: ")) {
      EXPECT_TRUE(l.endsWith(" (line 1)")) << l.toStdString();
    }
  }
  // The "[script] " mark belongs to run-time errors, as in the log test below; a start error comes
  // without it.
  EXPECT_EQ(count_lines(lines, "[script] "), 0);
  EXPECT_FALSE(r->hud()->notice().contains("error")) << r->hud()->notice().toStdString();
  // Neither world started a script, so this covers both loads: a count of zero is not announced.
  EXPECT_FALSE(console.has("🎮 ZolLua: started 0 scripts"));
}

TEST_F(ScriptSceneTest, RestartingReplacesEveryRunningScript) {
  // The loop has no end of its own, so it can only go away because the second load stops it.
  GameRoot* r = play({brick("base", {0, 1, 0})}, {script("loop", "while true do wait(0.1) end")});
  ASSERT_TRUE(r && r->lua_runtime());
  ZolLuaRuntime* rt = r->lua_runtime();
  EXPECT_EQ(rt->active_count(), 1);
  const QString other = write_world("other.json", QVariantMap{{"blocks", QVariantList{brick("base", {0, 1, 0})}},
                                                          {"scripts", QVariantList{script("a", "wait(5)"), script("b", "wait(5)")}}});
  ASSERT_TRUE(r->load_world_file(other));
  EXPECT_EQ(r->lua_runtime(), rt) << "one runtime for the scene's life";
  ASSERT_EQ(rt->entries().size(), 2u);
  EXPECT_EQ(rt->entries()[0]->id, "a");
  // The runtime outlives the reload, so its log has to be free of the earlier world's script as
  // well.
  EXPECT_FALSE(rt->log_text().contains("loop"));
}

TEST_F(ScriptSceneTest, LogLinesAndRunTimeErrorsReachConsoleDeveloperConsoleAndHud) {
  GameRoot* r = play({brick("base", {0, 1, 0})}, {script("talk", "output.print('hi')\nwait(0.05)\nlocal n = nil\nlocal m = n + 1")});
  ASSERT_TRUE(r);
  ASSERT_TRUE(zvtest::pump_until([&] { return console.has("[ZolLua] hi"); }, 30));
  ASSERT_FALSE(dev_lines.isEmpty());
  // The developer console gets the bare text; the "[ZolLua] " prefix is only on the console line.
  EXPECT_EQ(dev_lines[0].text, "hi");
  EXPECT_EQ(dev_lines[0].colour, LOG);
  EXPECT_TRUE(r->hud()->notice().isEmpty()) << "the failing line runs after the wait";

  const QString error = "script 'talk' line 4: attempt to perform arithmetic on a non-number value";
  ASSERT_TRUE(zvtest::pump_until([&] { return console.has("[ZolLua:error] " + error); }, 120));
  EXPECT_EQ(r->hud()->notice(), error);
  // The runtime logs the error, then reports it: one plain line and one marked.
  QList<DevLine> of_error;
  for (const DevLine& l : dev_lines) {
    // Comparing the end of the line catches both forms, the plain one and the one marked with
    // "[script] ".
    if (l.text.endsWith(error)) of_error << l;
  }
  ASSERT_EQ(of_error.size(), 2);
  EXPECT_EQ(of_error[0].text, error);
  EXPECT_EQ(of_error[0].colour, LOG);
  EXPECT_EQ(of_error[1].text, "[script] " + error);
  EXPECT_EQ(of_error[1].colour, ERR);
}

TEST_F(ScriptSceneTest, AScriptSeesItsParentBlockWithItsComponents) {
  // In script.parent.Value.Value the first Value is the component under the door and the second
  // its content, 7. The door has no Sound entity, so sound must read as nil instead of raising an
  // error.
  GameRoot* r = play({brick("door", {0, 1, 0}, {2, 3, 1})},
                     {script("s", "output.print(script.parent.Name .. ' ' .. script.parent.ClassName)\n"
                                  "if script.parent.light ~= nil then output.print('has light') end\n"
                                  "if script.parent.sound == nil then output.print('no sound') end\n"
                                  "output.print(script.parent.Value.Value)",
                             "door"),
                      script("top", "if script.parent == nil then output.print('no parent') end")},
                     {entity("L", "Light", "door"), entity("V", "Value", "door", {{"ValueType", "Int"}, {"Value", 7}})});
  ASSERT_TRUE(r);
  // Only the line of the second script is awaited; the checks after it expect the first script to
  // have printed by then too.
  ASSERT_TRUE(zvtest::pump_until([&] { return console.has("[ZolLua] no parent"); }, 30));
  for (const char* line : {"[ZolLua] door Block", "[ZolLua] has light", "[ZolLua] no sound", "[ZolLua] 7", "[ZolLua] no parent"}) {
    EXPECT_TRUE(console.has(line)) << line;
  }
}
