#include "script_harness.h"

#include "zollua/zollua_compiler.h"
#include "zollua/zollua_lexer.h"
#include "zollua/zollua_parser.h"

using zolt::Script;

namespace {

// A machine set up directly, for exact control of the clock.
struct Machine {
  ZolLuaVM vm;
  explicit Machine(const std::string& src) {
    LuaLexResult lex = ZolLuaLexer().tokenize(QString::fromStdString(src));
    LuaParseResult tree = ZolLuaParser().parse(lex.tokens);
    LuaCompileResult code = ZolLuaCompiler().compile(tree.program);
    EXPECT_TRUE(code.ok()) << code.error.toStdString();
    ZolLuaRuntime rt;
    ZolHeap::Scope scope(vm.heap());
    vm.setup(rt.make_globals({}), code.program, QStringLiteral("m"));
  }
  const char* tick(double now) { return ZolLuaVM::tick_result_name(vm.tick(now)); }
  std::string text(const char* name) { return ZolOps::text_of(vm.global(name)); }
};

TEST(ZolLuaVM, EndlessLoopFailsOnItsNinetyFirstTick) {
  Machine m("while true do end");
  for (int i = 1; i <= 90; ++i) ASSERT_STREQ(m.tick(i / 60.0), "running") << i;
  EXPECT_STREQ(m.tick(91 / 60.0), "error");
  EXPECT_EQ(m.vm.error(), "script 'm': too many operations without wait() (possible infinite loop)");
  EXPECT_EQ(m.vm.error_line(), 0);
}

TEST(ZolLuaVM, LoopWithWaitRunsOnAndTotalBudgetCounts) {
  Machine m("n = 0 while true do n = n + 1 wait() end");
  for (int i = 1; i <= 500; ++i) ASSERT_STREQ(m.tick(i / 60.0), "waiting") << i;
  EXPECT_EQ(m.text("n"), "500");

  // Without expired waits the total budget of 5,000,000 ends it even with a large per-tick budget.
  Machine big("while true do end");
  big.vm.steps_per_tick = 1000000;
  int ticks = 0;
  while (std::string(big.tick(ticks / 60.0)) == "running") ++ticks;
  EXPECT_EQ(ticks, 5);
  EXPECT_EQ(big.vm.total_steps(), 5000001);
}

TEST(ZolLuaVM, RecursionDepthLimit) {
  const char* src =
      "function down(n) if n == 0 then return 0 end return 1 + down(n - 1) end\n"
      "r = down(DEPTH)";
  for (auto [depth, ok] : {std::pair{2046, true}, std::pair{2047, false}}) {
    // down(2046) nests 2047 calls below the main chunk.
    Script s(QString::fromLatin1(src).replace("DEPTH", QString::number(depth)).toStdString());
    s.vm().max_total_steps = INT64_MAX;
    s.vm().steps_per_tick = INT64_MAX / 2;
    s.run(2);
    if (ok) {
      EXPECT_EQ(s.error(), "");
      EXPECT_EQ(s.text("r"), std::to_string(depth));
    } else {
      EXPECT_EQ(s.error(), "script 'test' line 1: stack overflow (recursion too deep)");
    }
  }
}

TEST(ZolLuaVM, WaitLastsItsTimeOnTheScriptClock) {
  Machine m("wait(0.05) x = 1");
  EXPECT_STREQ(m.tick(0.016), "waiting");
  EXPECT_DOUBLE_EQ(m.vm.wake_time(), 0.066);
  EXPECT_STREQ(m.tick(0.064), "waiting");
  EXPECT_EQ(m.text("x"), "nil");
  EXPECT_STREQ(m.tick(0.066), "done");
  EXPECT_EQ(m.text("x"), "1");

  for (const char* w : {"wait()", "wait(-3)", "wait(\"x\")"}) {
    Machine z(std::string(w) + " y = 1");
    EXPECT_STREQ(z.tick(1.0), "waiting") << w;
    EXPECT_DOUBLE_EQ(z.vm.wake_time(), 1.0) << w;
    EXPECT_STREQ(z.tick(1.0), "done") << w;
  }
}

TEST(ZolLuaVM, ClosuresShareCells) {
  Script s(
      "local function counter() local c = 0 local function inc() c = c + 1 return c end "
      "inc() inc() return function() return c end end\n"
      "get = counter() shared = get()\n"
      "fs = {} local i = 0 while i < 3 do i = i + 1 local v = i fs[i] = function() return v end end\n"
      "w1 = fs[1.0]() w3 = fs[3.0]()\n"
      "gs = {} for j = 1, 3 do gs[j] = function() return j end end\n"
      "g1 = gs[1]()\n"
      "local x = 5 local x = x shadow = x\n"
      "if false then local a = 1 end local b = 2 bb = b\n"
      "function few(p, q) q = p return q end few1 = few(7)\n"
      "function many(p) return p end many1 = many(1, 2, 3)\n"
      "t = {v = 5} t.get = function(self, k) return self.v + k end m = t:get(5)\n"
      "xx = 1 + (function() function inner() end return 2 end)()\n"
      "local u = 1 local function up() u = u + 10 end up() uu = u\n");
  s.run();
  ASSERT_EQ(s.error(), "");
  EXPECT_EQ(s.text("shared"), "2");
  EXPECT_EQ(s.text("w1"), "1");
  EXPECT_EQ(s.text("w3"), "3");
  EXPECT_EQ(s.text("g1"), "4");  // one loop variable for all passes: its last value
  EXPECT_EQ(s.text("shadow"), "nil");
  EXPECT_EQ(s.text("bb"), "2");
  EXPECT_EQ(s.text("few1"), "7");
  EXPECT_EQ(s.text("many1"), "1");
  EXPECT_EQ(s.text("m"), "10");
  EXPECT_EQ(s.text("xx"), "3");
  EXPECT_EQ(s.text("uu"), "11");
}

TEST(ZolLuaVM, FieldsOfNilAndObjects) {
  auto* obj = new zolt::FakeInstance;
  ScriptGlobals g;
  g.values.emplace_back(QStringLiteral("obj"), ZolValue::heap(obj));
  Script s(
      "x = nil_table.field nil_table.field = 1 ok = 1\n"
      "name = obj.Name named = obj[\"Name\"] m = obj.FindFirstChild ty = type(obj) mt = type(m)\n"
      "obj.Color = \"red\" same = obj == obj\n"
      "s = \"abc\" f = s.len\n",
      g);
  s.run();
  ASSERT_EQ(s.error(), "");
  EXPECT_EQ(s.text("x"), "nil");
  EXPECT_EQ(s.text("ok"), "1");
  EXPECT_EQ(s.text("name"), "World");
  EXPECT_EQ(s.text("named"), "World");
  EXPECT_EQ(s.text("ty"), "userdata");
  EXPECT_EQ(s.text("mt"), "function");
  EXPECT_EQ(s.text("same"), "true");
  EXPECT_EQ(s.text("f"), "nil");
  EXPECT_EQ(obj->last_set, "Color=red");
}

TEST(ZolLuaVM, WaitForChildPollsUntilFoundOrTimeout) {
  QStringList children;
  int searches = 0;
  auto* world = new zolt::FakeInstance;
  world->children = &children;
  world->searches = &searches;
  ScriptGlobals g;
  g.values.emplace_back(QStringLiteral("world"), ZolValue::heap(world));
  Script s("never = world:WaitForChild(\"Never\", 0.05) got_never = true\n"
           "late = world:WaitForChild(\"Late\", 2)\n"
           "forever = world.WaitForChild(\"Forever\")",
           g);
  int frames = 0;
  while (s.text("got_never") != "true" && frames < 20) {
    s.runtime.process_frame(0.016);
    ++frames;
  }
  EXPECT_LE(frames, 10);
  EXPECT_EQ(s.text("never"), "nil");
  for (int i = 0; i < 10; ++i) s.runtime.process_frame(0.016);
  EXPECT_EQ(s.text("late"), "nil");
  children << "Late";
  const int before = searches;
  for (int i = 0; i < 5 && s.text("late") != "Late"; ++i) s.runtime.process_frame(0.016);
  EXPECT_EQ(s.text("late"), "Late");
  EXPECT_LE(searches - before, 2);
  for (int i = 0; i < 100; ++i) s.runtime.process_frame(0.016);
  EXPECT_EQ(s.entry->state, ScriptState::Waiting);
  EXPECT_EQ(s.error(), "");
}

TEST(ZolLuaVM, ValueStackStaysFlatInLongLoops) {
  Machine m("i = 0 while i < 100000 do local t = {a = 1, b = 2, c = {3}} i = i + 1 end");
  m.vm.steps_per_tick = INT64_MAX / 2;
  EXPECT_STREQ(m.tick(0), "done");
  EXPECT_LE(m.vm.stack_size(), 1u);
}

TEST(ZolLuaVM, CallablesWithWrongArgumentCountGiveNil) {
  Script s("a = math.sin() b = math.max(1, 2, 3) c = math.max(1, 2) d = tostring() e = 1");
  s.run();
  ASSERT_EQ(s.error(), "");
  EXPECT_EQ(s.text("a"), "nil");
  EXPECT_EQ(s.text("b"), "nil");
  EXPECT_EQ(s.text("c"), "2");
  EXPECT_EQ(s.text("d"), "nil");
  EXPECT_EQ(s.text("e"), "1");
}

}  // namespace
