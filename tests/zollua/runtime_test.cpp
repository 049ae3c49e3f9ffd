/*
 * Drives whole scripts through the runtime: start, frames, waits, events, errors, the log and the
 * library functions. Starting a script does not run it, so the tests step time by hand with
 * process_frame and then read the script's globals to see how far it got. Events are queued by
 * emit_event for scripts whose parent id and function name match, and they too run in a later
 * frame. The fixture collects log and error lines, and its fake output object feeds the same log.
 */
#include "script_harness.h"

using zolt::Script;

namespace {

struct Runtime {
  ZolLuaRuntime rt;
  QStringList logs, errors;
  // The fake output is installed before any script starts, since scripts get their output object
  // from it. Both callbacks hold this object's address, so the fixture must not be moved.
  Runtime() {
    zolt::install_fake_output();
    rt.on_log = [this](const QString& l) { logs << l; };
    rt.on_error = [this](const QString& e) { errors << e; };
  }
  // The parent id is the address that emit_event later uses. The returned entry belongs to the
  // runtime, so don't use it after stop_all.
  ScriptEntry* start(const char* id, const char* src, const char* parent = "") {
    ScriptGlobals g;
    g.script = ScriptInfo{QString::fromLatin1(id), QStringLiteral("s"), QString::fromLatin1(parent), {}};
    RunScriptResult r = rt.run_script(QString::fromLatin1(id), QString::fromLatin1(src), g);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    return r.entry;
  }
  std::string text(ScriptEntry* e, const char* name) { return ZolOps::text_of(e->vm->global(name)); }
};

TEST(ZolLuaRuntime, StartErrorsCarryTheirLine) {
  ZolLuaRuntime rt;
  struct Case {
    const char* src;
    const char* error;
    int line;
  } cases[] = {
    {"x = 1\ny = ~", "unexpected character '~'", 2},
    {"x = 1\n\nif x then", "expected 'end' but found '<null>'", 3},
    {"break", "break outside of loop", 0},
  };
  for (const Case& c : cases) {
    RunScriptResult r = rt.run_script("s", c.src);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.toStdString(), c.error);
    EXPECT_EQ(r.line, c.line);
  }
  EXPECT_TRUE(rt.entries().empty());
}

TEST(ZolLuaRuntime, ScriptsRunOnlyInFramesAndLogThroughOutput) {
  Runtime r;
  ScriptEntry* e = r.start("a", "output.print(\"hi\") output.print(42) output.print(2.5)");
  EXPECT_EQ(e->state, ScriptState::Active);
  // Nothing has been printed yet, although the script is already active.
  EXPECT_TRUE(r.logs.isEmpty());
  EXPECT_EQ(r.rt.active_count(), 1);
  r.rt.process_frame(0.016);
  EXPECT_EQ(e->state, ScriptState::Done);
  EXPECT_EQ(r.logs, (QStringList{"hi", "42", "2.5"}));
  // The log text ends each line with a newline, the last one included.
  EXPECT_EQ(r.rt.log_text(), "hi\n42\n2.5\n");
  EXPECT_EQ(r.rt.active_count(), 0);
}

TEST(ZolLuaRuntime, ErrorsAreLoggedAndReportedAndOthersGoOn) {
  Runtime r;
  ScriptEntry* bad = r.start("bad", "x = 1\ny = nil + 1");
  ScriptEntry* good = r.start("good", "wait(0.1) done = true");
  r.rt.process_frame(0.016);
  EXPECT_EQ(bad->state, ScriptState::Error);
  // The message names the script by its id and gives the line of the failing addition. The same
  // text goes to the log and to the error callback.
  const QString text = "script 'bad' line 2: attempt to perform arithmetic on a non-number value";
  EXPECT_EQ(r.errors, QStringList{text});
  EXPECT_EQ(r.logs, QStringList{text});
  EXPECT_EQ(good->state, ScriptState::Waiting);
  // The clock has already moved on by the frame's 0.016 s when the wait begins, so the script
  // wakes at 0.016 + 0.1.
  EXPECT_DOUBLE_EQ(good->wake, 0.116);
  // Ten more frames bring the clock to 0.176, past the wake time.
  for (int i = 0; i < 10; ++i) r.rt.process_frame(0.016);
  EXPECT_EQ(r.text(good, "done"), "true");
  // Both scripts have an empty parent and neither has a function of this name, so nothing is
  // counted.
  EXPECT_EQ(r.rt.emit_event("", "anything"), 0);
}

// The log spells out the order: c and the argument when OnClick starts, C when it resumes, t for
// OnTouch and M for the main chunk. A second click without an argument would add "cnil", so its
// absence shows that neither the repeated nor the dropped event ran.
TEST(ZolLuaRuntime, EventsQueueOncePerHandlerAndRunBeforeTheMainChunkResumes) {
  Runtime r;
  ScriptEntry* a = r.start("a",
                           "log = \"\"\n"
                           "function OnClick(who) log = log .. \"c\" .. tostring(who) wait(0.5) log = log .. \"C\" end\n"
                           "function OnTouch() log = log .. \"t\" end\n"
                           "wait(10) log = log .. \"M\"",
                           "b1");
  ScriptEntry* b = r.start("b", "x = 1", "b1");
  r.start("c", "function OnClick() end", "other");
  r.rt.process_frame(0.016);
  EXPECT_EQ(a->state, ScriptState::Waiting);

  std::vector<ZolValue> args{ZolValue::text("client")};
  // Script c does have an OnClick, but under another parent, so it is not counted.
  EXPECT_EQ(r.rt.emit_event("b1", "OnClick", args), 1);  // b has no handler
  EXPECT_EQ(r.rt.emit_event("b1", "OnTouch"), 1);
  EXPECT_EQ(r.rt.emit_event("b1", "OnClick"), 1);  // queued already: counted, not queued again
  // Only a is still active; b and c finished in the first frame.
  EXPECT_EQ(r.rt.active_count(), 1);
  r.rt.process_frame(0.016);
  EXPECT_EQ(r.text(a, "log"), "cclient");  // OnClick waits inside
  EXPECT_EQ(r.rt.emit_event("b1", "OnClick"), 1);  // running: dropped
  // Forty frames add 0.64 s, enough to finish the 0.5 s wait inside OnClick and then start
  // OnTouch.
  for (int i = 0; i < 40; ++i) r.rt.process_frame(0.016);
  EXPECT_EQ(r.text(a, "log"), "cclientCt");  // both handlers ran; main still waits its 10 s
  // The main chunk began waiting at 0.016 and is due at 10.016. These 600 frames bring the clock
  // to about 10.27.
  for (int i = 0; i < 600; ++i) r.rt.process_frame(0.016);
  EXPECT_EQ(r.text(a, "log"), "cclientCtM");
  EXPECT_EQ(a->state, ScriptState::Done);
  // A done script comes back for a queued call.
  EXPECT_EQ(r.rt.emit_event("b1", "OnTouch"), 1);
  // Queuing the call is enough to make the script count as active again, before any frame has run.
  EXPECT_EQ(r.rt.active_count(), 1);
  r.rt.process_frame(0.016);
  EXPECT_EQ(r.text(a, "log"), "cclientCtMt");
  EXPECT_EQ(b->state, ScriptState::Done);
}

// The loop is too long for one frame, so the handler is cut off and carries on in later ones. The
// state stays Active, not Waiting, because the script never asked to wait. The loop below allows
// at most 20 more frames, so a handler that hangs fails the test and does not block it.
TEST(ZolLuaRuntime, LongHandlersContinueOnLaterFrames) {
  Runtime r;
  ScriptEntry* a = r.start("a", "function OnClick() n = 0 for i = 1, 30000 do n = n + 1 end end", "p");
  r.rt.process_frame(0.016);
  EXPECT_EQ(r.rt.emit_event("p", "OnClick"), 1);
  r.rt.process_frame(0.016);
  EXPECT_EQ(a->state, ScriptState::Active);
  for (int i = 0; i < 20 && a->state != ScriptState::Done; ++i) r.rt.process_frame(0.016);
  EXPECT_EQ(r.text(a, "n"), "30000");
  // Handlers assigned from a function literal are named "<anonymous>" and still run.
  ScriptEntry* b = r.start("b", "OnTouch = function() hit = true end", "q");
  r.rt.process_frame(0.016);
  EXPECT_EQ(r.rt.emit_event("q", "OnTouch"), 1);
  r.rt.process_frame(0.016);
  EXPECT_EQ(r.text(b, "hit"), "true");
}

// Each line is 1001 characters with its newline, so 300 of them make 300300, more than the log
// keeps. The oldest text is cut to leave exactly the limit, and the newest line must survive at
// the end.
TEST(ZolLuaRuntime, LogKeepsItsLastCharacters) {
  Runtime r;
  r.start("a", "line = string.rep(\"x\", 999) .. \"y\" for i = 1, 300 do output.print(line) end");
  r.rt.process_frame(0.016);
  const QString& log = r.rt.log_text();
  EXPECT_EQ(log.size(), ZolLuaRuntime::MAX_LOG_CHARS);
  EXPECT_TRUE(log.endsWith("xy\n"));
  r.rt.clear_log();
  EXPECT_TRUE(r.rt.log_text().isEmpty());
}

// Script one overwrites math.pi in its own copy of the library, and script two still reads the
// usual value. The value passed in under the name host does not reach the script, while
// shared_name does.
TEST(ZolLuaRuntime, StopAllDropsEverythingAndGlobalsAreSeparate) {
  Runtime r;
  ScriptGlobals g;
  g.values.emplace_back(QStringLiteral("shared_name"), ZolValue::integer(7));
  g.values.emplace_back(QStringLiteral("host"), ZolValue::integer(1));
  RunScriptResult one = r.rt.run_script("one", "math.pi = 3 v = shared_name h = host", g);
  ScriptEntry* two = r.start("two", "p = math.pi wait(100)");
  r.rt.process_frame(0.016);
  EXPECT_EQ(r.text(one.entry, "v"), "7");
  EXPECT_EQ(r.text(one.entry, "h"), "nil");
  EXPECT_EQ(r.text(two, "p"), "3.141592653589793");
  r.rt.stop_all();
  EXPECT_TRUE(r.rt.entries().empty());
  EXPECT_EQ(r.rt.active_count(), 0);
  // A frame with no scripts left must pass without touching the entries just dropped.
  r.rt.process_frame(0.016);
}

// Positions and lengths count characters, not bytes: the l in "h\xC3\xA9llo" is at 3, though its
// byte is the fourth. Searches are plain text, so "." finds a real dot. Reading a global with text
// drops a trailing .0, so joining to "" is how a case shows that tonumber("123") is a real number.
// Too many arguments give nil, as in math.max(1, 2, 3).
TEST(ZolLuaRuntime, StandardLibrary) {
  // One expected string is split in two before "ba" because b and a are hex digits and would
  // otherwise be read as part of the escape.
  struct Case {
    const char* expr;
    const char* text;
  } cases[] = {
    {"string.find(\"DoorLeftOpen\", \"Open\")", "9"}, {"string.find(\"DoorLeft\", \"Open\")", "nil"},
    {"string.find(\"abcabc\", \"bc\", 3)", "5"}, {"string.find(\"abc\", \"a\", 9)", "nil"},
    {"string.find(\"abc\", \"\")", "nil"}, {"string.find(\"a.c\", \".\")", "2"},
    {"string.find(\"h\xC3\xA9llo\", \"l\")", "3"},
    {"string.sub(\"hello\", 2, -2)", "ell"}, {"string.sub(\"hello\", -3)", "llo"},
    {"string.sub(\"hello\", 4, 2)", ""}, {"string.sub(\"hello\", nil, 2)", "he"},
    {"string.sub(\"h\xC3\xA9llo\", 2, 3)", "\xC3\xA9l"},
    {"string.rep(\"ab\", 2)", "abab"}, {"string.rep(\"ab\", -1)", ""},
    {"string.format(\"%s=%d\", \"x\", 7)", "x=7"}, {"string.format(\"%d %d\", 1)", "1 0"},
    {"string.format(\"%f\", 1)", "1.000000"}, {"string.format(\"%x\", 255)", "ff"},
    {"string.format(\"%5d\", 3)", "3d"}, {"string.format(\"100%%\")", "100%"},
    {"string.format(\"%s %s\", nil, 2.0)", "nil 2.0"}, {"string.format(\"end%\")", "end%"},
    {"string.format(\"%d\", 1, 2, 3, 4, 5)", "nil"}, {"string.format(\"%d\", 3.9)", "3"},
    {"string.upper(\"abc\")", "ABC"}, {"string.lower(\"\xC3\x89T\xC3\x89\")", "\xC3\xA9t\xC3\xA9"},
    {"string.len(\"h\xC3\xA9llo\")", "5"}, {"string.len(5.0)", "3"},
    {"string.reverse(\"ab\xC3\xA9\")", "\xC3\xA9" "ba"},
    {"tonumber(\"123\")", "123"}, {"\"\" + tonumber(\"123\")", "123.0"}, {"tonumber(\"abc\")", "nil"},
    {"tonumber(\"3.5\")", "3.5"}, {"tonumber(\"  42  \")", "42"}, {"tonumber(\"1E5\")", "nil"},
    {"tonumber(\"1e2\")", "100"}, {"tonumber(\"0x10\")", "nil"}, {"tonumber(\"inf\")", "nil"},
    {"tonumber(\"\")", "nil"}, {"tonumber(\"1.2.3\")", "nil"}, {"tonumber(true)", "nil"},
    {"tonumber(\"-2.5\")", "-2.5"},
    {"math.sqrt(-4)", "0"}, {"\"\" + math.sqrt(16)", "4.0"}, {"math.max(1, 2, 3)", "nil"},
    {"math.max(1, 2)", "2"}, {"math.min(\"3abc\", 5)", "3"}, {"math.abs(true)", "1"},
    {"math.floor(-2.5)", "-3"}, {"math.ceil(2.1)", "3"}, {"math.deg(math.pi)", "180"},
    {"math.atan2(1, 0) == math.pi / 2", "true"},
    {"type(function() end)", "table"}, {"type(math.sin)", "function"}, {"type(print)", "nil"},
    {"type(nil)", "nil"}, {"type(1)", "number"}, {"type(\"s\")", "string"}, {"type(true)", "boolean"},
    {"tostring(nil)", "nil"}, {"tostring(2.50)", "2.5"}, {"tostring({})", "[table]"},
  };
  for (const Case& c : cases) {
    // Each case gets its own runtime, so a global set by one expression can't affect another.
    Script s(std::string("r = ") + c.expr);
    s.run();
    EXPECT_EQ(s.error(), "") << c.expr;
    EXPECT_EQ(s.text("r"), c.text) << c.expr;
  }
  // The upper bound is left out: math.random(5, 10) must stay below 10, and the form without
  // arguments below 1.
  Script rnd("ok = true for i = 1, 500 do local v = math.random(5, 10) if v < 5 or v >= 10 then ok = false end "
             "local u = math.random() if u < 0 or u >= 1 then ok = false end end");
  rnd.run();
  EXPECT_EQ(rnd.text("ok"), "true");
}

}  // namespace
