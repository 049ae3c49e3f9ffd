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

// Fused runs of instructions must give the plain code's results and step counts:
// with 8 steps a tick only plain code runs, with more the fused runs take over
// wherever they fit, and with the largest budget everywhere.
// Runs src under each budget (the first gives the reference): small budgets make
// the fused runs fall back to plain code mid-run, which must not change the
// result or the step count.
static void same_under_budgets(const std::string& src, const std::vector<int64_t>& budgets) {
  std::string expected;
  int64_t expected_steps = -1;
  for (int64_t budget : budgets) {
    Machine m(src);
    m.vm.steps_per_tick = budget;
    const char* end = "running";
    for (int t = 0; t < 90 && std::string(end) == "running"; ++t) {
      end = m.tick(t / 60.0);
      // A tick that goes on has run exactly its budget.
      if (std::string(end) == "running") {
        ASSERT_EQ(m.vm.total_steps(), (t + 1) * budget) << src << " budget " << budget;
      }
    }
    ASSERT_STREQ(end, "done") << src << " budget " << budget << ": " << m.vm.error().toStdString();
    if (expected_steps < 0) {
      expected = m.text("r");
      expected_steps = m.vm.total_steps();
    }
    EXPECT_EQ(m.text("r"), expected) << src << " budget " << budget;
    EXPECT_EQ(m.vm.total_steps(), expected_steps) << src << " budget " << budget;
  }
}

// Runs a failing src with plain code only and with fused runs everywhere: both
// end in the same error (`expected`, or the plain run's when empty).
static void same_error_under_budgets(const char* src, std::string expected = {}) {
  for (int64_t budget : {int64_t(8), int64_t(1000000)}) {
    Machine m(src);
    m.vm.steps_per_tick = budget;
    const char* end = "running";
    for (int t = 0; t < 90 && std::string(end) == "running"; ++t) end = m.tick(t / 60.0);
    ASSERT_STREQ(end, "error") << src << " budget " << budget;
    if (expected.empty()) expected = m.vm.error().toStdString();
    EXPECT_EQ(m.vm.error().toStdString(), expected) << src << " budget " << budget;
  }
}

// A remembered place of a global or a library field is checked by pointer: the
// program's names must be the library's own key objects, in nested functions too.
TEST(ZolLuaVM, ProgramNamesAreTheLibrarysKeys) {
  const std::string src = "local f = function(x) return math.floor(x) end r = f(2.5) + math.sqrt(16)";
  LuaCompileResult code = ZolLuaCompiler().compile(ZolLuaParser().parse(ZolLuaLexer().tokenize(QString::fromStdString(src)).tokens).program);
  ASSERT_TRUE(code.ok());
  ZolLuaVM vm;
  ZolLuaRuntime rt;
  ZolHeap::Scope scope(vm.heap());
  ZolValue globals = rt.make_globals({});
  vm.setup(globals, code.program, QStringLiteral("m"));
  const ZolTable* math = vm.global("math").table();
  const auto key_of = [](const ZolTable* t, const char* name) {
    return t->key_at(t->find(ZolValue::text(name))).heap_ptr();
  };
  const auto constant = [](const LuaFunctionProto& p, std::string_view name) -> const ZolHeapObject* {
    for (const ZolValue& k : p.constants)
      if (k.is_text() && k.text_view() == name) return k.heap_ptr();
    return nullptr;
  };
  EXPECT_EQ(constant(*code.program, "math"), key_of(globals.table(), "math"));
  EXPECT_EQ(constant(*code.program, "sqrt"), key_of(math, "sqrt"));
  ASSERT_EQ(code.program->protos.size(), 1u);
  EXPECT_EQ(constant(*code.program->protos[0], "floor"), key_of(math, "floor"));
  EXPECT_STREQ(ZolLuaVM::tick_result_name(vm.tick(0.0)), "done");
  EXPECT_EQ(ZolOps::text_of(vm.global("r")), "6");
}

TEST(ZolLuaVM, FusedCodeMatchesPlainCodeInResultAndSteps) {
  const char* programs[] = {
      "local s = 0 for i = 1, 5 do for j = 1, 4 do s = s + (i * j) % 7 end end r = s",
      "local s = 'x' for i = 1, 3 do for j = 1, 2 do s = s + (i * j) % 7 end end r = s",
      "local s = 0 local k = 3 for i = 1, 6 do s = s + (i - k) * 2 s = s - i / 4 end r = s",
      "local s = 0 for i = 1, 4 do local j = i if j * 2 > 5 then s = s + j end end r = s",
      "local s = 0 for i = 10, 1, -3 do s = s * 2 + i end r = s",
      // x % k pushed and stored, on dividends around the quick path's edges and by
      // divisors with and without one (whole inside 31 bits, not whole, negative).
      "local s = '' for n = 1, 12 do local a = n * 3 - 20 local m = a % 7 s = s .. m .. ',' .. (a % 7) .. ',' "
      ".. (a % 2.5) .. ',' .. (a % -3) .. ';' end r = s",
      "local s = '' for n = 1, 12 do local a = n + 2147483640 local m = a % 7 local h = n * 0.5 local q = h % 3 "
      "s = s .. m .. ',' .. (a % 2147483647) .. ',' .. q .. ',' .. (h % 3) .. ';' end r = s",
      "local vals = {0, -0.0, 1, 6, 7, 14, -13, 2.5, 2147483646, 2147483647, 2147483648, -2147483648, "
      "1e15, 1 / 0, 0 / 0} local function id(v) return v end local s = '' for n = 1, 2 * #vals do "
      "local a = vals[(n - 1) % #vals + 1] local m = a % 7 local q = a % 2147483647 "
      "s = s .. m .. ',' .. q .. ',' .. tostring(a % 1) .. ',' .. a % 2.5 .. ',' .. a % -3 .. ',' "
      ".. tostring(a % 0) .. ',' .. tostring(1 / (a % 7)) .. ',' .. tostring(id(a % 7)) .. ',' "
      ".. tostring(id(a % 2147483647)) .. ';' end r = s",
      // x op2 (y op1 z) on three locals, every operator in both places, and a text on the left.
      "local s = 0 local a = 7 local w = 2.5 local q = 'q' for i = 1, 3 do s = (s + i * w) % 1000003 "
      "s = s - (a - i / w) s = s + (a * i ^ w) % 10 s = s + (a / (i - w)) s = s - a ^ (i % w) q = q + i * a end "
      "r = s .. q",
      // Loops past their first pass: a real limit and step, a captured variable, one
      // the body changes (to a text it fails, below).
      "local s = '' local last for i = 1, 3.5, 0.5 do s = s .. i end for i = 5, 1.5, -1.5 do "
      "last = function() return i end end for i = 1, 4 do if i == 2 then i = 3.5 end s = s .. i end r = s .. last()",
      "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end r = fib(5)",
      "local function f(a, b, c) return a end r = tostring(f(1)) .. tostring(f(1, 2, 3, 4))",
      "local function mk(k) return function(x) return x + k end end local add = mk(3) local a = 0 "
      "for i = 1, 20 do a = add(a) end r = a",
      "local t = {} for i = 1, 10 do t[i] = i * 2 end local s = 0 for i = 1, 10 do s = s + t[i] end r = s",
      "local s = 0 local f = 2.5 for i = 1, 3 do s = s + (i * f) % 2 end r = s",
      // A result left on the stack, combined with a constant or a local and stored:
      // numbers, a text on the left, and a text local on the right.
      "local s = 0 local w = 'w' for i = 1, 4 do local v = (i * 31 + 7) % 11 s = s + v local q = (v * 3) - s "
      "s = s + q end local t = (w .. 'x') + 2 local u = (s * 1) + w r = s .. t .. u",
      // Fields updated from other fields: numbers, a text operand, a new key.
      "local p = {x = 1, vx = 2} for i = 1, 3 do p.x = p.x + p.vx * 0.5 p.y = (p.x * 2) + (p.vx .. '') end "
      "p['z' .. 1] = p.x - p.vx r = p.x .. p.y .. p.z1",
      "local n = 0 local t = {} while n < 7 do n = n + 1 t[n] = n end r = #t",
      "local f = tostring local x = 5 r = f(x) .. f(x + 1) .. tostring(f(x, 2))",
      "local g = function(v) return v * 2 end local x = 'a' local ok = 1 r = g(4) .. g(x .. 'b' == 'ab' and 1 or 2)",
      // Table stores and sums through locals, captured ones, holes and non-number entries.
      "local t = {} local k = 'a' local v = 3 for i = 1, 6 do t[i] = v t[k] = i t[i + 10] = 'x' end "
      "local s = 0 for i = 1, 6 do s = s + t[i] s = s - t['a'] end r = s .. t[16] .. #t",
      "local t = {} local s = 0 local f = function() return t end for i = 1, 5 do t[i] = i - 0.5 end "
      "for i = 1, 6 do local x = t[i] if x then s = s * t[i] end end r = s .. tostring(f() == t)",
      "local t = {5, 'b'} local s = 'a' local i = 2 s = s .. t[i] local n = 0 n = n + t[1] r = s .. n",
      "local t = 'text' local i = 1 local k t[i] = i + 1 t[i] = i local u = {} u[k] = 1 r = t .. tostring(u[k])",
      // Calls that hand their argument straight to the callee: missing parameters, guards
      // on both branches and both operand kinds, a callee that drops the last other hold on itself.
      "local function h(a, b, c) if a > 1 then return tostring(b) .. tostring(c) end return a end "
      "local x = 3 r = h(x) .. h(x - 2) .. h(x, 4)",
      "local function m(a, b) if a > b then return a end return b end local x = 7 r = m(3, 5) + m(x, 2)",
      "local f f = function(x) f = nil return x + 1 end local y = 1 r = f(y) .. tostring(f)",
      "local function g(v) if v then return v end return 'none' end local x = false local y = 2 "
      "r = g(x) .. g(y) .. g(y * 3)",
      // Whole-number constants as keys and as operands in one function: the integer key 2
      // and the real 2.0 stay different keys.
      "local t = {} t[2] = 'int' local x = 2 local s = x + 2 local y = x * 1.5 - 1 "
      "r = tostring(t[2]) .. s .. tostring(t[x]) .. tostring(t[y]) .. tostring(t[x - 0])",
      // Reads at a computed index, pushed or stored (into a captured local too): the
      // real keys a loop makes against the integer key 2, holes, a hashed key, a
      // text operand and a text in place of the table.
      "local w = 3 local g = {} for i = 1, 9 do g[i] = i * 10 end g[2] = 'two' g[12.5] = 'h' local s = '' "
      "local c local keep = function() return c end local t = 'text' for y = 0, 1 do local row = y * w "
      "for x = 1, 3 do local v = g[row + x] c = g[x + 9.5] s = s .. tostring(v) .. tostring(c) "
      ".. tostring(g[x - 1]) .. tostring(t[x + 1]) end end r = s .. tostring(g[w + '1']) .. tostring(keep())",
      // Weighted sums a * k1 + b * k2 and a * k1 - b * k2, whole and fractional constants.
      "local s = 0 for y = 1, 3 do for x = 0, 2 do s = s + (x * 31 + y * 17) % 11 "
      "s = s - (y * 0.5 - x * 3) end end r = s .. (s * 2 + s * 1)",
      // One-line bodies on number arguments run without a frame; other arguments, a
      // changing captured operand and a parameter left out take the full call.
      "local k = 1 local function addk(x) return x + k end local function sq(x) return x * x end "
      "local a = 0 for i = 1, 5 do a = addk(a) k = k * 2 a = sq(a) % 1000 end local s = '5' r = a .. addk(s)",
      "local function lo(x) if x < 3 then return x end return -x end local function hi(x) if x > 2 then return x end "
      "return 0 end local a = 0 for i = 1, 5 do a = a + lo(i) * 10 + hi(i) end local s = 'b' r = a .. lo(s == 'b' and 1 or 9) .. lo(s == 'c' and 1 or 9)",
      // Calls on locals and constants: none to three arguments, missing and extra ones, a
      // text and a table passed on, one-line bodies over two parameters (a local, a constant
      // or a changing upvalue as the other operand), guards returning a later parameter,
      // a function reached through an upvalue.
      "local k = 1 local function add(a, b) return a + b end local function addk(a, b) return b - k end "
      "local function k3(a, b, c) return c end local function none() return 7 end "
      "local function half(a, b) return b * 0.5 end local s = 0 local w = 'w' local t = {} "
      "for i = 1, 6 do s = add(s, i) s = add(s, 0.5) s = s + k3(i, 2, s) + none() + addk(i, s) k = k + i "
      "s = half(w, s) end r = s .. tostring(k3(1, 2)) .. add(1, 2, 3) .. add('1', 2) .. tostring(k3(w, t, w)) "
      ".. tostring(k3(1, 2, t) == t)",
      "local function clamp(v, lo, hi) if v < lo then return lo end if v > hi then return hi end return v end "
      "local function big(a, b) if a > b then return b end return a end local lo = -2 local hi = 3 local s = '' "
      "for i = -4, 5 do local x = i * 1.5 s = s .. clamp(x, lo, hi) .. big(x, hi) .. clamp(x, 0, 2) end "
      "local t = 'n' local function pick(a, b) if a == b then return b end return a end r = s .. clamp(1, 0, 2) .. pick(t, t) "
      ".. pick(t, 'm') .. pick(2, 2.0) .. clamp(-5, -1, 2.5) .. clamp(-0.5, -0.25, -0) .. tostring(pick(-0.0, -0.0)) "
      ".. tostring(pick(t, -2) == -2)",
      "local function sq(a, b) return a * b end local function g(x) return sq(x, x) + sq(x, 2) end local s = 0 "
      "for i = 1, 5 do s = s + g(i) end r = s",
      // Arguments read on the way: x op k, t[i] and t.k on tables of other shapes, on a
      // text and a number, a hole, more arguments than parameters.
      "local t = {3, 4, k = 5} local u = {k = 'u'} local w = 'w' local n = 7 "
      "local function f3(a, b, c) return tostring(a) .. tostring(b) .. tostring(c) end "
      "local function two(a, b) return a end local s = '' for i = 1, 4 do local q = t if i > 2 then q = u end "
      "s = s .. f3(i % 3, q[i], q.k) .. f3(t[i], i ^ 2, i / 4) .. two(i - 1, q.k, t[1], n) .. f3(w.k, n.k, w[i]) end "
      "r = s",
      // Method calls on tables that hold their functions, one table's method moved to another,
      // and the same site meeting tables of other shapes.
      "local o = {n = 0} o.inc = function(self, d) self.n = self.n + d return self.n end local p = {m = 1, n = 10} "
      "o.get = function(self) return self.n end p.inc = o.inc p.get = o.get local s = 0 "
      "for i = 1, 6 do local q = o if i % 2 == 0 then q = p end s = s + q:inc(i) + q:get() end local five = 5 "
      "r = s .. o.n .. p.n .. tostring(o.get(five)) .. tostring(o.get(p, 1)) .. tostring(o.get({}))",
      // Field updates where a site meets tables of other shapes, a key stored under a name
      // built at run time, new keys, nil stores and keys 2 and 2.0: values, order and steps.
      "local a = {x = 1, y = 2} local b = {y = 3, x = 4} local c = {z = 0} local s = '' "
      "for i = 1, 6 do local p = a if i % 3 == 1 then p = b elseif i % 3 == 2 then p = c end "
      "p.x = (p.x or 0) + 1 p.y = (p.y or 1) * 2 p.w = p.x - 0.5 s = s .. p.x .. p.y .. p.w end "
      "for _, t in ipairs({a, b, c}) do for k, v in pairs(t) do s = s .. k .. v end end r = s",
      "local t = {} t['f' .. 'x'] = 1 local u = {fx = 5} for i = 1, 3 do t.fx = t.fx + 1 u.fx = u.fx - 1 "
      "t[i] = i t[2.0] = 'r' u.fx = nil u.fx = i * 1.5 end local s = '' "
      "for k, v in pairs(t) do s = s .. k .. '=' .. v .. ';' end "
      "for k, v in pairs(u) do s = s .. k .. v end r = s .. tostring(t[2]) .. t[2.0]",
      "local p = {x = 'a', y = 2} local q = {x = 1} local s = '' for i = 1, 3 do p.y = p.y - 1 p.x = p.x .. i "
      "q.x = q.x * 2 q.y = q.x - q.x s = s .. p.x .. p.y .. q.y end r = s .. q.x",
      // Reads stored straight into locals (a hole, a missing field, a captured local), and
      // a value read at a pushed table and key fed to an operator: a text on either side,
      // a hashed key, a table made for the read alone, the result left or stored.
      "local t = {} for i = 1, 5 do t[i] = i * 1.5 end t[4] = 'four' t[6 + 1] = 'x' t.k = 2 "
      "local mk = function() return {7, 'z'} end local s = 0 local c local keep = function() return c end "
      "local out = '' for i = 1, 5 do local v = t[i] c = t[i] local n = t.n "
      "if i > 1 and i ~= 4 then s = s + t[i - 1 + 1] local y = s * 2 - t[i + 1 - 1] s = y end "
      "s = s + mk()[1] - mk()[1] + t['k' .. ''] out = out .. tostring(v) .. tostring(n) .. tostring(keep()) end "
      "local q = 'a' q = q .. t[8 - 1] local z = '3' z = z + t[3 - 1 + 1] r = s .. out .. q .. z",
  };
  for (const char* src : programs) same_under_budgets(src, {8, 9, 10, 11, 13, 1000000});
  // A call site run many times (too many steps for the smallest budgets): its callee first
  // returning at once, then taking a frame (the site goes over to the plain call), then
  // returning at once again.
  same_under_budgets("local f1 = function(a, b) return a + b end local f2 = function(a, b) local c = a * b "
                     "return c - 1 end local s = 0 local f = f1 for i = 1, 30 do if i == 3 then f = f2 end "
                     "if i == 25 then f = f1 end s = f(i, s) % 9 end r = s",
                     {13, 14, 29, 1000000});
  // A site that always hands over (a library function) and goes over to the plain call.
  same_under_budgets("local mx = math.max local s = 0 for i = 1, 30 do s = mx(s, i % 7) + s % 3 end r = s",
                     {8, 9, 10, 11, 13, 17, 1000000});
  // Every operator in every run that has a variant per operator, on integers and reals.
  const char* arith_shape =
      "local s = 0 local a = A local b = 2.5 local t = {x = 3, y = 1} for i = 1, 4 do local v = a OP i "
      "local w = i OP 3 s = s + v s = (s OP b) % 1000 s = s + (w OP 2) t.x = t.x OP 2 t.y = t.y - (i OP b) "
      "t[i] = v OP w s = s - t.x OP 1 s = s + i * 2 OP 3 s = s - (i OP 2) % 5 s = s + (a OP i) % 7 s = s - (i OP a) % 3 end r = s .. ';' .. t.x .. ';' .. t[2]";
  const char* compare_shape =
      "local s = 0 local a = A local b = 2.5 for i = 1, 4 do if a OP i then s = s + 1 end if i OP b then s = s + 10 end "
      "if i OP 3 then s = s + 100 end local c = i OP a if c then s = s + 1000 end end r = s";
  std::vector<std::string> by_operator;
  for (const char* op : {"+", "-", "*", "/", "%", "^"})
    for (const char* a : {"7", "7.5"})
      by_operator.push_back(QString::fromLatin1(arith_shape).replace("OP", op).replace("A", a).toStdString());
  for (const char* op : {"==", "~=", "<", ">", "<=", ">="})
    for (const char* a : {"2", "2.5"})
      by_operator.push_back(QString::fromLatin1(compare_shape).replace("OP", op).replace("A", a).toStdString());
  for (const std::string& src : by_operator) same_under_budgets(src, {8, 11, 1000000});
  // Failures inside fused runs report what the plain code reports.
  const std::pair<const char*, const char*> failing[] = {
      {"local f = 5 local x = 1\nlocal y = f(x - 1)", "script 'm' line 2: attempt to call a number value"},
      {"local t = {} local x = 2\nr = x + 1\nt(x)", "script 'm' line 3: attempt to call a table value"},
      {"local function g(v) return v end local x = {}\nr = g(x + 1)", ""},
      {"local t = {} local s = 0\nfor i = 1, 3 do s = s + t[i] end", ""},
      {"local function g(v)\nif v < 2 then return v end\nreturn 0\nend\nlocal x = 'a'\nr = g(x)", ""},
      {"local function g(v)\nlocal t = v + 1\nreturn t\nend\nlocal x = {}\nr = g(x)", ""},
      {"local function inc(x)\nreturn x + 1\nend\nlocal t = {}\nr = inc(t)", ""},
      {"local function m(a, b)\nif a > b then return a end\nreturn b\nend\nlocal x = 1\nr = m(x)", ""},
      {"local p = {x = 1}\np.x = p.x - 1\np.x = {}\np.x = p.x - 1", ""},
      {"local p = {x = 1}\nlocal q = 5\np.x = p.x + 1\nq.x = q.x + 1", ""},
      {"local w = 'w'\nlocal s = 1\nr = s * 2 + w * 3", ""},
      {"local t = {1}\nlocal s = 0\nfor i = 1, 2 do\ns = s + t[i - 1 + 1]\nend", ""},
      {"local s = 0\nfor i = 1, 4 do\ns = s + i\nif i > 2 then i = 'x' end\nend", ""},
      {"local t = {}\nlocal x = 2\nr = x + x * x\nr = t - x * x", ""},
      {"local t = {1, 'x'}\nlocal s = 0\nfor i = 1, 2 do\nlocal y = s * 2 - t[i + 1 - 1]\nend", ""},
      {"local f = 5 local x = 1\nlocal y = f(x, 2)", "script 'm' line 2: attempt to call a number value"},
      {"local t = {}\nlocal y = t()", "script 'm' line 2: attempt to call a table value"},
      {"local function bad(a, b)\nreturn a.x + b\nend\nlocal t = 5\nr = bad(t, 1)", ""},
      {"local function bad(a, b)\nreturn a - b\nend\nlocal t = {}\nr = bad(1, t)", ""},
      {"local o = {}\nlocal y = o:nothing(1)", ""},
      {"local function g(a, b)\nreturn b\nend\nlocal w = 'w'\nr = g(1, w * 2)", ""},
      {"local s = 5\nr = s:len(1)", ""},
      {"local function clamp(v, lo, hi)\nif v < lo then return lo end\nreturn v\nend\nlocal x = 1\nr = clamp(x)", ""},
  };
  for (const auto& [src, message] : failing) same_error_under_budgets(src, message);
}

// Expression runs that read and store globals: a global missing, removed and made
// again, holding a table or a text, a table held in a global swapped mid-loop.
TEST(ZolLuaVM, ExpressionsOverGlobalsMatchPlainCode) {
  const char* programs[] = {
      "acc = 0 for i = 1, 4 do for j = 1, 5 do acc = (acc * 7 + i * j + j % 5) % 1003 end end r = acc",
      "a = {} for i = 1, 6 do a[i] = i * 1.5 end a[5] = 2 s = 0 for i = 1, 6 do s = s + a[i] end "
      "a[2.0] = 7 a[2] = 0.5 for i = 1, 3 do s = s + a[i] * 2 + a[2] end r = s",
      "g = 1 for i = 1, 6 do g = g * 2 + i if i == 3 then g = nil g = 10 end end r = g",
      "t = {} u = {} for i = 1, 3 do t[i + 0] = i u[i + 0] = i * 10 end s = 0 for k = 1, 2 do "
      "for i = 1, 3 do s = s + t[i + 0] * 2 + u[i - 1 + 1] end t = u end r = s",
      // A row of stores into a local, a global, a table, and a global made by the first pass.
      "local l = 1 x = 2 local t = {0} for i = 1, 5 do x = x + l * i l = x - i t[1] = t[1] + x * l "
      "y = l % 7 + x end r = x .. ';' .. l .. ';' .. t[1] .. ';' .. y",
      "x = 2 for i = 1, 3 do x = x * 3 + i y = x % 7 + i end r = x .. ';' .. y",
      "n = 0 c = 0 for i = 1, 8 do if n * 2 + i > 5 then c = c + n * 2 n = n + 1 end end r = c .. ';' .. n",
      // A whole number that turns real, a global that holds a table for a moment.
      "v = 3 w = 0 for i = 1, 4 do w = w + v * i if i == 2 then v = 4.5 end end r = w",
      "w = 0 for i = 1, 4 do w = (w + i) * 2 if i == 2 then local keep = w w = {} w = keep end end r = w",
      // Fields of a table held in a global: stored under a constant and a local key, a
      // whole number stored as one (the key read back tells), a negation, a new field,
      // rows ahead of an if and inside it.
      "list = {} for i = 1, 3 do list[i] = {y = i % 3, vy = i * 0.25 - 0.5, life = i + 1} end n = 0 "
      "u = {[0] = 'int'} local k = 'life' for t = 1, 2 do for i = 1, 3 do p = list[i] if p.life > 1 then "
      "p.vy = p.vy - 0.75 p.y = p.y + p.vy if p.y < 0 then p.y = 0 p.vy = -p.vy * 0.5 end p[k] = p[k] - 1 "
      "n = n + 1 end end end q = list[2.0] q.extra = q.y * 2 r = n .. ';' .. list[3.0].y .. ';' .. list[3.0].vy .. ';' "
      ".. tostring(u[list[1.0].y]) .. ';' .. tostring(u[list[2.0].y]) .. ';' .. q.extra",
      // A whole number stored under a local's key, in a global's table and a local's.
      "local u = {[0] = 'int'} py = {} local ly = {} for i = 1, 4 do py[i] = i - 2.5 ly[i] = py[i] * 2 "
      "if py[i] < 0 then py[i] = 0 ly[i] = 0 end end r = tostring(u[py[2.0]]) .. tostring(u[ly[2.0]]) .. py[4.0]",
      // The global stops holding its table for a while, and its field a number.
      "p = {x = 1, y = 2, t = 'a'} s = 0 for i = 1, 8 do if i == 5 then p = keep end if i ~= 4 then "
      "p.x = p.x + p.y * 2 s = s + p.x end if i == 3 then keep = p p = 7 end if i == 6 then p.y = 0.5 end "
      "if p.t == i + 1 then s = s + 1000 end if i == 7 then p.t = 8 end end r = s .. ';' .. p.x",
      // A run handed back after its first store (a negated text is 0, no error), the
      // table in a global and in a local.
      "p = {x = 0, t = 'a'} for i = 1, 4 do p.x = p.x + 1 p.m = -p.t * 2 + i if i == 2 then p.t = 3 end "
      "p.x = p.x * 2 if p.t == p.x * 0 + 3 then p.x = p.x + 0.5 end end r = p.x .. ';' .. p.m",
      "local p = {x = 0, t = 'a'} for i = 1, 4 do p.x = p.x + 1 p.m = -p.t * 2 + i if i == 2 then p.t = 3 end "
      "p.x = p.x * 2 if p.t == p.x * 0 + 3 then p.x = p.x + 0.5 end end r = p.x .. ';' .. p.m",
      // Values of any kind taken from tables into locals and globals: a missing key
      // (nil), a table that only the global held replaced by its own field.
      "t = {a = 2} t[2.0] = 'x' n = 0 local q = 0 for i = 1, 3 do q = t[i] g = t.a if q == nil then "
      "n = n + g * 2 else n = n .. q end end t.n = {} t.n.n = {v = 3} t = t.n t = t.n r = n .. ';' .. t.v",
      // A run handed back after a move it made (a negated text is 0): the move is not made twice.
      "t = {n = {n = {n = {v = 1, w = 'a'}, w = 'a'}, w = 'a'}, w = 'a'} for i = 1, 2 do t = t.n "
      "m = -t.w * 2 + i end r = tostring(t.v) .. ';' .. m",
      // Keys held in globals, read and stored through, in a local's and a global's
      // table: calculated (real), whole (2 is not 2.0), a text, one made mid-loop.
      "t = {} for i = 1, 6 do t[i + 0] = i * 2 end t[2] = 100 t.k = 7 local u = {} u[2] = 5 s = 0 "
      "for y = 1, 2 do row = (y - 1) * 3 for x = 1, 3 do col = row + x s = s + t[col] * x "
      "t[col] = t[col] % 5 + s end end two = 2 name = 'k' for i = 1, 2 do s = s + t[two] + t[name] * 2 "
      "t[name] = t[two] - i u[two] = s % 7 + u[two] t[fresh] = 0 + i * 2 fresh = 'f' end "
      "r = s .. ';' .. t.k .. ';' .. u[2] .. ';' .. t[3.0] .. ';' .. t[2] .. ';' .. t.f",
      // A key's global missing for a pass (the plain store takes a nil key), then a text.
      "t = {} k = 1.0 for i = 1, 4 do t[k] = i * 2 + 1 if i == 1 then k = nil end if i == 2 then k = 'z' end end "
      "r = t[1.0] .. ';' .. t.z",
      // A global's table made anew, a field store that makes the global's field.
      "for i = 1, 4 do g = {a = i} g.a = g.a * 3 + i g.b = g.a % 5 - 1 end r = g.a .. ';' .. g.b",
  };
  for (const char* src : programs) same_under_budgets(src, {8, 9, 10, 11, 13, 1000000});
  const char* failing[] = {
      "g = {}\nr = g * 2 + 1",
      "x = 1\nr = x + y * 2",
      "t = 5\nr = t[1] + 1 * 2",
      "t = {}\nr = t[1] * 2 + 1",
      "a = 1\nb = 2\nfor i = 1, 3 do\na = a + b * i\nb = b * 2 + q\nend",
      "s = 0\nfor i = 1, 3 do\ns = s + i * 2\nif i == 2 then s = {} end\nend",
      "s = 0\nfor i = 1, 3 do\ns = s * 2 + i\nif i == 2 then s = 'x' end\nend",
      // A global that holds no table, a missing field, a field that is no number.
      "p = {x = 1}\nfor i = 1, 3 do\np.x = p.x * 2 + 1\nif i == 2 then p = 5 end\nend",
      "p = {x = 1}\nfor i = 1, 3 do\np.x = p.x * 2 + 1\nif i == 2 then p = nil end\nend",
      "p = {x = 1}\nfor i = 1, 3 do\np.x = p.x - 1\np.y = p.y + p.x\nend",
      "p = {x = 1, y = 0}\nfor i = 1, 3 do\nif p.x > 0 then p.y = p.y + 1 p.x = p.x + 1 end\np.x = {}\nend",
      "t = {}\nt[1.0] = 3\nk = 1.0\nfor i = 1, 3 do\nt[k] = t[k] * 2 + 1\nif i == 2 then k = nil end\nend",
      "t = {}\nt[1.0] = 3\nfor i = 1, 2 do\ns = t[c] * 2 + 1\nend",
      "list = {}\nlist[1.0] = {life = 2}\nlist[2.0] = 4\nfor i = 1, 2 do\np = list[i]\nif p.life > 0 then p.life = p.life - 1 end\nend",
  };
  for (const char* src : failing) same_error_under_budgets(src);
}

// A loop whose body is s = s + t[i] runs its passes in one dispatch while the keys
// stay in the array part; wherever a key or value is not its kind the plain code
// takes over mid-loop. Budgets around a pass (15 steps) cut it at every point.
TEST(ZolLuaVM, SumLoopOverAnArrayMatchesPlainCode) {
  const char* fill = "local t = {} for i = 0, 8 do t[i] = i * 1.5 end t[8] = 100 ";
  const std::string programs[] = {
      std::string(fill) + "local s = 0 for i = 0, 8 do s = s + t[i] end r = s",
      std::string(fill) + "local s = 0 for i = 8, 1, -1 do s = s + t[i] end r = s",
      std::string(fill) + "local s = 0 for i = 0, 7.5, 2 do s = s + t[i] end r = s",
      // Whole-number values, keys 2 and 2.0, values replaced in place.
      "local t = {} for i = 1, 10 do t[i] = 7 end t[9] = 'x' t[2] = 'int' local s = 0 "
      "for i = 1, 10 do s = s + t[i] end t[9.0] = 2.5 t[5.0] = -0.5 local q = 0 "
      "for i = 1, 10 do q = q + t[i] end r = s .. ';' .. q .. tostring(t[2])",
      // Keys between the array's (hashed), and keys before and past its ends.
      std::string(fill) + "for i = 0, 8 do t[i + 0.5] = 1 end t[-1] = 5 t[-0.5] = 2 t[0.0] = 3 t[9.0] = 1000 "
      "local s = 0 for i = -1, 9, 0.5 do s = s + t[i] end r = s",
      // A table with no array part.
      "local t = {} for i = 1, 9 do t[i * 2] = i end local s = 0 for i = 2.0, 18, 2 do s = s + t[i] end r = s",
      // A text in the array, a sum that starts as a text.
      "local t = {} for i = 1, 9 do t[i] = i end t[5.0] = 'x' local s = 0 for i = 1, 9 do s = s + t[i] end r = s",
      "local t = {} for i = 1, 9 do t[i] = i end local s = 'x' for i = 1, 9 do s = s + t[i] end r = s",
      // The table replaced between loops, the loops nested.
      std::string(fill) + "local u = t local s = 0 for k = 1, 2 do for i = 0, 6 do s = s + u[i] end "
      "u = {} for i = 0, 6 do u[i] = -i end end r = s",
  };
  // The same sums with the value read into a local first (a pass of 18 steps).
  for (const std::string& src : programs) {
    same_under_budgets(src, {8, 9, 13, 14, 15, 16, 17, 23, 24, 29, 30, 31, 1000000});
    std::string local = src;
    for (size_t at = 0; (at = local.find("s = s + ", at)) != std::string::npos;) {
      const size_t end = local.find(" end", at);
      const std::string read = local.substr(at + 8, end - at - 8);
      const std::string body = "local v = " + read + " s = s + v";
      local.replace(at, end - at, body);
      at += body.size();
    }
    ASSERT_NE(local, src);
    same_under_budgets(local, {8, 9, 10, 17, 18, 19, 20, 26, 27, 28, 35, 36, 37, 1000000});
  }
  // A key past the end, a table for a value.
  const char* failing[] = {
      "local t = {} for i = 1, 20 do t[i] = i end local s = 0\nfor i = 1, 25 do s = s + t[i] end",
      "local t = {} for i = 1, 20 do t[i] = i end t[11.0] = {} local s = 0\nfor i = 1, 20 do s = s + t[i] end",
  };
  for (const char* src : failing) {
    same_error_under_budgets(src);
    std::string local = src;
    local.replace(local.find("s = s + t[i]"), 12, "local v = t[i] s = s + v");
    same_error_under_budgets(local.c_str());
  }
}

// A loop whose body is one expression run (over locals or globals) runs its passes in
// one dispatch; wherever the run or the loop's step would go plain, the plain code takes
// over. Budgets from 8 to past two passes cut a pass at every point.
TEST(ZolLuaVM, LoopsOverOneExpressionMatchPlainCode) {
  const char* fill = "local t = {} for i = 1, 12 do t[i] = i * 1.5 end ";
  const std::string programs[] = {
      std::string(fill) + "local s = 0 for i = 1, 12 do s = s + t[i] * t[i] end r = s",
      std::string(fill) + "local s = 0 local k = 3 for i = 12.0, 1.5, -2 do s = s - t[i] * k + i end r = s",
      "a = {} for i = 1, 12 do a[i] = i * 2 end s = 0 for i = 1, 12 do s = s + a[i] end r = s",
      // Two statements over globals, the loop nested and its rows held in globals.
      "W = 4 cells = {} for i = 1, 12 do cells[i] = i % 9 end acc = 0 for y = 1, 2 do row = y * W "
      "for x = 2, 3 do c = cells[row + x] + cells[row + x - 1] acc = (acc + c * y) % 65521 end end "
      "r = acc .. ';' .. c",
      // The body's run after a local's declaration, as grid code writes it.
      std::string(fill) + "local s = 0 for i = 1, 12 do local v = t[i] * 2 + i s = (s + v * i) % 1000 end r = s",
      // A whole-number step, which the loop keeps as one.
      std::string(fill) + "local s = 0 for i = 1, 12, 2 do local v = t[i] * 2 s = s + v % 7 + i end r = s",
      "local W = 4 local cells = {} for i = 1, 12 do cells[i] = i % 9 end local acc = 0 for y = 1, 2 do "
      "local row = y * W for x = 2, 3 do local c = cells[row + x] + cells[row + x - 1] "
      "acc = (acc + c * y) % 65521 end end r = acc",
      "local t = {} for i = 1, 12 do t[i] = i * 1.5 end t[4.0] = 'x' local s = 0 "
      "for i = 1, 12 do local v = t[i] + i s = s + v end r = s",
      "local s = 'x' for i = 1, 20 do local v = i * 2 + 1 s = s + v end r = s",
      // A text value mid-loop (the sum turns text), a whole number among reals, a text sum
      // from the start (past the run's sixteenth failure).
      "local t = {} for i = 1, 20 do t[i] = i * 1.5 end t[6.0] = 'x' t[3.0] = 2 local s = 0 "
      "for i = 1, 20 do s = s + t[i] + i end r = s",
      "local t = {} for i = 1, 20 do t[i] = i * 1.5 end local s = 'x' for i = 1, 20 do s = s + t[i] * 2 end r = s",
      // Keys past the array part and between its keys, a table with no array part.
      "local t = {} for i = 0, 8 do t[i] = i end t[9.0] = 2 t[10] = 1 t[10.0] = 3 t[0.5] = 1 t[1.5] = 3 "
      "t[2.5] = 7 local s = 0 for i = 0, 10 do s = s + t[i] * i end for i = 0.5, 3 do s = s + t[i] * 2 end "
      "local h = {} for i = 1, 6 do h[i * 2] = i end for i = 2.0, 12, 2 do s = s + h[i] * 3 end r = s",
      // A global removed and made again between loops, one made by a pass.
      "s = 0 g = 2 for k = 1, 3 do for i = 1, 4 do s = s + g * i end g = nil g = k + 0.5 end r = s",
      "x = 2 for i = 1, 5 do x = x * 3 + i y = x % 7 + i end r = x .. ';' .. y",
      // Stores into the loop's own variable, into a table of the row, into a number.
      "local s = 0 for i = 1, 10 do i = i * 2 + s s = s + i * 3 end r = s",
      "local t = {} for i = 1, 9 do t[i] = i + 1 end local s = 0 for i = 1, 9 do s = s + t[i] * 2 i = t[i] end "
      "r = s",
      "local u = {} local s = 0 for i = 1, 9 do u[i] = i * 2 + 1 s = s + u[i] * 3 end r = s .. ';' .. u[9]",
      "local u = 5 local s = 0 for i = 1, 4 do s = s + i * 3 u[i] = i * 2 + 1 s = s + i * 3 end r = s",
  };
  std::vector<int64_t> budgets;
  for (int64_t b = 8; b <= 48; ++b) budgets.push_back(b);
  budgets.push_back(1000000);
  for (const std::string& src : programs) same_under_budgets(src, budgets);
  const char* failing[] = {
      "local t = {} for i = 1, 10 do t[i] = i end local s = 0\nfor i = 1, 12 do s = s + t[i] * 2 end",
      "a = {} for i = 1, 10 do a[i] = i end a[6.0] = {} s = 0\nfor i = 1, 10 do s = s + a[i] * 2 end",
      "local t = {} for i = 1, 10 do t[i] = i end t[6.0] = '3' local s = 0\nfor i = 1, 10 do s = s + t[i] * 2 end",
      "local t = {} for i = 1, 10 do t[i] = i end local s = 0\nfor i = 1, 12 do local v = t[i] * 2 s = s + v end",
      "s = 0 g = 2\nfor k = 1, 3 do\nfor i = 1, 4 do s = s + g * i end\ng = nil\nend",
  };
  for (const char* src : failing) same_error_under_budgets(src);
}

// While loops stepping a counter through if/elseif rows guarded by x % k == 0 or ~= 0
// (the test and the reload of the counter fold into the row's steps): the plain
// code's results and steps under every budget, and its errors.
TEST(ZolLuaVM, WhileLoopsOfGuardedRowsMatchPlainCode) {
  const char* programs[] = {
      "local i = 0 local s = 0 while i < 30 do i = i + 1 if i % 3 == 0 then s = s + i elseif i % 5 == 0 then "
      "s = s - 1 end end r = s",
      "local i = 0 local s = 0 while i < 30 do i = i + 1 if i % 4 ~= 0 then s = s + i * 2 end end r = s",
      // Dividends negative, fractional and whole; a divisor past the quick path's reach.
      "local x = -7.5 local s = 0 while x < 20 do x = x + 1.25 if x % 2 == 0 then s = s + x "
      "elseif x % 2147483648 ~= 0 then s = s - 1 end end r = s",
      "local x = 0 / 0 local s = 0 local n = 0 while n < 6 do n = n + 1 x = x + 1 if x % 3 == 0 then s = s + 1 "
      "end if x % 3 ~= 0 then s = s + 10 end end r = s",
      // The counter held in a cell (a closure reads it), compared with a local limit.
      "local i = 0 local get = function() return i end local m = 25 local s = 0 while i < m do i = i + 1 "
      "if i % 3 == 0 then s = s + i * 2 end end r = s .. ';' .. get()",
      // A comparison with a local that turns into a text: the row hands back, plain code compares.
      "local k = 0 local s = 0 local i = 0 while i < 24 do i = i + 1 if i == 9 then k = 'x' end "
      "if i % 3 == k then s = s + i end end r = s",
      // A timer and a state machine: ifs nested in the branches of another, whose ends are
      // jumps onto jumps back to the loop's test.
      "local steps = 0 local timer = 5 local fired = 0 local phase = 0 local e = 0 while steps < 13 do "
      "steps = steps + 1 timer = timer - 1 if timer <= 0 then fired = fired + 1 timer = 5 + fired % 3 end "
      "if phase == 0 then e = e + 3 if e >= 12 then phase = 1 end elseif phase == 1 then e = e - 2 "
      "if e <= 4 then phase = 2 end else e = e + 1 if steps % 5 == 0 then phase = 0 end end end "
      "r = fired .. ';' .. phase .. ';' .. e",
      // Searches: a and b as the loop's test, found, not found and past the array's end.
      "local t = {5, 3, 8, 1} local n = 4 local s = 0 for k = 2, 6, 2 do local x = k + 1 local j = 1 "
      "while j <= n and t[j] ~= x do j = j + 1 end s = s * 7 + j end r = s",
      "local t = {5, 3, 8, 1} local s = 0 local j = 0 while j < 6 and s ~= 9 do j = j + 1 if t[j] then s = s + t[j] "
      "end end r = s .. ';' .. j",
      // The first operand false and true, the second one not a comparison.
      "local a = 1 local b = 2 local c = nil r = '' for k = 1, 2 do if a < b and c then r = r .. 'y' else r = r .. 'n' "
      "end if a <= 1 and k then r = r .. k end a = a + 2 c = 0 end",
      // Nested: the inner loop's rows inside the outer's.
      "local j = 0 local s = 0 while j < 4 do j = j + 1 local i = 0 while i < 6 do i = i + 1 "
      "if (i * j) % 4 == 0 then s = s + i end end end r = s",
  };
  std::vector<int64_t> budgets;
  for (int64_t b = 8; b <= 40; ++b) budgets.push_back(b);
  budgets.push_back(1000000);
  for (const char* src : programs) same_under_budgets(src, budgets);
  // A bound that stops being a number: the plain comparison's error, at its line.
  same_error_under_budgets("local t = {5, 3} local n = 2 local j = 1\nwhile j <= n and t[j] ~= 7 do\nj = j + 1\n"
                           "if j == 2 then n = 'x' end\nend");
  // The dividend stops being a number: the plain code's error, at its line.
  same_error_under_budgets("local i = 0 local s = 0\nwhile i < 30 do\ni = i + 1\nif i == 17 then i = {} end\n"
                           "if i % 3 == 0 then s = s + 1 end\nend");
}

// Long number expressions run as one, and only when the steps left cover them
// (the middle budgets cut them off): the plain code's results, kinds of keys and steps.
TEST(ZolLuaVM, LongNumberExpressionsMatchPlainCode) {
  const char* programs[] = {
      // Integer and real locals, every operator, % by constants and by a local.
      "local s = 0 local k = 7 local h = 2.5 local m = 1000003 for i = 1, 2 do for j = 1, 3 do "
      "s = (s * 7 + i * j + j % 5) % 1000003 s = s + (i % 13) * 3 - (j * h) / k + (i - j) ^ 2 % 11 "
      "s = (s + i * j) % m - (h - j * i) % 4 s = s + 100 / (i + j * 2) - 3 ^ (j % 3) + 7 % (i * j) end end r = s",
      // % by constants on dividends around the quick path's edges.
      "local vals = {0, -0.0, 1, 6, 7, 13, -13, 2.5, -7.5, 1000002, 1000003, 2147483646, 2147483647, "
      "2147483648, -2147483648, 1e15, -1e15, 3e18, 1 / 0, 0 / 0} local s = '' for n = 1, #vals do "
      "local a = vals[n] local b = 1 s = s .. ((a + b) - b) % 7 .. ',' .. ((a * b) * 1) % 1 .. ',' "
      ".. ((a * b) + 0) % 1000003 .. ',' .. ((a - 0) * b) % 2147483647 .. ',' .. ((a + 0) * b) % 0 .. ';' end r = s",
      // Table reads inside: computed keys, local keys of both kinds (2 and 2.0), a field
      // name, a hole taken around, a read feeding a key.
      "local g = {} for i = 1, 12 do g[i] = i * 3 end g[2] = 5 g.k = 4 local w = 4 local s = 0 "
      "local two = 2 local tw = 2.0 for y = 1, 2 do local row = y * w for x = 2, 3 do "
      "s = s + g[row + x] + g[row + x - 1] * g[x] - g[two] + g.k % 3 + g[tw] * 2 "
      "s = s - g[g[tw] - 2] * 2 + g[row - w + x] local v = g[two] * 3 + g[tw] % 4 - g[x] s = s + v end end r = s",
      // Captured locals as operands and as the table, changed between runs.
      "local s = 0 local c = 3 local t = {a = 2} local f = function() c = c + 1 t = {a = c} end "
      "for i = 1, 5 do s = s + (c * 2 + i) % 5 + t.a * c f() end r = s",
      // Comparisons of expressions ahead of a branch: a number on either side, NaN,
      // 1 against 1.0, a text field (no number: false from the plain code).
      "local p = {y = 3, vy = -1.5, t = 'a', one = 1} local s = '' local n = 0 / 0 for i = 1, 5 do "
      "p.y = p.y + p.vy if p.y < 0 then s = s .. 'a' end if 2 < p.y * 2 then s = s .. 'b' end "
      "if p.one == i * 1 then s = s .. 'c' end if p.t == i + 1 then s = s .. 'd' end "
      "if p.y * n ~= n + i then s = s .. 'e' end if (p.y + i) % 2 >= p.one - 1 then s = s .. 'f' end end r = s",
      // A false branch onto the jump that ends an outer if.
      "local p = {y = 2, a = 1} local s = 0 for i = 1, 6 do if p.a == 1 then p.y = p.y - 1 "
      "if p.y * 2 < 0 then s = s + 1 end end end r = s .. p.y",
      // Guarded statements: the guard true and false, onto an outer if's jump and past
      // an else, a statement in the block that cannot run as numbers, and a guard that cannot.
      "local p = {y = 4, vy = 1, on = 1} local q = 0 local s = '' for i = 1, 8 do if p.on + 0 == 1 then "
      "p.vy = p.vy - 0.5 p.y = p.y + p.vy q = q + p.y * 2 s = s + p.y * 1 if p.y < 2 then p.on = i % 2 end "
      "else p.on = 1 end if i == 5 then p.on = 'x' end if p.y * 1 > 0 then q = q - 1 p.y = p.y + 1 end end "
      "r = s .. q",
      // Stores of expressions into tables: a field, keys of both kinds in a local, a new
      // key, a captured table, and a table that is a text by then (an error, below).
      "local t = {x = 1, vx = 0.5} local a = {} local c = {w = 2} local f = function() return c end "
      "for i = 1, 4 do t.x = t.x + t.vx * 2 a[i] = i * 2 + (t.x % 3) t.n = t.x * i - 1 c.w = c.w * 2 + i end "
      "local one = 1 a[one] = a[one] * 3 + 1 r = t.x .. ';' .. t.n .. ';' .. a[1] .. tostring(a[2]) .. a[2.0] .. a[4.0] .. f().w",
      // Statements in a row: locals, fields, a captured local, a new key, each seeing
      // the ones before it.
      "local a = 1 local b = 2 local t = {x = 1} local c = 0 local keep = function() return c end "
      "for i = 1, 5 do a = a * 2 + i b = a - b * 0.5 t.x = t.x + a % 7 c = c + t.x * 2 t.y = b - 1 end "
      "r = a .. ';' .. b .. ';' .. t.x .. ';' .. t.y .. ';' .. keep()",
      // Then-blocks that end in such statements, and their jumps past the else.
      "local s = 0 local t = {x = 0} for i = 1, 6 do if i % 2 == 0 then s = s + i * 3 - 1 else "
      "t.x = t.x + i * 2 end if i > 3 then s = s * 2 + t.x elseif i > 1 then t.x = (t.x + s) % 5 + i end "
      "if i % 3 == 0 then t.x = t.x * 2 + i else s = s - 1 end end "
      "r = s .. ';' .. t.x",
      // A later statement of a row that cannot run as numbers: the earlier ones are stored once.
      "local a = 0 local b = 1 local s = '' for i = 1, 5 do if i == 3 then b = 'b' end a = a + i * 2 "
      "s = b + a * 1 end r = a .. s",
      "local t = {x = 0} local u = {y = 0} local n = 0 for i = 1, 4 do n = n + i * 2 t.x = t.x + n "
      "u.y = u.y + t.x * 2 if i == 2 then u = {y = 'q'} end end r = n .. t.x .. u.y",
      // An operand that is never a number (here a text): the plain code from some point on.
      "local s = 'x' local n = 0 for i = 1, 20 do s = s + (i * 2 + 3) % 7 n = n + (i * 2 + 3) % 7 * 2 end r = s .. n",
      // An operand that stops being a number.
      "local v = 1 local o = '' for i = 1, 6 do if i == 3 then v = 'v' end o = o .. (v + 1 + i * 2) .. ';' end r = o",
      // A statement of the row makes a table's local a number before a field store into it.
      "local t = {} local a = 2 local x = 1 for i = 1, 3 do t = a + x t.k = x + a end r = t",
      "local t = {} local a = 2 local x = 1 for i = 1, 3 do t = a * i + x t.k = x + a * 3 end r = t",
      "local t = {} local a = 2 local k = 'k' for i = 1, 3 do t = a * i + 1 t[k] = a * 2 + i end r = t",
  };
  for (const char* src : programs) same_under_budgets(src, {8, 9, 13, 20, 31, 1000000});
  // Failures report what the plain code reports.
  const char* failing[] = {
      "local t = {1}\nlocal s = 0\nfor i = 1, 3 do\ns = s + t[i] * 2 + i % 3\nend",
      "local t = 5\nlocal s = 1\ns = s + t[1] * 2 + 3",
      "local t = {1, 'x'}\nlocal s = 0\nfor i = 1, 2 do\ns = (s + t[i] * 3) % 7 - i\nend",
      "local t = {x = 1}\nfor i = 1, 3 do\nt.x = t.x * 2 + i\nif i == 2 then t = 'text' end\nend",
      "local p = {y = 1}\nfor i = 1, 4 do\nif p.y * 2 < i then p = nil end\nend",
  };
  for (const char* src : failing) same_error_under_budgets(src);
}

// Field and array access against results and step counts recorded before their
// fast paths: values, the order pairs gives, keys 2 and 2.0 kept apart.
TEST(ZolLuaVM, TableAccessKeepsResultsOrderAndSteps) {
  struct Case {
    const char* src;
    const char* result;
    int64_t steps;
  };
  const Case cases[] = {
      {"local a = {x = 1, y = 2} local b = {y = 3, x = 4} local s = '' for i = 1, 4 do local p = a "
       "if i % 2 == 0 then p = b end p.x = p.x + 1 p.y = p.y * 2 p.n = i s = s .. p.x .. p.y end "
       "for k, v in pairs(a) do s = s .. k .. v end for k, v in pairs(b) do s = s .. k .. v end r = s",
       "245638612x3y8n3y12x6n4", 348},
      {"local t = {} for i = 1, 5 do t[i] = i * 2 end t[2.0] = 'r' t[7] = 7 t.k = 'k' t[6] = 6 t[3] = nil "
       "local s = '' for k, v in pairs(t) do s = s .. k .. '=' .. tostring(v) .. ';' end r = s .. #t .. tostring(t[2])",
       "1=2;2=r;3=6;4=8;5=10;7=7;k=k;6=6;3=nil;9nil", 321},
      {"local t = {} for i = 1, 4 do t[i + 0.5] = i t[-i] = i t[i] = -i end local s = 0 "
       "for i = 1, 4 do s = s + t[i] * t[-i] + t[i + 0.5] end local o = '' "
       "for k, v in pairs(t) do o = o .. k .. ',' end r = s .. o",
       "-201.5,-1,1,2.5,-2,2,3.5,-3,3,4.5,-4,4,", 427},
      {"local ps = {} for i = 1, 3 do ps[i] = {x = i, vy = i % 3} end for n = 1, 2 do for i = 1, #ps do "
       "local p = ps[i] p.vy = p.vy - 0.5 p.x = p.x + p.vy * 2 if p.x < 0 then p.x = -p.x end end end "
       "local s = '' for i = 1, #ps do s = s .. ps[i].x .. ';' end r = s",
       "2;7;0;", 456},
      // A number stored where the plain code left a text; fields added after the
      // stores found their places, past the size a record is scanned at.
      {"local p = {x = 1, y = 2} local s = '' for i = 1, 9 do p.x = p.y * i + 1 s = s .. p.x .. ',' "
       "p.x = 'a' .. i p['f' .. i] = i p.y = p.y + p.f1 end local o = '' for k, v in pairs(p) do o = o .. k .. v end "
       "r = s .. o",
       "3,7,13,21,31,43,57,73,91,xa9y11f11f22f33f44f55f66f77f88f99", 643},
      // Two tables built alike whose fields part ways: one loses its store's field
      // to nil, the other gains fields ahead of it in a new table of the same shape.
      {"local a = {x = 1, y = 2, z = 3} local b = {x = 4, y = 5, z = 6} local s = '' for i = 1, 6 do "
       "local p = a if i % 2 == 0 then p = b end p.z = p.x + p.y * 2 s = s .. p.z .. ';' "
       "if i == 3 then a.z = nil a.w = 0 b = {w = 1, v = 2, x = 7, y = 8, z = 9} end end "
       "for k, v in pairs(a) do s = s .. k .. tostring(v) end for k, v in pairs(b) do s = s .. k .. v end r = s",
       "5;14;5;23;5;23;x1y2z5w0w1v2x7y8z23", 493},
      // Fields that take a comparison's result, a real and a value through a call.
      {"local t = {a = 1, lt = 0} local s = '' for i = 1, 4 do t.lt = t.a * 3 < i + 5 t.a = t.a + 1 "
       "t.m = math.max(t.a, 3) t.n = -t.a s = s .. tostring(t.lt) .. t.a .. t.m .. t.n end r = s",
       "true23-2true33-3false44-4false55-5", 297},
      // Whole constants stay integers (0 and 0.0 are different keys), stored over a
      // text at the field's remembered place and into the array part.
      {"local p = {x = 1, n = 1} local k = {[0] = 'i'} local t = {} local s = '' for i = 1, 5 do "
       "p.n = 0 p.x = p.n + i t[i] = 0 s = s .. p.x .. tostring(k[p.n]) .. tostring(k[t[i]]) p.n = 'z' .. i end "
       "r = s .. #t .. p.n",
       "1ii2ii3ii4ii5ii5z5", 310},
  };
  for (const Case& c : cases) {
    for (int64_t budget : {int64_t(8), int64_t(1000000)}) {
      Machine m(c.src);
      m.vm.steps_per_tick = budget;
      const char* end = "running";
      for (int t = 0; t < 90 && std::string(end) == "running"; ++t) end = m.tick(t / 60.0);
      ASSERT_STREQ(end, "done") << c.src << ": " << m.vm.error().toStdString();
      EXPECT_EQ(m.text("r"), c.result) << c.src << " budget " << budget;
      EXPECT_EQ(m.vm.total_steps(), c.steps) << c.src << " budget " << budget;
    }
  }
}

// Cut after the same number of steps, a deep recursion stands at the same call
// depth whether plain or fused code ran; the depth limit holds on the direct call path.
TEST(ZolLuaVM, RecursionThroughLocalsCountsStepsAndDepthExactly) {
  const char* fib = "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end r = fib(12)";
  for (int64_t steps : {int64_t(64), int64_t(400), int64_t(712)}) {
    Machine plain(fib), fused(fib);
    plain.vm.steps_per_tick = 8;
    for (int64_t t = 0; t < steps / 8; ++t) ASSERT_STREQ(plain.tick(t / 60.0), "running");
    fused.vm.steps_per_tick = steps;
    ASSERT_STREQ(fused.tick(0), "running");
    EXPECT_EQ(plain.vm.total_steps(), steps);
    EXPECT_EQ(fused.vm.total_steps(), steps);
    EXPECT_EQ(fused.vm.frame_count(), plain.vm.frame_count()) << steps;
    EXPECT_EQ(fused.vm.stack_size(), plain.vm.stack_size()) << steps;
  }
  // One argument, and two locals passed as they are.
  const char* downs[] = {
      "local function down(n) if n == 0 then return 0 end return 1 + down(n - 1) end\nlocal d = DEPTH\nr = down(d)",
      "local function down(n, z) if n == z then return 0 end local m = n - 1 return 1 + down(m, z) end\n"
      "local d = DEPTH local z = 0\nr = down(d, z)",
  };
  for (const char* down : downs) {
    for (auto [depth, ok] : {std::pair{2046, true}, std::pair{2047, false}}) {
      Machine m(QString::fromLatin1(down).replace("DEPTH", QString::number(depth)).toStdString());
      m.vm.steps_per_tick = INT64_MAX / 2;
      m.vm.max_total_steps = INT64_MAX;
      EXPECT_STREQ(m.tick(0), ok ? "done" : "error");
      if (ok) EXPECT_EQ(m.text("r"), std::to_string(depth));
      else EXPECT_EQ(m.vm.error(), "script 'm' line 1: stack overflow (recursion too deep)");
    }
  }
}

// A call that returns at once may still make room for its frame first, which can
// move the slot array: the caller's locals must be read and stored in the new one.
TEST(ZolLuaVM, FusedCallsKeepTheCallersLocalsWhenTheSlotArrayMoves) {
  const struct {
    const char* src;
    const char* r;
  } cases[] = {
      {"local function add(a, b) return a + b end\n"
       "local function other() local z = 1 return z end\n"
       "local function probe() local r = add(1, 2) other() return r end\n"
       "local function deep(n) if n == 0 then return probe() end return deep(n - 1) end\n"
       "local bad = 0 for n = 1, 1100 do if deep(n) ~= 3 then bad = bad + 1 end end r = bad",
       "0"},
      // A call that enters a frame may move the frame array: the caller's frame is not
      // read after that (the sanitized build sees such a read).
      {"local function one() local z = 1 return z end\n"
       "local function probe() local q = one() return q end\n"
       "local function deep(n) if n <= 0 then return probe() end return deep(n - 1) end\n"
       "local s = 0 for n = 240, 270 do s = s + deep(n) end r = s",
       "31"},
  };
  for (const auto& c : cases) {
    Machine m(c.src);
    m.vm.steps_per_tick = INT64_MAX / 2;
    m.vm.max_total_steps = INT64_MAX;
    ASSERT_STREQ(m.tick(0), "done") << m.vm.error().toStdString();
    EXPECT_EQ(m.text("r"), c.r) << c.src;
  }
}

// A wait inside a called function holds the caller too; the call goes on where it waited.
TEST(ZolLuaVM, WaitInsideACalledFunctionResumesThere) {
  const char* src = "local function pause(a, b) wait(a) return a + b end local d = 0.05 local one = 1\n"
                    "r = pause(d, one) .. pause(0, 2)";
  for (int64_t budget : {int64_t(8), int64_t(1000000)}) {
    Machine m(src);
    m.vm.steps_per_tick = budget;
    double now = 0;
    while (std::string(m.tick(now)) == "running") now += 0.001;
    EXPECT_EQ(m.vm.frame_count(), 2u) << budget;
    EXPECT_LT(now, 0.05) << budget;
    const char* end = "waiting";
    while (std::string(end) != "done" && std::string(end) != "error" && now < 1) end = m.tick(now += 0.01);
    ASSERT_STREQ(end, "done") << budget << ": " << m.vm.error().toStdString();
    EXPECT_GE(now, 0.05) << budget;
    EXPECT_EQ(m.text("r"), "1.052") << budget;
  }
}

}  // namespace
