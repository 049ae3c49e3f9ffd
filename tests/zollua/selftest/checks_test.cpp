// The developer check scripts over the shipped samples and over small
// in-memory stand-ins for them.

#include "zollua/selftest/zollua_checks.h"

#include "engine/core/resources.h"

#include <QMap>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

using Files = QMap<QString, QByteArray>;

// The sink captures this, so a Harness must stay where it was built: a copy would keep writing
// into the first one's lines.
struct Harness {
  QStringList lines;
  ZolLuaChecks checks;
  // Over the shipped resources when no files are given.
  explicit Harness(const std::optional<Files>& files = std::nullopt)
      : checks([this](const QString& l) { lines << l; }, reader(files)) {}

  static ZolLuaChecks::Reader reader(const std::optional<Files>& files) {
    if (!files) return {};
    // The lambda owns a copy of the map, so the caller's may change or go away. A path absent from
    // it gives nullopt, while a path stored with no text gives empty bytes; the missing-file tests
    // depend on that difference.
    return [f = *files](const QString& relative) -> std::optional<QByteArray> {
      if (!f.contains(relative)) return std::nullopt;
      return f.value(relative);
    };
  }
};

Files shipped_samples() {
  Files f;
  for (const char* n : {"main", "display", "button", "t"}) {
    const QString path = QStringLiteral("elevator_src/%1.lua").arg(n);
    // A resource that cannot be read is stored as empty bytes, so it would look like an empty
    // script and not like a missing one.
    f.insert(path, engine::Resources::read(path).value_or(QByteArray()));
  }
  return f;
}

// The argument must be the text of a whole JSON array, since it is pasted in unquoted. The result
// holds one block and no entities, which is where entities=0 blocks=1 in the expected lines comes
// from.
QByteArray project_with(const QByteArray& scripts) {
  return "{\"blocks\": [{\"Id\": \"b1\"}], \"entities\": [], \"scripts\": " + scripts + "}";
}

}  // namespace

TEST(ZolLuaChecks, CheckPassesTheShippedSamples) {
  Harness run;
  run.checks.check();
  ASSERT_EQ(run.lines.size(), 3) << run.lines.join('\n').toStdString();
  const QStringList names{"main", "display", "button"};
  for (int i = 0; i < 3; ++i) {
    const QString source = QString::fromUtf8(*engine::Resources::read("elevator_src/" + names[i] + ".lua"));
    EXPECT_TRUE(run.lines[i].startsWith(QStringLiteral("OK %1 bytes=%2 code=").arg(names[i]).arg(source.size())))
        << run.lines[i].toStdString();
    // section takes what follows the last '=', the code figure. toInt gives 0 for text that is not
    // a number, so a malformed figure fails here too.
    EXPECT_GT(run.lines[i].section('=', -1).toInt(), 0);
  }
}

TEST(ZolLuaChecks, CheckReportsAMissingSampleAndGoesOn) {
  Files files = shipped_samples();
  files.remove("elevator_src/button.lua");
  Harness run(files);
  run.checks.check();
  ASSERT_EQ(run.lines.size(), 3) << run.lines.join('\n').toStdString();
  EXPECT_TRUE(run.lines[0].startsWith("OK main bytes="));
  EXPECT_TRUE(run.lines[1].startsWith("OK display bytes="));
  EXPECT_EQ(run.lines[2], "MISSING elevator_src/button.lua");
}

TEST(ZolLuaChecks, CheckStopsEachScriptAtItsFirstFailingStage) {
  Files files;
  files.insert("elevator_src/main.lua", "x = 1\ny = @\n");
  files.insert("elevator_src/display.lua", "t = {a = 1\n");
  files.insert("elevator_src/button.lua", "if true then\n  break\nend\n");
  Harness run(files);
  run.checks.check();
  EXPECT_EQ(run.lines, (QStringList{"FAIL lexer main: unexpected character '@' line 2",
                                    "FAIL parser display: expected '}' but found '<null>' line 2",
                                    "FAIL compiler button: break outside of loop"}));
}

TEST(ZolLuaChecks, CheckCountsCharactersNotBytes) {
  Files files = shipped_samples();
  // The text has 10 characters, the newline included, but 12 bytes, because each é takes two in
  // UTF-8.
  files.insert("elevator_src/main.lua", QString::fromUtf8("s = \"h\u00e9\u00e9\"\n").toUtf8());
  Harness run(files);
  run.checks.check();
  ASSERT_FALSE(run.lines.isEmpty());
  EXPECT_TRUE(run.lines[0].startsWith("OK main bytes=10 code=")) << run.lines[0].toStdString();
}

TEST(ZolLuaChecks, CheckClientPrintsWhetherTheScriptLoaded) {
  Harness yes, no, none;
  yes.checks.check_client([] { return true; });
  no.checks.check_client([] { return false; });
  // An empty function counts as a script that did not load.
  none.checks.check_client({});
  EXPECT_EQ(yes.lines, QStringList{"client_script_loaded=true"});
  EXPECT_EQ(no.lines, QStringList{"client_script_loaded=false"});
  EXPECT_EQ(none.lines, QStringList{"client_script_loaded=false"});
}

TEST(ZolLuaChecks, CheckProjectPassesTheShippedProject) {
  Harness run;
  run.checks.check_project();
  ASSERT_GE(run.lines.size(), 2);
  EXPECT_EQ(run.lines.first(), "entities=7 blocks=8 scripts=4");
  EXPECT_EQ(run.lines.last(), "bad=0");
  EXPECT_TRUE(run.lines.contains(QStringLiteral("OK main car bytes=%1")
                                     .arg(QString::fromUtf8(*engine::Resources::read("elevator_src/main.lua")).size())));
}

TEST(ZolLuaChecks, ShippedProjectRunsTheShippedSampleSources) {
  // The project's scripts are the sample files; an edit of one must reach the other.
  const QString project = QString::fromUtf8(*engine::Resources::read(ZolLuaChecks::SAMPLE_PROJECT));
  for (const char* n : {"main", "display", "button"}) {
    const QString source = QString::fromUtf8(*engine::Resources::read(QStringLiteral("elevator_src/%1.lua").arg(n)));
    QString escaped = source;
    // Backslashes go first. Done after the quotes, the backslash just put before each quote would
    // be doubled and the text would no longer match the JSON. Only these three escapes are made,
    // so a tab in a sample, which JSON must escape, would make the search fail.
    escaped.replace('\\', "\\\\").replace('"', "\\\"").replace('\n', "\\n");
    // The closing quote keeps a longer script that merely starts with the sample's text from
    // matching.
    EXPECT_TRUE(project.contains('"' + escaped + '"')) << n;
  }
}

TEST(ZolLuaChecks, CheckProjectReportsEachFailureAndCountsThem) {
  Files files;
  // The rows tell absent keys from empty ones: a missing Name or ParentId prints as ?, while the
  // empty ParentId of the last row leaves two spaces. A missing Source counts as an empty script
  // and passes. Only the parser and lexer failures are counted, giving bad=2.
  files.insert(ZolLuaChecks::SAMPLE_PROJECT,
               project_with("[{\"Name\": \"door\", \"ParentId\": \"b1\", \"Source\": \"t = {a = 1\\nx = 2\"},"
                            " {\"Source\": \"x = 1\"},"
                            " {\"Name\": \"odd\", \"Source\": \"y = ~\"},"
                            " {\"Name\": \"empty\", \"ParentId\": \"\"}]"));
  Harness run(files);
  run.checks.check_project();
  EXPECT_EQ(run.lines, (QStringList{"entities=0 blocks=1 scripts=4",
                                    "FAIL parser door b1: expected '}' but found 'x' line 2",
                                    "OK ? ? bytes=5",
                                    "FAIL lexer odd ?: unexpected character '~'",
                                    "OK empty  bytes=0",
                                    "bad=2"}));
}

TEST(ZolLuaChecks, CheckProjectStopsAtAnUnreadableFile) {
  struct Row {
    std::optional<QByteArray> text;
    QStringList lines;
  };
  // A failure to open or to parse ends the report with no count and no bad= line. Valid JSON whose
  // top level is an array fails the same way, an empty object is a project with nothing in it, and
  // the key Entities is accepted beside entities.
  const Row rows[] = {
      {std::nullopt, {"FAIL open"}},
      {QByteArray("{\"scripts\": ["), {"FAIL json"}},
      {QByteArray("[1, 2]"), {"FAIL json"}},
      {QByteArray("{}"), {"entities=0 blocks=0 scripts=0", "bad=0"}},
      {QByteArray("{\"Entities\": [{}, {}]}"), {"entities=2 blocks=0 scripts=0", "bad=0"}},
  };
  for (const Row& row : rows) {
    Files files;
    if (row.text) files.insert(ZolLuaChecks::SAMPLE_PROJECT, *row.text);
    Harness run(files);
    run.checks.check_project();
    EXPECT_EQ(run.lines, row.lines) << row.text.value_or("(missing)").toStdString();
  }
}

TEST(ZolLuaChecks, TRunsTheShippedSampleToItsEnd) {
  Harness run;
  run.checks.t();
  ASSERT_FALSE(run.lines.isEmpty());
  EXPECT_EQ(run.lines.first(), "OUT t: car waiting at floor 1");
  EXPECT_EQ(run.lines.last(), "OUT t: done");
  EXPECT_TRUE(run.lines.contains("OUT t: doors open at floor 3"));
  for (const QString& l : run.lines) EXPECT_TRUE(l.startsWith("OUT ")) << l.toStdString();
}

TEST(ZolLuaChecks, TPrintsOutputLogAndErrorLines) {
  struct Row {
    QByteArray source;
    QStringList lines;
  };
  // A runtime error appears twice, as LOG and then as ERR, after the output that came before it. A
  // source that does not parse prints nothing at all, not even an error line.
  const Row rows[] = {
      // Three lines, then a wait that outlasts the 3.2 s of the run.
      {"output.print(\"a\")\noutput.print(2)\noutput.print(2.5)\nwait(100)\noutput.print(\"late\")\n",
       {"OUT a", "OUT 2", "OUT 2.5"}},
      {"wait(3)\noutput.print(\"in time\")\n", {"OUT in time"}},
      {"output.print(\"before\")\nx = nil + 1\n",
       {"OUT before", "LOG script 't' line 2: attempt to perform arithmetic on a non-number value",
        "ERR script 't' line 2: attempt to perform arithmetic on a non-number value"}},
      // No host: the world is nil.
      {"output.print(type(world))\n", {"OUT nil"}},
      {"output.print(\"never\"\n", {}},
  };
  for (const Row& row : rows) {
    Files files;
    files.insert("elevator_src/t.lua", row.source);
    Harness run(files);
    run.checks.t();
    EXPECT_EQ(run.lines, row.lines) << row.source.toStdString();
  }
  // An empty map is still a given set of files, so every read finds nothing. A default Harness
  // would run the shipped sample here instead.
  Harness missing{Files()};
  missing.checks.t();
  EXPECT_TRUE(missing.lines.isEmpty());
}
