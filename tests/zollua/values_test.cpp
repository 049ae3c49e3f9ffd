/*
 * Runs short scripts and checks the globals, error texts and container counts they leave behind,
 * which pins the language's operators, table rules and memory limits from the outside. Most tests
 * build a Script from source, run it, look at error() first and then read globals as text; each
 * case gets a Script of its own, so nothing carries over. The remainder test calls ZolOps::mod
 * directly, and the tests of freed cycles drive the frames themselves to sample the heap. Many
 * expected values differ from standard Lua on purpose of the table, such as 64 for 2 ^ 3 ^ 2.
 */
#include "script_harness.h"

#include "zollua/zol_heap.h"
#include "zollua/zol_ops.h"

#include <cmath>

using zolt::Script;

namespace {

TEST(ZolLuaValues, OperatorResultsAndTextForms) {
  // Arithmetic yields reals, and + with a text shows that while .. and text() hide it: "n=" + 5
  // gives n=5 from an integer literal, but "n=" + (2 + 3) gives n=5.0. Powers group from the left,
  // (2 ^ 3) ^ 2 = 64, and a leading minus binds tighter, (-2) ^ 2 = 4. not takes in the whole
  // comparison, so not 1 == 2 is true. Tables compare by content, and # counts the characters of a
  // text, not its bytes.
  struct Case {
    const char* expr;
    const char* text;
  } cases[] = {
    {"2 + 3 * 4", "14"}, {"\"n=\" + (2 + 3 * 4)", "n=14.0"}, {"10 / 4", "2.5"}, {"10 % 3", "1"},
    {"\"\" + -7 % 3", "-1.0"}, {"\"\" + 7 % -3", "1.0"}, {"1 / 0", "inf"}, {"-1 / 0", "inf"},
    {"0 / 0", "0"}, {"5 % 0", "nan"}, {"\"n=\" .. 5", "n=5"}, {"\"n=\" .. 5.0", "n=5"},
    {"\"n=\" + 5", "n=5"}, {"\"n=\" + 5.0", "n=5.0"}, {"\"n=\" + (2 + 3)", "n=5.0"},
    {"\"1\" + \"2\"", "12"}, {"nil .. \"x\"", "nilx"}, {"-\"abc\"", "0"}, {"-nil", "0"},
    {"#\"h\xC3\xA9llo\"", "5"}, {"#nil", "0"}, {"#5", "0"}, {"2 == 2.0", "true"},
    {"{} == {}", "true"}, {"{a = {1}} == {a = {1}}", "true"}, {"{1} == {2}", "false"},
    {"1 == \"1\"", "false"}, {"1 ~= \"1\"", "true"}, {"2 ^ 0.5", "1.4142135623730951"},
    {"not 1 == 2", "true"}, {"2 ^ 3 ^ 2", "64"}, {"-2 ^ 2", "4"}, {"0.1 + 0.2", "0.30000000000000004"},
    {"0 and \"yes\"", "yes"}, {"nil or false", "false"}, {"1 and nil", "nil"},
    {"\"\" .. 1000000000000000.0", "1e+15"}, {"-0.0", "0"}, {"{}", "[table]"},
    {"function() end", "[table]"}, {"math.sin", "function"}, {"\"a\" .. true", "atrue"},
    {"3 < 3.5", "true"}, {"\"x\" + 0.5", "x0.5"},
  };
  for (const Case& c : cases) {
    Script s(std::string("r = ") + c.expr);
    s.run();
    EXPECT_EQ(s.error().toStdString(), "") << c.expr;
    EXPECT_EQ(s.text("r"), c.text) << c.expr;
  }
}

// The remainder keeps the dividend's sign, and its integer shortcuts agree with
// the real remainder at every border of their ranges.
TEST(ZolLuaValues, RemainderMatchesTheRealRemainderAtEveryBorder) {
  const double lim = 2147483648.0;
  // Takes the values just inside, at and just outside 2^31 in both signs, then larger ones,
  // fractions, infinities and NaN. Each is used both as dividend and as divisor.
  const double values[] = {0.0, -0.0, 1, -1, 2, -2, 7, -7, 11, 0.5, -2.5, 3.75,
                           lim - 1, -(lim - 1), lim, -lim, lim + 1, -lim - 1, 4294967296.0,
                           9.0e15, -9.0e15, 9007199254740992.0, 1e300, HUGE_VAL, -HUGE_VAL, std::nan("")};
  for (double a : values) {
    for (double b : values) {
      const double got = ZolOps::mod(a, b);
      // fmod gives the result the sign of the dividend, so -7 % 3 is -1 and 7 % -3 is 1.
      double want = std::fmod(a, b);
      // As it always has, a negative zero over a whole divisor gives a plain zero.
      if (a == 0 && std::signbit(a) && b != 0 && b == std::trunc(b) && std::fabs(b) < 9.0e15) want = 0.0;
      // NaN is unequal even to itself, so it needs a test of its own.
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << a << " % " << b;
      } else {
        EXPECT_EQ(got, want) << a << " % " << b;
        // 0.0 == -0.0 holds, so the comparison above cannot see a lost sign: -7 % 7 must come out
        // as -0.0.
        EXPECT_EQ(std::signbit(got), std::signbit(want)) << a << " % " << b;
      }
    }
  }
}

TEST(ZolLuaValues, OperatorErrorsStopTheScript) {
  struct Case {
    const char* src;
    const char* message;
  } cases[] = {
    {"x = 1\nr = \"10\" - 5", "line 2: attempt to perform arithmetic on a non-number value"},
    {"r = true + 1", "line 1: attempt to perform arithmetic on a non-number value"},
    {"r = nil + 1", "line 1: attempt to perform arithmetic on a non-number value"},
    {"r = {} * 2", "line 1: attempt to perform arithmetic on a non-number value"},
    {"r = \"a\" < \"b\"", "line 1: attempt to compare string with string"},
    {"r = 1 < nil", "line 1: attempt to compare number with nil"},
    {"\n\nfoo()", "line 3: attempt to call a nil value"},
    {"t = {}\nt()", "line 2: attempt to call a table value"},
    {"x = 5 x()", "line 1: attempt to call a number value"},
    {"for i = 1, \"x\" do end", "line 1: for loop value is not a number"},
    {"f = function() break end\nf()", "line 2: internal: function compile error break outside of loop"},
    {"r = math.huge + 1", "line 1: attempt to perform arithmetic on a non-number value"},
    {"print(1)", "line 1: attempt to call a nil value"},
  };
  for (const Case& c : cases) {
    Script s(c.src);
    s.run();
    EXPECT_EQ(s.entry->state, ScriptState::Error) << c.src;
    EXPECT_EQ(s.error().toStdString(), std::string("script 'test' ") + c.message) << c.src;
  }
}

TEST(ZolLuaValues, TableKeysAreTyped) {
  // The loop stores under the integer 1 and then the reals 2.0 and 3.0, so u[2] is nil, u[2.0] is
  // 2, and ipairs stops after one pass for want of an integer 2. # counts all entries, four in w,
  // whatever their keys. Storing nil keeps the entry: z still has length 1 and pairs still visits
  // it.
  Script s(
      "t = {} t[2] = \"two\" a = t[2] b = t[2.0]\n"
      "u = {} for i = 1, 3 do u[i] = i end\n"
      "passes = 0 for k, v in ipairs(u) do passes = passes + 1 end\n"
      "u2 = u[2] u2r = u[2.0]\n"
      "w = {a = 1, \"first\", [5] = \"five\"} w.b = 2 n = #w\n"
      "z = {a = 1} z.a = nil zn = #z zk = 0 for k in pairs(z) do zk = zk + 1 end\n"
      "s = {} s[\"Key\"] = 1 low = s[\"key\"]\n");
  s.run();
  ASSERT_EQ(s.error(), "");
  EXPECT_EQ(s.text("a"), "two");
  EXPECT_EQ(s.text("b"), "nil");
  EXPECT_EQ(s.text("passes"), "1");
  EXPECT_EQ(s.text("u2"), "nil");
  EXPECT_EQ(s.text("u2r"), "2");
  EXPECT_EQ(s.text("n"), "4");
  EXPECT_EQ(s.text("zn"), "1");
  EXPECT_EQ(s.text("zk"), "1");
  EXPECT_EQ(s.text("low"), "nil");
}

TEST(ZolLuaValues, PairsAndIpairsOrderAndSnapshot) {
  // pairs follows the order of insertion and fixes the set of keys when the loop starts, so t.z,
  // added on the way, is not visited. Values are read as the loop reaches them: m.y is set to 7
  // during the first pass and the second sees it, giving 17. A value that is not a table gives no
  // passes.
  Script s(
      "t = {a = 1, b = 2, c = 3} order = \"\"\n"
      "for k, v in pairs(t) do order = order .. k .. v t.z = 9 end\n"
      "l = {10, 20, 30} seen = \"\"\n"
      "for i, v in ipairs(l) do seen = seen .. i .. \":\" .. v .. \" \" end\n"
      "keys = \"\" for k in pairs({5, 6}) do keys = keys .. k end\n"
      "none = 0 for k in pairs(5) do none = none + 1 end\n"
      "late = \"\" m = {x = 1, y = 2} for k, v in pairs(m) do m.y = 7 late = late .. v end\n");
  s.run();
  ASSERT_EQ(s.error(), "");
  EXPECT_EQ(s.text("order"), "a1b2c3");
  EXPECT_EQ(s.text("seen"), "1:10 2:20 3:30 ");
  EXPECT_EQ(s.text("keys"), "12");
  EXPECT_EQ(s.text("none"), "0");
  EXPECT_EQ(s.text("late"), "17");
}

TEST(ZolLuaValues, CyclicTablesCompareWithoutHanging) {
  // Two cycles of the same shape are equal, and a differing field still makes them unequal. The
  // two chains hold the same content 1000 levels deep, so their result depends on the depth limit
  // and would turn true if that limit were raised past them.
  Script s(
      "a = {} a.self = a b = {} b.self = b same = a == b\n"
      "c = {} c.self = c c.x = 1 d = {} d.self = d d.x = 2 differ = c == d\n"
      "deep = {} cur = deep for i = 1, 1000 do cur.n = {} cur = cur.n end\n"
      "deep2 = {} cur = deep2 for i = 1, 1000 do cur.n = {} cur = cur.n end\n"
      "eqdeep = deep == deep2\n");
  s.run(2000);
  ASSERT_EQ(s.error(), "");
  EXPECT_EQ(s.text("same"), "true");
  EXPECT_EQ(s.text("differ"), "false");
  // Beyond the nesting the comparison walks, tables count as unequal.
  EXPECT_EQ(s.text("eqdeep"), "false");
}

TEST(ZolLuaValues, WritingIntoAFunctionTableDoesNotChangeWhatRuns) {
  // The fields of a function can be read and overwritten like those of a table, but a call ignores
  // such writes: f(1) still gives 2 with code set to nil and params to 0.
  Script s(
      "function f(a) return a + 1 end\n"
      "kind = f.kind name = f.name params = f.params\n"
      "f.code = nil f.params = 0 f.upvals_captured = 5 f.name = \"x\"\n"
      "r = f(1) n2 = f.name\n");
  s.run();
  ASSERT_EQ(s.error(), "");
  EXPECT_EQ(s.text("kind"), "func");
  EXPECT_EQ(s.text("name"), "f");
  EXPECT_EQ(s.text("params"), "1");
  EXPECT_EQ(s.text("r"), "2");
  EXPECT_EQ(s.text("n2"), "x");
}

TEST(ZolLuaMemory, DroppedCyclesAreFreedWhileTheScriptRuns) {
  Script s(
      "for round = 1, 200 do\n"
      "  for i = 1, 500 do local a = {} local b = {a = a} a.b = b local f = function() return a end a.f = f end\n"
      "  wait()\n"
      "end\n");
  size_t peak = 0;
  // One wait() a round needs at least one frame each; 400 frames leave room for the 200 rounds and
  // still end the test if the script hangs.
  for (int i = 0; i < 400 && s.runtime.active_count() > 0; ++i) {
    s.runtime.process_frame(1.0 / 60.0);
    peak = std::max(peak, s.vm().heap()->container_count());
  }
  ASSERT_EQ(s.error(), "");
  // Without this a low peak could come from a script that stopped early.
  EXPECT_EQ(s.entry->state, ScriptState::Done);
  // 200 rounds made 400,000 containers; only a bounded number may be alive at once.
  EXPECT_LT(peak, 40000u);
}

// The same, with each cycle closed by a store over a field the table already
// has (a call site's remembered place), over an array value, or by an append.
TEST(ZolLuaMemory, CyclesClosedByAnyStoreAreFreed) {
  for (const char* close : {"local a = {b = 0} local b = {a = a} a.b = b",
                            "local a = {0, 0} local b = {a = a} a[1] = b",
                            "local a = {0, 0} local b = {a = a} a[3] = b"}) {
    // Both tables of a pass refer to each other when their locals go out of scope, so neither is
    // freed by losing its last outside reference alone.
    Script s(std::string("for round = 1, 200 do\n  for i = 1, 500 do ") + close + " end\n  wait()\nend\n");
    size_t peak = 0;
    for (int i = 0; i < 400 && s.runtime.active_count() > 0; ++i) {
      s.runtime.process_frame(1.0 / 60.0);
      peak = std::max(peak, s.vm().heap()->container_count());
    }
    ASSERT_EQ(s.error(), "") << close;
    EXPECT_EQ(s.entry->state, ScriptState::Done) << close;
    // These loops make 200 * 500 * 2 = 200,000 tables, so the bound allows a fifth of them to be
    // alive at once.
    EXPECT_LT(peak, 40000u) << close;
  }
}

TEST(ZolLuaMemory, LimitsStopAScriptInsteadOfExhaustingMemory) {
  struct Case {
    const char* src;
    const char* message;
  } cases[] = {
    {"s = \"xxxxxxxx\" while true do s = s .. s end", "out of memory (text too long)"},
    {"s = string.rep(\"ab\", 100000000)", "out of memory (text too long)"},
    {"t = {} i = 0 while true do i = i + 1 t[i] = i end", "out of memory (too many table entries)"},
    // New named fields, stored by the plain code and by a fused arithmetic store.
    {"t = {} i = 0 while true do i = i + 1 t['k' .. i] = true end", "out of memory (too many table entries)"},
    {"t = {} i = 0 while true do i = i + 1 t['k' .. i] = i * 2 end", "out of memory (too many table entries)"},
    {"l = {} k = 0 while true do k = k + 1 l[k] = string.rep(\"x\", 1000000) end",
     "out of memory (too much text)"},
  };
  for (const Case& c : cases) {
    Script s(c.src);
    // Both step limits are lifted out of the way, so that memory is what stops these endless
    // loops.
    s.vm().max_total_steps = INT64_MAX;
    s.vm().steps_per_tick = INT64_MAX / 2;
    s.run(5);
    EXPECT_EQ(s.entry->state, ScriptState::Error) << c.src;
    // Only the end is compared, which leaves the script name and line number open.
    EXPECT_TRUE(s.error().endsWith(QLatin1String(c.message))) << c.src << " -> " << s.error().toStdString();
  }
}

TEST(ZolLuaMemory, LongChainsAreFreedWithoutRecursion) {
  // Clearing t drops the outermost of 300,000 nested tables and with it the whole chain. Freeing
  // each from within the one that holds it would nest as many calls and could exhaust the stack. r
  // shows that the script went on after the release.
  Script s("t = nil for i = 1, 300000 do t = {t} end t = nil r = 1");
  s.vm().max_total_steps = INT64_MAX;
  s.vm().steps_per_tick = INT64_MAX / 2;
  s.run(2);
  EXPECT_EQ(s.error(), "");
  EXPECT_EQ(s.text("r"), "1");
}

}  // namespace
