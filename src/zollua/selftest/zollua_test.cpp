/*
 * Runs small scripts in fresh runtimes and compares the globals, records and nodes they leave
 * behind with expected values. run() clears the counters, calls the groups in order and turns the
 * failure count into a result. A group gets a Case from run_case(), which also plays frames, or
 * from start_case() when it has to act between frames; the Case owns the runtime, so its globals
 * stay readable afterwards. Results are converted to Value, which gives script values, record
 * entries and engine vectors one form for expect() and expect_near(). A failed check is printed
 * and counted, and the group carries on.
 */
#include "zollua/selftest/zollua_test.h"

#include "engine/core/clock.h"
#include "engine/core/resources.h"
#include "engine/geometry/primitives.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/standard_material.h"
#include "zollua/objects/instance_base.h"
#include "zollua/objects/zollua_api.h"
#include "zollua/selftest/hierarchy_mock.h"
#include "zollua/selftest/local_field_mock.h"
#include "zollua/selftest/mock_block.h"
#include "zollua/zol_ops.h"
#include "zollua/zol_table.h"

#include <QVariantMap>
#include <cmath>
#include <numbers>

namespace {

// Seconds per simulated frame. A wait of 0.05 s therefore needs four frames (0.064 s), as three
// reach only 0.048 s.
constexpr double FRAME = 0.016;

// Uses the script value printer, so numbers in failure lines look as they would in script output.
QString number_text(double x) { return ZolLuaAPI::value_to_string(ZolValue::real(x)); }

// The float channels are widened without rounding and later compared exactly, so an expected value
// must be exact in float or be computed in float as well.
ZolLuaTest::Value color_value(const engine::Color& c) { return {double(c.r), double(c.g), double(c.b)}; }
ZolLuaTest::Value rgba_value(const engine::Color& c) { return {double(c.r), double(c.g), double(c.b), double(c.a)}; }
ZolLuaTest::Value vec_value(const engine::vec3& v) { return {double(v.x), double(v.y), double(v.z)}; }

// Describes the script and the block it sits in; a nil parent_block stands for a script without a
// parent.
ScriptGlobals with_script(const QString& name, const QString& parent_id, const ZolValue& parent_block) {
  ScriptGlobals g;
  ScriptInfo info;
  info.name = name;
  info.parent_id = parent_id;
  info.parent_block = parent_block;
  g.script = info;
  return g;
}

// Supplies one extra global, for instance an appearance object bound to a mock in place of an
// unbound one.
ScriptGlobals with_value(const char* name, const ZolValue& value) {
  ScriptGlobals g;
  g.values.emplace_back(QString::fromLatin1(name), value);
  return g;
}

// Gives null when surface 0 has no override or one of another kind; the kind test is what makes
// the static_cast valid. The result is a borrowed pointer, good only as long as the node keeps
// that material.
engine::StandardMaterial* standard_surface(engine::MeshNode* node) {
  engine::MaterialPtr m = node->surface_override_material(0);
  if (!m || m->kind() != engine::Material::Kind::Standard) return nullptr;
  return static_cast<engine::StandardMaterial*>(m.get());
}

}  // namespace

// --- values

ZolLuaTest::Value ZolLuaTest::Value::of(const ZolValue& z) {
  // Integers and reals both become double, so an expected 14 matches whichever number kind the
  // script produced. Kinds without a case of their own are compared by their text.
  switch (z.kind()) {
    case ZolKind::Nil: return {};
    case ZolKind::Bool: return Value(z.as_bool());
    case ZolKind::Int:
    case ZolKind::Real: return Value(z.number());
    case ZolKind::Text: return Value(z.to_qstring());
    default: return Value(ZolOps::qtext_of(z));
  }
}

// Record entries are reduced the same way, so an int 1 in a record equals a real 1.0 written by a
// script. Types not listed are compared as text.
ZolLuaTest::Value ZolLuaTest::Value::of(const QVariant& q) {
  if (!q.isValid() || q.isNull()) return {};
  switch (q.typeId()) {
    case QMetaType::Bool: return Value(q.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double: return Value(q.toDouble());
    default: return Value(q.toString());
  }
}

// Variants are equal only when they hold the same alternative: the number 1 equals neither the
// text "1" nor true, while nil equals nil.
bool ZolLuaTest::Value::operator==(const Value& o) const { return v == o.v; }

QString ZolLuaTest::Value::text() const {
  if (std::holds_alternative<std::monostate>(v)) return QStringLiteral("nil");
  if (const bool* b = std::get_if<bool>(&v)) return *b ? QStringLiteral("true") : QStringLiteral("false");
  if (const double* d = std::get_if<double>(&v)) return number_text(*d);
  // A failure stays on one line.
  if (const QString* s = std::get_if<QString>(&v)) return QString(*s).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  QStringList parts;
  // The other alternatives have returned by now, so the vector is what is left.
  for (double c : std::get<std::vector<double>>(v)) parts << number_text(c);
  return QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// --- cases

ZolValue ZolLuaTest::Case::global(const char* name) const {
  // Without a VM each global reads as nil. A check that expects a value then fails instead of
  // crashing, but one that expects nil would pass, so such checks need others beside them that
  // prove the script ran.
  ZolLuaVM* m = vm();
  return m ? m->global(name) : ZolValue();
}

// Once a VM exists its own error counts, which covers failures in later frames; before that there
// is only the start's error.
QString ZolLuaTest::Case::error() const {
  if (ZolLuaVM* m = vm()) return m->error();
  return start.error;
}

QString ZolLuaTest::Case::result_text() const {
  if (start.ok) return QStringLiteral("ok");
  return QStringLiteral("error=%1 line=%2").arg(start.error).arg(start.line);
}

ZolLuaTest::ZolLuaTest(Writer out) : _out(std::move(out)) {}

// Starts the script without playing a frame, so the caller can attach handlers or change the host
// first. The runtime sits behind a unique_ptr, so returning the Case does not move the runtime
// itself.
ZolLuaTest::Case ZolLuaTest::start_case(const QString& id, const QString& source, const ScriptGlobals& globals) {
  Case c;
  c.runtime = std::make_unique<ZolLuaRuntime>();
  c.start = c.runtime->run_script(id, source, globals);
  return c;
}

ZolLuaTest::Case ZolLuaTest::run_case(const QString& source, const ScriptGlobals& globals, int frames) {
  Case c = start_case(QStringLiteral("test"), source, globals);
  // A script that did not start is returned without frames; the caller can still ask compiled() or
  // error().
  if (!c.compiled()) return c;
  for (int i = 0; i < frames; ++i) c.runtime->process_frame(FRAME);
  return c;
}

// Guards groups that go on to use the runtime or its VM. A failure counts once and the callers
// return from the whole group, so its remaining checks are neither passed nor failed; success adds
// nothing to the passed count.
bool ZolLuaTest::started(const Case& c, const char* tag) {
  if (c.compiled()) return true;
  ++_failed;
  _out(QStringLiteral("FAIL [%1] compile: %2").arg(QString::fromLatin1(tag), c.result_text()));
  return false;
}

void ZolLuaTest::expect(const QString& name, const Value& actual, const Value& expected) {
  if (actual == expected) {
    ++_passed;
    return;
  }
  ++_failed;
  _out(QStringLiteral("FAIL [%1]: expected %2 got %3").arg(name, expected.text(), actual.text()));
}

// Accepts an absolute difference of up to 0.01 and fails for anything that is not a number. It
// serves angles and material values that pass through float or through a degree to radian
// conversion, where exact equality would be too strict.
void ZolLuaTest::expect_near(const QString& name, const Value& actual, double expected) {
  const double* d = std::get_if<double>(&actual.v);
  if (d && std::fabs(*d - expected) <= 0.01) {
    ++_passed;
    return;
  }
  ++_failed;
  _out(QStringLiteral("FAIL [%1]: expected ~%2 got %3").arg(name, number_text(expected), actual.text()));
}

int ZolLuaTest::run() {
  // Starting from zero lets the same object run the tests more than once.
  _passed = 0;
  _failed = 0;
  _out(QStringLiteral("=== ZolLua core tests ==="));
  group_arithmetic();
  group_concat();
  group_logic();
  group_if_chain();
  group_while();
  group_for();
  group_recursion();
  group_tables();
  group_methods();
  group_local_functions();
  group_closures();
  group_strings();
  group_iteration();
  group_wait();
  group_errors();
  group_loop_guard();
  group_objects();
  group_user_sample();
  group_keyword_fields();
  group_hierarchy();
  _out(QStringLiteral("=== Result: %1 passed, %2 failed ===").arg(_passed).arg(_failed));
  // Zero for success and 1 for any number of failures, the usual convention of a process exit
  // status.
  return _failed == 0 ? 0 : 1;
}

// --- the language

void ZolLuaTest::group_arithmetic() {
  // x needs * to bind before +, giving 2 + 12 = 14, and y needs the brackets to win, giving 9. z
  // shows that / on two whole numbers does not truncate: 10 / 4 is 2.5.
  Case c = run_case(QStringLiteral("x = 2 + 3 * 4\ny = (1 + 2) * 3\nz = 10 / 4\nw = 10 % 3\n"));
  expect("arith x", Value::of(c.global("x")), 14);
  expect("arith y", Value::of(c.global("y")), 9);
  expect("arith z", Value::of(c.global("z")), 2.5);
  expect("arith w", Value::of(c.global("w")), 1);
}

void ZolLuaTest::group_concat() {
  // The number must be joined as "5", with no decimal part.
  Case c = run_case(QStringLiteral("s = \"zol\" .. \"lua\"\nn = \"n=\" .. 5\n"));
  expect("concat s", Value::of(c.global("s")), "zollua");
  expect("concat n", Value::of(c.global("n")), "n=5");
}

void ZolLuaTest::group_logic() {
  // Comparisons bind tighter than "and", and "or" yields the operand itself: b becomes the text
  // "x", not true.
  Case c = run_case(QStringLiteral("a = 5 > 3 and 2 < 4\nb = false or \"x\"\nc = not nil\nd = 1 == 1 and 2 ~= 3\n"));
  expect("logic a", Value::of(c.global("a")), true);
  expect("logic b", Value::of(c.global("b")), "x");
  expect("logic c", Value::of(c.global("c")), true);
  expect("logic d", Value::of(c.global("d")), true);
}

void ZolLuaTest::group_if_chain() {
  Case c = run_case(QStringLiteral(
      "v = 2\n"
      "if v == 1 then\n  r = \"one\"\nelseif v == 2 then\n  r = \"two\"\nelse\n  r = \"many\"\nend\n"));
  expect("if chain", Value::of(c.global("r")), "two");
}

void ZolLuaTest::group_while() {
  Case c = run_case(QStringLiteral("sum = 0\ni = 1\nwhile i <= 10 do\n  sum = sum + i\n  i = i + 1\nend\n"));
  expect("while sum", Value::of(c.global("sum")), 55);
}

void ZolLuaTest::group_for() {
  // The limit is included: the second loop visits 0, 2, 4, 6, 8 and 10, which makes six rounds,
  // and the first adds 1 to 10 for 55.
  Case c = run_case(QStringLiteral(
      "total = 0\nfor i = 1, 10 do\n  total = total + i\nend\n"
      "evens = 0\nfor i = 0, 10, 2 do\n  evens = evens + 1\nend\n"));
  expect("for total", Value::of(c.global("total")), 55);
  expect("for evens", Value::of(c.global("evens")), 6);
}

void ZolLuaTest::group_recursion() {
  // Each call must keep its own n while the inner call runs, otherwise 5 * 4 * 3 * 2 * 1 would not
  // come to 120.
  Case c = run_case(QStringLiteral(
                        "function fact(n)\n  if n <= 1 then\n    return 1\n  end\n  return n * fact(n - 1)\nend\n"
                        "r = fact(5)\n"),
                    ScriptGlobals(), 10);
  expect("factorial", Value::of(c.global("r")), 120);
}

void ZolLuaTest::group_tables() {
  // Mixes a named field, a positional item and an explicit index in one constructor; "first" must
  // land at index 1 although it is written second.
  Case c = run_case(QStringLiteral(
      "t = {a = 1, \"first\", [5] = \"five\"}\nt.b = 2\n"
      "fa = t.a\nfp = t[1]\nfi = t[5]\nfb = t.b\nlen = #t\n"));
  expect("table field", Value::of(c.global("fa")), 1);
  expect("table pos", Value::of(c.global("fp")), "first");
  expect("table idx", Value::of(c.global("fi")), "five");
  expect("table set", Value::of(c.global("fb")), 2);
  // The length expected here counts all entries, whatever their key: a, 1, 5 and b make 4. Code
  // that treats # as the last index of a list must not rely on that for mixed tables.
  expect("table len", Value::of(c.global("len")), 4);
}

void ZolLuaTest::group_methods() {
  // The colon call passes obj as self, so 5 arrives as n and the result is 10 + 5.
  Case c = run_case(QStringLiteral(
      "obj = {v = 10, get = function(self, n)\n  return self.v + n\nend}\nr = obj:get(5)\n"));
  expect("method", Value::of(c.global("r")), 15);
}

void ZolLuaTest::group_local_functions() {
  // fib refers to itself, so a local function's name has to be visible inside its own body;
  // fib(10) is 55.
  Case c = run_case(QStringLiteral(
      "local function double(x)\n  return x * 2\nend\nd = double(21)\n"
      "local function fib(n)\n  if n < 2 then\n    return n\n  end\n  return fib(n - 1) + fib(n - 2)\nend\n"
      "f = fib(10)\n"));
  expect("local function", Value::of(c.global("d")), 42);
  expect("local function recursion", Value::of(c.global("f")), 55);
}

void ZolLuaTest::group_closures() {
  // Captured variables are shared, not copied. add() takes counter from 0 to 2 and then 5; label()
  // runs after prefix became "y" and so sees "y" and 5. In f(1), base comes from two levels out
  // and offset from one: 10 + 5 + 1 = 16.
  Case c = run_case(QStringLiteral(
      "local counter = 0\n"
      "local function add(step)\n  counter = counter + step\n  return counter\nend\n"
      "r1 = add(2)\nr2 = add(3)\n"
      "local prefix = \"x\"\n"
      "local function label()\n  return prefix .. counter\nend\n"
      "prefix = \"y\"\nr3 = label()\n"
      "local base = 10\n"
      "function make(offset)\n  return function(n)\n    return base + offset + n\n  end\nend\n"
      "local f = make(5)\nr4 = f(1)\n"));
  expect("closure upvalue read", Value::of(c.global("r1")), 2);
  expect("closure upvalue write", Value::of(c.global("r2")), 5);
  expect("closure shared upvalue", Value::of(c.global("r3")), "y5");
  expect("closure two levels", Value::of(c.global("r4")), 16);
}

void ZolLuaTest::group_strings() {
  // Positions count from 1 and both ends are included, so sub(1, 3) of "zollua" is "zol".
  Case c = run_case(QStringLiteral(
      "hit = string.find(\"DoorLeftOpen\", \"Open\")\nmiss = string.find(\"DoorLeft\", \"Open\")\n"
      "up = string.upper(\"abc\")\nlow = string.lower(\"ABC\")\nsub = string.sub(\"zollua\", 1, 3)\n"
      "len = string.len(\"zollua\")\nrep = string.rep(\"ab\", 2)\nfmt = string.format(\"%s=%d\", \"x\", 7)\n"));
  // Checks just that something was found; the position itself is not pinned down.
  expect("string.find hit", Value(!c.global("hit").is_nil()), true);
  expect("string.find miss", Value::of(c.global("miss")), Value());
  expect("string.upper", Value::of(c.global("up")), "ABC");
  expect("string.lower", Value::of(c.global("low")), "abc");
  expect("string.sub", Value::of(c.global("sub")), "zol");
  expect("string.len", Value::of(c.global("len")), 6);
  expect("string.rep", Value::of(c.global("rep")), "abab");
  expect("string.format", Value::of(c.global("fmt")), "x=7");
}

void ZolLuaTest::group_iteration() {
  // The pairs checks use a count and a sum, which do not depend on the order in which the keys are
  // visited.
  Case c = run_case(QStringLiteral(
      "cnt = 0\ntotal = 0\nfor k, v in pairs({a = 1, b = 2, c = 3}) do\n  cnt = cnt + 1\n  total = total + v\nend\n"
      "isum = 0\nfor i, v in ipairs({10, 20, 30}) do\n  isum = isum + v\nend\n"));
  // Prints the cause of a run-time error without counting it; the checks below do the counting.
  if (c.vm() && !c.vm()->error().isEmpty()) _out(QStringLiteral("PAIRS SCRIPT ERROR: ") + c.vm()->error());
  expect("pairs cnt", Value::of(c.global("cnt")), 3);
  expect("pairs total", Value::of(c.global("total")), 6);
  expect("ipairs sum", Value::of(c.global("isum")), 60);
}

// --- waits, errors, the loop guard

void ZolLuaTest::group_wait() {
  // After one frame 0.016 s have been played, less than the 0.05 s wait, so phase must still be
  // "a". Seven more bring the total to 0.128 s, well past it.
  Case w = start_case(QStringLiteral("wait_test"), QStringLiteral("phase = \"a\"\nwait(0.05)\nphase = \"b\"\n"));
  if (!started(w, "wait")) return;
  w.runtime->process_frame(FRAME);
  expect("wait early", Value::of(w.global("phase")), "a");
  for (int i = 0; i < 7; ++i) w.runtime->process_frame(FRAME);
  expect("wait after", Value::of(w.global("phase")), "b");

  // Without an argument the wait has to be over within two frames.
  Case w0 = start_case(QStringLiteral("wait0_test"), QStringLiteral("step = \"before\"\nwait()\nstep = \"after\"\n"));
  if (!started(w0, "wait0")) return;
  for (int i = 0; i < 2; ++i) w0.runtime->process_frame(FRAME);
  expect("wait no args", Value::of(w0.global("step")), "after");
}

void ZolLuaTest::group_errors() {
  // Malformed sources must be refused at the start; a case that compiles is the failure here.
  expect("parse error", Value(!run_case(QStringLiteral("x = (\n")).compiled()), true);
  {
    Case c = run_case(QStringLiteral("x = 5\nx()\n"));
    // Two outcomes pass: the start reports failure, or it succeeds and the x assigned before the
    // bad call is still set.
    expect("call error", Value(!c.compiled() || !c.global("x").is_nil()), true);
  }
  expect("unclosed paren", Value(!run_case(QStringLiteral("f(1, 2\n")).compiled()), true);
  expect("unclosed brace", Value(!run_case(QStringLiteral("t = {a = 1\n")).compiled()), true);
  expect("unclosed bracket", Value(!run_case(QStringLiteral("t = {}\nv = t[1\n")).compiled()), true);
}

void ZolLuaTest::group_loop_guard() {
  Case c = start_case(QStringLiteral("loop_test"), QStringLiteral("while true do\nend\n"));
  if (!started(c, "loop")) return;
  bool tripped = false;
  // Ticks the VM directly, with the clock in seconds, because the tick's own result is what is
  // checked. The endless loop has to end in Error within 130 ticks; without the bound a guard that
  // never trips would hang the tests.
  for (int i = 0; i < 130 && !tripped; ++i) {
    tripped = c.vm()->tick(double(engine::Clock::msec()) / 1000.0) == ZolLuaVM::TickResult::Error;
  }
  expect("infinite loop guard", Value(tripped), true);
}

// --- the script objects

void ZolLuaTest::group_objects() {
  // 17a: output and tonumber.
  {
    // Declared before the case, so the list outlives the runtime whose handler refers to it.
    QStringList lines;
    Case c = start_case(QStringLiteral("out_test"), QStringLiteral("output.print(\"hi\")\noutput.print(42)\n"));
    // Attached after the start, so both lines have to be delivered during the two frames played
    // below.
    c.runtime->on_log = [&lines](const QString& line) { lines << line; };
    if (!started(c, "api out")) return;
    for (int i = 0; i < 2; ++i) c.runtime->process_frame(FRAME);
    // A line that never arrived is compared as nil, which fails the check instead of indexing past
    // the end.
    expect("api log1", lines.size() > 0 ? Value(lines[0]) : Value(), "hi");
    expect("api log2", lines.size() > 1 ? Value(lines[1]) : Value(), "42");
  }
  // pull() is expected to join the lines with a newline between them and none at the end.
  expect("api pull",
         Value::of(run_case(QStringLiteral("output.print(\"a\")\noutput.print(\"b\")\np = output.pull()\n")).global("p")),
         "a\nb");
  expect("api clear",
         Value::of(run_case(QStringLiteral("output.print(\"x\")\noutput.clear()\noutput.print(\"y\")\np = output.pull()\n"))
                       .global("p")),
         "y");
  {
    Case c = run_case(QStringLiteral("a = tonumber(\"123\")\nb = tonumber(\"abc\")\nc = tonumber(\"3.5\")\n"));
    expect("tonumber int", Value::of(c.global("a")), 123);
    expect("tonumber garbage -> nil", Value::of(c.global("b")), Value());
    expect("tonumber float", Value::of(c.global("c")), 3.5);
  }

  // 17b: the appearance object, over a mock block and without a target.
  {
    // The test keeps its own reference to the mock, so it can read what the script's appearance
    // object passed on to it.
    ZolRef<MockBlock> mock(new MockBlock());
    Case c = run_case(QStringLiteral("apperance.col(\"red\")\napperance.transperency = 0.5\nt = apperance.transperency\n"),
                      with_value("apperance", ZolLuaAPI::create_appearance(mock.value())));
    expect("api col", color_value(mock->color), {1.0, 0.0, 0.0});
    expect("api alpha", Value(mock->alpha), 0.5);
    expect("api get transp", Value::of(c.global("t")), 0.5);
  }
  // No appearance object is supplied, so the script meets the runtime's own one, which has no
  // target. Setting a colour or transparency there must do nothing and raise no error.
  expect("api no target",
         Value(run_case(QStringLiteral("apperance.col(\"blue\")\napperance.transperency = 0.25\n")).error()), "");
  {
    const QString source = QStringLiteral("if apperance.col(\"#4fc08d\") then\n  r = \"yes\"\nelse\n  r = \"no\"\nend\n");
    ZolRef<MockBlock> mock(new MockBlock());
    Case c = run_case(source, with_value("apperance", ZolLuaAPI::create_appearance(mock.value())));
    expect("api col bool with block", Value::of(c.global("r")), "yes");
    // 4f, c0 and 8d are 79, 192 and 141. The divisions are done in float, like the colour's
    // channels, so that the widened values can match exactly.
    expect("api col bool color applied", color_value(mock->color), {79.0f / 255.0f, 192.0f / 255.0f, 141.0f / 255.0f});
    // The return value tells a script whether a block took the colour: the same source answers
    // "no" without a target.
    expect("api col bool no block", Value::of(run_case(source).global("r")), "no");
  }

  // 17c: a block object over a record alone.
  {
    // The record is shared with the block object, so the test sees script writes through its own
    // pointer. Its keys are lower case while scripts ask for Name, and rotations are stored in
    // radians although scripts use degrees.
    auto a = std::make_shared<QVariantMap>(QVariantMap{
        {"name", "Cube"}, {"color", "#FFFFFF"}, {"transparency", 0}, {"x", 1},      {"y", 2},
        {"z", 3},         {"size_x", 1},        {"size_y", 2},       {"size_z", 3}, {"rot_x", 0},
        {"rot_y", 0},     {"rot_z", 0},         {"material", "Plastic"}});
    // Covers both call forms: p.setpos(...) passes three arguments, p:setpos(...) passes the
    // object before them, and the extra one must be dropped. Values are copied into globals
    // between the calls, since later calls overwrite the record.
    Case c = run_case(QStringLiteral(
                          "sname = script.Name\n"
                          "has_parent = script.parent ~= nil\n"
                          "local p = script.parent\n"
                          "pname = p.Name\n"
                          "p:col(\"#ff0000\")\n"
                          "tr = p.transperency\n"
                          "p.transperency = 0.4\n"
                          "local v = p.pos\npx = v.x\npy = v.y\npz = v.z\n"
                          "dot_ok = p.setpos(10, 20, 30)\n"
                          "v = p.pos\ndx = v.x\ndy = v.y\ndz = v.z\n"
                          "colon_ok = p:setpos(1, 2, 3)\n"
                          "v = p.pos\ncx = v.x\ncy = v.y\ncz = v.z\n"
                          "v = p.size\nsx = v.x\nsy = v.y\nsz = v.z\n"
                          "size_ok = p.setsize(4, 5, 6)\n"
                          "v = p.size\nnx = v.x\nny = v.y\nnz = v.z\n"
                          "v = p.rot\nrx = v.x\nry = v.y\nrz = v.z\n"
                          "rot_ok = p.setrot(90, 180, 270)\n"
                          "v = p.rot\nqx = v.x\nqy = v.y\nqz = v.z\n"
                          "mat = p.material\n"
                          "p.material = \"Concrete\"\n"
                          "mat_after = p.material\n"),
                      with_script("Tester", "b1", ZolLuaAPI::create_block_target(nullptr, a)));
    auto g = [&c](const char* name) { return Value::of(c.global(name)); };
    auto rec = [&a](const char* key) { return Value::of(a->value(QString::fromLatin1(key))); };
    expect("script name", g("sname"), "Tester");
    expect("script has parent", g("has_parent"), true);
    expect("script parent name (lowercase meta)", g("pname"), "Cube");
    expect("script parent color", rec("color"), "#ff0000");
    expect("script parent transp read", g("tr"), 0);
    expect("script parent transp set", rec("transparency"), 0.4);
    expect("script pos read x", g("px"), 1);
    expect("script pos read y", g("py"), 2);
    expect("script pos read z", g("pz"), 3);
    expect("setpos dot returns true", g("dot_ok"), true);
    expect("setpos dot x", g("dx"), 10);
    expect("setpos dot y", g("dy"), 20);
    expect("setpos dot z", g("dz"), 30);
    // The record is read after the whole script, so x is 1 from the colon call and no longer 10
    // from the dot call.
    expect("setpos meta x after colon", rec("x"), 1);
    expect("setpos colon returns true", g("colon_ok"), true);
    expect("setpos colon x", g("cx"), 1);
    expect("setpos colon y", g("cy"), 2);
    expect("setpos colon z", g("cz"), 3);
    expect("setpos meta z", rec("z"), 3);
    expect("script size read x", g("sx"), 1);
    expect("script size read y", g("sy"), 2);
    expect("script size read z", g("sz"), 3);
    expect("setsize dot returns true", g("size_ok"), true);
    expect("setsize dot x", g("nx"), 4);
    expect("setsize dot y", g("ny"), 5);
    expect("setsize dot z", g("nz"), 6);
    expect("setsize meta y", rec("size_y"), 5);
    expect("script rot read x", g("rx"), 0);
    expect("script rot read y", g("ry"), 0);
    expect("script rot read z", g("rz"), 0);
    expect("setrot dot returns true", g("rot_ok"), true);
    // The angles come back by way of radians, hence the tolerance; the 180 degrees set for y are
    // kept in the record as pi.
    expect_near("setrot dot x", g("qx"), 90);
    expect_near("setrot dot y", g("qy"), 180);
    expect_near("setrot dot z", g("qz"), 270);
    expect_near("setrot meta y (rad)", rec("rot_y"), std::numbers::pi);
    expect("script material read", g("mat"), "Plastic");
    expect("script material set", rec("material"), "Concrete");
    expect("script material read after", g("mat_after"), "Concrete");

    // A block object used as a condition must count as true, as it does in scripts that test for a
    // parent.
    Case t = run_case(QStringLiteral("if script.parent then\n  r = \"yes\"\nelse\n  r = \"no\"\nend\n"),
                      with_script("Tester", "b1", ZolLuaAPI::create_block_target(nullptr, a)));
    expect("script parent truthy", Value::of(t.global("r")), "yes");
  }

  // 17d to 17f: a block object over a record and a free-standing block node.
  auto b = std::make_shared<QVariantMap>(QVariantMap{
      {"name", "RealCube"}, {"color", "#FFFFFF"}, {"transparency", 0}, {"x", 5},      {"y", 6},
      {"z", 7},             {"size_x", 1},        {"size_y", 1},       {"size_z", 1}, {"rot_x", 0},
      {"rot_y", 0},         {"rot_z", 0}});
  // Starts with the same position and scale as the record. It is declared before the target, which
  // is built on its raw pointer, and so is destroyed after it.
  std::unique_ptr<engine::MeshNode> node = std::make_unique<engine::MeshNode>();
  node->set_mesh(engine::Primitives::box());
  node->set_position(engine::vec3(5.0f, 6.0f, 7.0f));
  node->set_scale(engine::vec3(1.0f));
  // The scripts below all work on this one target, so their order matters: the Bricks checks rely
  // on the transparency that the first script leaves behind.
  const ZolValue target = ZolLuaAPI::create_block_target(node.get(), b);
  auto rec = [&b](const char* key) { return Value::of(b->value(QString::fromLatin1(key))); };
  // Reads the node's own metadata, which has to stay in step with the record.
  auto meta = [&node](const char* key) { return Value::of(node->get_meta(QString::fromLatin1(key))); };
  {
    Case c = run_case(QStringLiteral(
                          "local p = script.parent\n"
                          "p:col(\"#00ff00\")\n"
                          "p.transperency = 0.25\n"
                          "tr = p.transperency\n"
                          "px = p.pos.x\n"
                          "p.setpos(11, 22, 33)\n"
                          "pz = p.pos.z\n"
                          "p.setsize(2, 3, 4)\n"
                          "sy = p.size.y\n"
                          "p.setrot(0, 90, 0)\n"
                          "ry = p.rot.y\n"
                          "p.material = \"Concrete\"\n"
                          "m1 = p.material\n"
                          "p.material = \"Nope\"\n"
                          "m2 = p.material\n"),
                      with_script("T", "b1", target));
    auto g = [&c](const char* name) { return Value::of(c.global(name)); };
    expect("real block color in meta", rec("color"), "#00ff00");
    expect("real block transp read", g("tr"), 0.25);
    // The node was given no material of its own above, so a surface here must have been created by
    // the script's changes.
    const engine::MaterialPtr surface = node->surface_override_material(0);
    expect("real block material created", Value(surface != nullptr), true);
    if (engine::StandardMaterial* m = standard_surface(node.get())) {
      // Green from #00ff00, and alpha is 1 minus the transparency: 1 - 0.25 = 0.75.
      expect("real block albedo", rgba_value(m->albedo_color()), {0.0, 1.0, 0.0, 0.75});
    }
    expect("real node pos read x", g("px"), 5);
    const engine::vec3 pos = node->position();
    expect("real node moved x", Value(double(pos.x)), 11);
    expect("real node moved y", Value(double(pos.y)), 22);
    expect("real node moved z", Value(double(pos.z)), 33);
    expect("real node pos read z after", g("pz"), 33);
    expect("real node meta z", rec("z"), 33);
    const engine::vec3 scale = node->scale();
    expect("real node scale x", Value(double(scale.x)), 2);
    expect("real node scale y", Value(double(scale.y)), 3);
    expect("real node scale z", Value(double(scale.z)), 4);
    expect("real node size read y", g("sy"), 3);
    expect("real node meta size y", rec("size_y"), 3);
    // The node holds radians, so setrot(0, 90, 0) appears as pi / 2 here, while the script reads
    // 90 back.
    expect_near("real node rot y (rad)", Value(double(node->rotation().y)), std::numbers::pi / 2);
    expect_near("real node rot read y", g("ry"), 90);
    expect_near("real node meta rot y (rad)", rec("rot_y"), std::numbers::pi / 2);
    expect("real node material set", meta("material"), "Concrete");
    expect("real node material read", g("m1"), "Concrete");
    // "Nope" is not a known material name, so the assignment is dropped without an error and
    // Concrete stays.
    expect("real node material invalid ignored", g("m2"), "Concrete");
    if (engine::StandardMaterial* m = standard_surface(node.get())) {
      expect_near("real node concrete roughness", Value(double(m->roughness())), 1.0);
      expect("real node concrete textured", Value(m->albedo_texture() != nullptr), true);
      expect("real node concrete triplanar", Value(m->uv1_triplanar()), true);
      expect("real node concrete world triplanar", Value(m->uv1_world_triplanar()), false);
      // The texture scale must equal the size given by setsize(2, 3, 4), not the original size of
      // 1.
      expect("real node concrete uv scale", vec_value(m->uv1_scale()), {2.0, 3.0, 4.0});
    }
  }
  {
    Case c = run_case(QStringLiteral("script.parent.material = \"Bricks\"\nm = script.parent.material\n"),
                      with_script("T", "b1", target));
    expect("script bricks set", Value::of(c.global("m")), "Bricks");
    expect("real node material now bricks", meta("material"), "Bricks");
    if (engine::StandardMaterial* m = standard_surface(node.get())) {
      // Counts a pass for reaching the standard material; the else branch at the end counts the
      // matching failure.
      expect("bricks standard material", Value(true), true);
      expect("bricks textured", Value(m->albedo_texture() != nullptr), true);
      expect("bricks triplanar", Value(m->uv1_triplanar()), true);
      expect("bricks world triplanar", Value(m->uv1_world_triplanar()), false);
      const engine::Color albedo = m->albedo_color();
      // Which colour is right depends on whether the texture file is there. With it the albedo is
      // white, without it the block's green remains. Alpha is 0.75 either way, from the 0.25
      // transparency set by the earlier script.
      if (engine::Resources::exists(QStringLiteral("textures/bricks_mortar.png"))) {
        expect_near("bricks baked albedo r", Value(double(albedo.r)), 1.0);
        expect_near("bricks baked albedo g", Value(double(albedo.g)), 1.0);
        expect_near("bricks baked albedo b", Value(double(albedo.b)), 1.0);
        expect_near("bricks baked alpha", Value(double(albedo.a)), 0.75);
      } else {
        expect_near("bricks fallback albedo g", Value(double(albedo.g)), 1.0);
        expect_near("bricks fallback alpha", Value(double(albedo.a)), 0.75);
      }
    } else {
      expect("bricks unexpected material type", Value(false), true);
    }
  }
  {
    // A parent can be assigned as a plain id. This target is not bound to a host, so the id is
    // stored in the record and on the node, and reading the field gives the same text back.
    Case c = run_case(QStringLiteral("script.parent.parent = \"M_1\"\ngp = script.parent.parent\n"),
                      with_script("T", "b1", target));
    expect("set parent meta", rec("parent_id"), "M_1");
    expect("set parent node meta", meta("parent_id"), "M_1");
    expect("get parent", Value::of(c.global("gp")), "M_1");
  }
  {
    // With a nil parent block the field must count as false, the counterpart of the truthy check
    // above.
    Case c = run_case(QStringLiteral("if script.parent then\n  r = \"yes\"\nelse\n  r = \"no\"\nend\n"),
                      with_script("T", QString(), ZolValue()));
    expect("script parent falsy", Value::of(c.global("r")), "no");
  }
}

// --- a user's sample, keyword field names, the instance tree

void ZolLuaTest::group_user_sample() {
  ZolRef<MockBlock> mock(new MockBlock());
  // 100 frames are 1.6 s. A wait of 0.5 s takes 32 frames (0.512 s), so the colour changes at
  // about frames 32, 64 and 96 and ends on blue. Another frame count or wait length may end on
  // red.
  Case c = run_case(QStringLiteral("while true do\n  apperance.col(\"red\")\n  wait(0.5)\n"
                                   "  apperance.col(\"blue\")\n  wait(0.5)\nend\n"),
                    with_value("apperance", ZolLuaAPI::create_appearance(mock.value())), 100);
  expect("user sample no error", Value(c.error()), "");
  expect("user sample color", color_value(mock->color), {0.0, 0.0, 1.0});
}

void ZolLuaTest::group_keyword_fields() {
  // "local" and "end" are reserved words, yet must be accepted as field names after a dot. One is
  // served by an object's property, the other by a table's key.
  ScriptGlobals g;
  g.values.emplace_back(QStringLiteral("players"), ZolValue::heap(new LocalFieldMock()));
  ZolValue obj = ZolValue::new_table();
  obj.table()->set("end", ZolValue::integer(5));
  g.values.emplace_back(QStringLiteral("mockobj"), obj);
  Case c = run_case(QStringLiteral("alive = players.local.alive\nlast = mockobj.end\n"), g);
  expect("keyword field local", Value::of(c.global("alive")), true);
  expect("keyword field end", Value::of(c.global("last")), 5);
}

void ZolLuaTest::group_hierarchy() {
  // Declared outside the blocks, so it outlives the runtimes that point to it. The child count
  // below relies on running before add_late() changes the table.
  HierarchyMock host;
  {
    ScriptGlobals g;
    g.host = &host;
    // Part sits inside Model, so finding it from the world needs the recursive flag. Engine is
    // recorded as a Block and still has to answer yes to IsA("Part").
    Case c = run_case(QStringLiteral(
                          "local engine = world:FindFirstChild(\"Engine\")\n"
                          "found = engine ~= nil\n"
                          "direct = world.Engine ~= nil\n"
                          "deep = world:FindFirstChild(\"Part\", true) ~= nil\n"
                          "missing = world:FindFirstChild(\"Nope\")\n"
                          "isa_block = engine:IsA(\"Block\")\n"
                          "isa_part = engine:IsA(\"Part\")\n"
                          "count = 0\n"
                          "for i, child in ipairs(world:GetChildren()) do\n  count = count + 1\nend\n"
                          "mover = engine.physicsmove\n"
                          "script_isa = script:IsA(\"Script\")\n"),
                      g);
    auto v = [&c](const char* name) { return Value::of(c.global(name)); };
    expect("hierarchy no error", Value(c.error()), "");
    expect("world find engine", v("found"), true);
    expect("world direct child", v("direct"), true);
    expect("world recursive find", v("deep"), true);
    expect("find missing nil", v("missing"), Value());
    expect("IsA Block", v("isa_block"), true);
    expect("IsA Part", v("isa_part"), true);
    // Direct children only: Engine and Model. Part and Light lie one level deeper.
    expect("ipairs GetChildren count", v("count"), 2);
    // Engine has a Light child but no component of this kind, so the field is nil rather than an
    // error.
    expect("missing component nil", v("mover"), Value());
    expect("Script IsA", v("script_isa"), true);
  }
  {
    // Follows the tree upwards from C++: "part" names "model" as its parent, which must come back
    // as an instance called "Model". A failed cast at any step leads to a failed check, not a null
    // access.
    const ZolValue part = ZolLuaAPI::create_instance_for_host(&host, QStringLiteral("part"));
    auto* base = part.kind() == ZolKind::Object ? dynamic_cast<InstanceBase*>(part.object()) : nullptr;
    const ZolValue parent = base ? base->zol_instance_parent() : ZolValue();
    auto* parent_base = parent.kind() == ZolKind::Object ? dynamic_cast<InstanceBase*>(parent.object()) : nullptr;
    expect("parent is instance", Value(parent_base != nullptr), true);
    expect("parent name", parent_base ? Value(parent_base->zol_instance_name()) : Value(), "Model");
  }
  {
    ScriptGlobals g;
    g.host = &host;
    // The child does not exist at the start, so the script stays suspended in WaitForChild and
    // late is still unset after one frame. Once the host gains the record, five frames (0.08 s)
    // must be enough to find it, far inside the 2 s limit.
    Case c = start_case(QStringLiteral("wait_child"),
                        QStringLiteral("late = world:WaitForChild(\"Late\", 2)\n"
                                       "found = late ~= nil\n"
                                       "if late then\n  name = late.Name\nelse\n  name = \"none\"\nend\n"),
                        g);
    if (!started(c, "WaitForChild")) return;
    c.runtime->process_frame(FRAME);
    expect("WaitForChild waiting", Value::of(c.global("late")), Value());
    host.add_late();
    for (int i = 0; i < 5; ++i) c.runtime->process_frame(FRAME);
    expect("WaitForChild found", Value::of(c.global("found")), true);
    expect("WaitForChild name", Value::of(c.global("name")), "Late");
  }
  {
    HierarchyMock fresh;
    ScriptGlobals g;
    g.host = &fresh;
    // Ten frames give 0.16 s against a limit of 0.05 s. Running out of time must hand nil to the
    // script and let it go on, without raising an error.
    Case c = start_case(QStringLiteral("wait_timeout"),
                        QStringLiteral("r = world:WaitForChild(\"Never\", 0.05)\ngone = r == nil\n"), g);
    if (!started(c, "WaitForChild timeout")) return;
    for (int i = 0; i < 10; ++i) c.runtime->process_frame(FRAME);
    expect("WaitForChild timeout nil", Value::of(c.global("gone")), true);
    expect("WaitForChild timeout no error", Value(c.error()), "");
  }
}
