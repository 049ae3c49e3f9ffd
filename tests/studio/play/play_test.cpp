// Play: the play-test file, the Client's search and start, and the return of
// a play session to the editor.

#include "editor_model/game_main.h"
#include "editor_model/project_signals.h"
#include "engine/core/file_util.h"
#include "engine/core/json.h"
#include "engine/platform/os.h"
#include "studio/client_finder.h"
#include "studio/play_launcher.h"
#include "studio/project_controller.h"
#include "studio/studio_fixture.h"
#include "support/console_capture.h"
#include "support/world_model_rig.h"
#include "world/world_builder.h"

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// Follows a play session from the editor to the Client and back: finding the executable in a
// made-up folder tree, writing the world to a file and starting a shell script in the Client's
// place, then restoring the carried world. The link between the two directions is the static
// pending data of WorldBuilder, which play_game() fills and the return consumes, so
// clear_pending() keeps tests apart. PlayAlone gives PlayLauncher its surroundings as functions
// over a bare world model; the last test lets the whole Studio do the return.
void make_file(const QString& path, bool executable, const QByteArray& body = "#!/bin/sh\n") {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  // ASSERT leaves only this helper, not the test that called it; it also requires the helper to
  // return void.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(body);
  f.close();
  // Sets the permissions outright, so a file written again without the executable flag loses an
  // execute bit it had before.
  QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
  if (executable) p |= QFile::ExeOwner;
  f.setPermissions(p);
}

QByteArray read_bytes(const QString& path) {
  QFile f(path);
  // A file that cannot be opened reads as empty, which lets a test poll for a file that does not
  // exist yet.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The keys of a JSON object in the order the text has them.
QStringList top_level_keys(const QByteArray& text) {
  // Reads the text directly because a parsed QVariantMap sorts its keys and the written order
  // would be lost.
  QStringList keys;
  int depth = 0;
  bool in_string = false;
  int start = -1;
  for (int i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // Steps over the character after a backslash, so an escaped quote does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') {
        in_string = false;
        // A string is a key when it stands at depth 1 and a colon follows. In
        // {"a":{"b":1},"c":"d"} this keeps a and c: b lies at depth 2, and d is followed by a
        // brace.
        if (depth == 1 && text.mid(i + 1).trimmed().startsWith(':')) keys << QString::fromUtf8(text.mid(start, i - start));
      }
    } else if (c == '"') {
      in_string = true;
      start = i + 1;
    } else if (c == '{' || c == '[') ++depth;
    else if (c == '}' || c == ']') --depth;
  }
  return keys;
}

void clear_pending() {
  // These are static and outlive a test; whatever stays here would be taken for a carried world by
  // the next one.
  WorldBuilder::pending_world_blocks.clear();
  WorldBuilder::pending_world_scripts.clear();
  WorldBuilder::pending_world_entities.clear();
  WorldBuilder::pending_world_lighting.clear();
  WorldBuilder::pending_project_path.clear();
  WorldBuilder::pending_editor_snapshot.clear();
}

}  // namespace

TEST(ClientSearch, FoldersNamesAndHome) {
  QTemporaryDir tmp;
  const QString root = tmp.path();
  const QString studio = root + "/app/bin/zolvar";
  const QString home = root + "/home";
  make_file(studio, true);
  struct Case {
    const char* what;
    QStringList executables;  // relative to root
    QStringList plain;        // present but not executable
    QString home;
    QString expect;           // relative to root, "" for none
  };
  const QString H = QStringLiteral("home");
  // Together the cases fix the search order: the Studio's own folder, the share folder beside it,
  // then under home .local/share before .local/bin. The folder decides first and the name only
  // within a folder. An empty home takes both home folders out of the search.
  const std::vector<Case> cases = {
      {"nothing anywhere", {}, {}, home, ""},
      {".x86_64 wins over .exe in one folder",
       {"app/bin/ZolvarClient.exe", "app/bin/ZolvarClient.x86_64"}, {}, home, "app/bin/ZolvarClient.x86_64"},
      {"the built name beside the Studio comes first",
       {"app/bin/ZolvarClient.x86_64", "app/bin/zolvar-client"}, {}, home, "app/bin/zolvar-client"},
      {"an earlier folder wins whatever the name",
       {"app/share/zolvar/ZolvarClient", "home/.local/share/zolvar/ZolvarClient.x86_64"}, {}, home,
       "app/share/zolvar/ZolvarClient"},
      {"home folders in order", {"home/.local/bin/ZolvarClient.bin", "home/.local/share/zolvar/ZolvarClient.exe"}, {},
       home, "home/.local/share/zolvar/ZolvarClient.exe"},
      {"the launcher script last", {"home/.local/bin/zolvar-client"}, {}, home, "home/.local/bin/zolvar-client"},
      {"no HOME: home folders and the launcher are not searched",
       {"home/.local/share/zolvar/ZolvarClient", "home/.local/bin/zolvar-client"}, {}, "", ""},
      {"a file without execute permission is not a Client", {"app/share/zolvar/ZolvarClient"},
       {"app/bin/ZolvarClient.x86_64"}, home, "app/share/zolvar/ZolvarClient"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(root + "/home").removeRecursively();
    QDir(root + "/app/share").removeRecursively();
    // The Studio's folder holds the Studio file itself, so it is cleared name by name, while the
    // other folders are removed whole.
    for (const QString& n : ClientFinder::names()) QFile::remove(root + "/app/bin/" + n);
    QFile::remove(root + "/app/bin/zolvar-client");
    for (const QString& f : c.executables) make_file(root + "/" + f, true);
    for (const QString& f : c.plain) make_file(root + "/" + f, false);
    // A folder named like a Client is no Client either.
    QDir().mkpath(root + "/app/bin/ZolvarClient.bin");
    // Home is passed in, not read from the environment, so a case can leave it empty.
    const QString found = ClientFinder::find(studio, c.home);
    EXPECT_EQ(found, c.expect.isEmpty() ? QString() : QDir::cleanPath(root + "/" + c.expect));
    // QFile::remove at the top of the loop does not delete folders, so this one has to go here or
    // it would stand in the way of later cases.
    QDir(root + "/app/bin/ZolvarClient.bin").removeRecursively();
  }
  EXPECT_EQ(ClientFinder::find(QString(), QString()), QString());
}

namespace {

// Play over the windowless world model, with the hub's hour and what the
// person is told written down.
class PlayAlone : public ::testing::Test {
protected:
  void SetUp() override {
    // Cleared before as well as after, so the test does not depend on what ran earlier in the same
    // process.
    clear_pending();
    rig.build(false);
    PlayLauncher::Services s;
    s.world = [this] { return rig.gm; };
    // Reads the member at each call, so a test can change the hour between two plays of the same
    // launcher. No value stands for a missing hub.
    s.time_of_day = [this]() -> std::optional<double> { return hour; };
    s.find_client = [] {
      // The real search with the real HOME; a test decides the outcome by placing or not placing a
      // Client there.
      return ClientFinder::find(engine::Os::executable_path(), engine::Os::get_environment(QStringLiteral("HOME")));
    };
    s.log = [this](const QString& text) { logs << text; };
    s.toast = [this](const QString& text) { toasts << text; };
    play = std::make_unique<PlayLauncher>(std::move(s));
  }
  void TearDown() override {
    // The launcher goes first, because its functions refer to the world model that rig.free()
    // takes away.
    play.reset();
    rig.free();
    clear_pending();
  }
  zvtest::WorldModelRig rig;
  std::optional<double> hour = 17.5;
  QStringList logs, toasts;
  std::unique_ptr<PlayLauncher> play;
};

}  // namespace

TEST_F(PlayAlone, WritesThePlaytestFileAndStartsTheClientWithThreeArguments) {
  // A stand-in Client in ~/.local/bin that writes down its arguments.
  const QString home = engine::Os::get_environment("HOME");
  const QString args_file = zvtest::temp_home() + "/client_args.txt";
  // Arguments left from an earlier run would satisfy the wait below before this Client has written
  // anything.
  QFile::remove(args_file);
  const QString client = home + "/.local/bin/ZolvarClient";
  // Writes one argument per line, so the number of line breaks is the number of arguments.
  make_file(client, true, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + args_file.toUtf8() + "'\n");

  GameMain* gm = rig.gm;
  gm->add_block(QStringLiteral("Cube"), engine::vec3(0, 1, 0));
  gm->add_block(QStringLiteral("Sphere"), engine::vec3(2, 1, 0));
  gm->add_script(QStringLiteral("S"), QString(), QStringLiteral("print(1)"));

  // Has to be in place before play_game(), whose messages are checked afterwards.
  zvtest::ConsoleCapture console;
  play->play_game();

  EXPECT_TRUE(console.has("🎮 Play: carrying 2 blocks, 1 scripts, 0 entities to game scene"));
  const QString path = PlayLauncher::playtest_world_path();
  const QByteArray text = read_bytes(path);
  // The world is written as compact JSON on a single line.
  EXPECT_FALSE(text.contains('\n'));
  EXPECT_EQ(top_level_keys(text), (QStringList{"meta", "blocks", "scripts", "entities", "lighting", "project_path"}));
  const QVariantMap doc = engine::Json::parse_or_null(text).toMap();
  EXPECT_EQ(doc.value("meta").toMap(), (QVariantMap{{"name", "Play session"}}));
  EXPECT_EQ(doc.value("blocks").toList().size(), 2);
  EXPECT_EQ(doc.value("scripts").toList().size(), 1);
  // No project was saved, yet the key is there with an empty value; the list of keys above checks
  // its presence.
  EXPECT_EQ(doc.value("project_path").toString(), QString());
  EXPECT_DOUBLE_EQ(doc.value("lighting").toMap().value("time").toDouble(), 17.5);

  const QString launched = console.first("🎮 Playtest client launched: ");
  ASSERT_FALSE(launched.isEmpty());
  EXPECT_TRUE(launched.startsWith("🎮 Playtest client launched: " + client + " pid="));
  // Takes what follows "pid=" as a number; a process that did not start would have no positive
  // one.
  EXPECT_GT(launched.section("pid=", 1).toLongLong(), 0);
  ASSERT_EQ(logs.size(), 1);
  EXPECT_TRUE(logs[0].startsWith("Playtest: launched client (pid "));
  EXPECT_TRUE(toasts.isEmpty());
  // The Client is a process of its own and play_game() does not wait for it. Counting four lines
  // is stricter than asking whether the file exists, because the shell creates it before the first
  // argument is written.
  ASSERT_TRUE(zvtest::wait_until([&] { return read_bytes(args_file).count('\n') == 4; }, 5000));
  // Marked as a play-test, so that leaving the game ends it.
  EXPECT_EQ(QString::fromUtf8(read_bytes(args_file)).split('\n', Qt::SkipEmptyParts),
            (QStringList{"--client", "--offline", "--playtest", "--world=" + path}));

  // The hand-over holds deep copies; the world model itself is untouched.
  EXPECT_EQ(WorldBuilder::pending_world_blocks.size(), 2);
  EXPECT_EQ(WorldBuilder::pending_editor_snapshot.value("blocks").toList().size(), 2);
  EXPECT_EQ(WorldBuilder::pending_editor_snapshot.value("lighting").toMap().value("time").toDouble(), 17.5);
  EXPECT_EQ(gm->block_count(), 2);
  // Removed so that a later test in the same HOME can count on finding no Client.
  QFile::remove(client);
}

TEST_F(PlayAlone, AnHourOutsideTheDayIsClampedAndWithoutAHubNoneIsNamed) {
  // 30 is written as 24 and -2 as 0. Without an hour the value read back is an invalid QVariant,
  // meaning that no time is named, which differs from an hour of 0.
  for (const auto& [given, written] : {std::pair{std::optional<double>(30.0), QVariant(24.0)},
                                       {std::optional<double>(-2.0), QVariant(0.0)},
                                       {std::optional<double>(), QVariant()}}) {
    hour = given;
    play->play_game();
    const QVariantMap doc = engine::Json::parse_or_null(read_bytes(PlayLauncher::playtest_world_path())).toMap();
    EXPECT_EQ(doc.value("lighting").toMap().value("time"), written) << (given ? *given : -99.0);
  }
}

TEST_F(PlayAlone, WithoutAClientOrAWritableFileTellsThePerson) {
  struct Case {
    const char* what;
    bool block_file;
  };
  for (const Case c : {Case{"no Client", false}, Case{"play-test file not writable", true}}) {
    SCOPED_TRACE(c.what);
    toasts.clear();
    const QString path = PlayLauncher::playtest_world_path();
    // Clears what an earlier test left at the path, be it a file or an empty folder; rmdir does
    // not remove a folder with content.
    QFile::remove(path);
    QDir().rmdir(path);
    // A folder in the file's place cannot be replaced by a file.
    if (c.block_file) {
      // The inner folder keeps the outer one from being empty, so it cannot simply be removed to
      // make room for the file.
      ASSERT_TRUE(QDir().mkpath(path + "/x"));
    }
    zvtest::ConsoleCapture console;
    play->play_game();
    // The person is told the same in both cases. A failed write goes to the console only and does
    // not keep the launcher from looking for the Client.
    EXPECT_EQ(toasts, QStringList{"Zolvar Client not found. Install/build ZolvarClient to play from editor."});
    EXPECT_TRUE(console.has("Play: ZolvarClient not found, embedded playtest disabled"));
    EXPECT_FALSE(console.has("Playtest client launched"));
    // Compared with the flag, so the message must appear when the path is blocked and must be
    // absent when it is not.
    EXPECT_EQ(console.has("Play: could not write the play-test world " + path), c.block_file);
    if (c.block_file) QDir(path).removeRecursively();
  }
}

// The return runs the project flows as a load that is no project change.
TEST_F(PlayAlone, TheReturnBringsTheCarriedWorldBackAsAPlayReturn) {
  QStringList heard;
  // A second launcher with only the functions that a return needs; the two hooks write down when
  // they are called.
  PlayLauncher::Services s;
  s.world = [this] { return rig.gm; };
  s.before_return = [&] { heard << "before"; };
  s.after_return = [&] { heard << "after"; };
  PlayLauncher back(std::move(s));
  // Creates the signal object only if none exists yet. own stays null otherwise, and deleting null
  // at the end does nothing.
  ProjectSignals* own = ProjectSignals::get_instance() ? nullptr : new ProjectSignals();
  QVariantMap loaded;
  int loads = 0;
  QObject::connect(ProjectSignals::get_instance(), &ProjectSignals::project_loaded, rig.gm,
                   [&](const QVariantMap& doc) {
                     heard << "loaded";
                     ++loads;
                     loaded = doc;
                   });

  // Scripts alone are no world to come back to.
  WorldBuilder::pending_world_scripts = {QVariantMap{{"Id", "s1"}, {"Name", "S"}, {"Source", ""}}};
  back.restore_pending_world();
  EXPECT_EQ(loads, 0);
  // The refused return leaves the scripts pending. They are carried by the second attempt, which
  // is why the loaded document has one script.
  EXPECT_EQ(WorldBuilder::pending_world_scripts.size(), 1);

  rig.gm->add_block(QStringLiteral("Cube"), engine::vec3(0, 1, 0));
  WorldBuilder::pending_world_blocks = {QVariantMap{{"Id", "b0"}, {"Type", "Cube"}},
                                        QVariantMap{{"Id", "b1"}, {"Type", "Cube"}}};
  WorldBuilder::pending_editor_snapshot = {{"blocks", WorldBuilder::pending_world_blocks}};
  WorldBuilder::pending_project_path = "/kept/path.zvproj";
  back.restore_pending_world();
  // The hooks enclose the load, and each of the three happens exactly once, although
  // restore_pending_world() was called twice.
  EXPECT_EQ(heard, QStringList({"before", "loaded", "after"}));
  EXPECT_EQ(rig.gm->block_count(), 0);  // the edited world makes room; the load brings the carried one
  EXPECT_EQ(loaded.value("meta").toMap().value("name"), "Play session");
  EXPECT_EQ(loaded.value("blocks").toList().size(), 2);
  EXPECT_EQ(loaded.value("scripts").toList().size(), 1);
  // An empty map, not a missing key: a missing one would give an invalid QVariant, which is not
  // equal to this.
  EXPECT_EQ(loaded.value("sky"), QVariant(QVariantMap()));
  EXPECT_TRUE(WorldBuilder::pending_world_blocks.isEmpty());
  EXPECT_TRUE(WorldBuilder::pending_world_scripts.isEmpty());
  EXPECT_TRUE(WorldBuilder::pending_editor_snapshot.isEmpty());
  // The world data is consumed by the return, but the project path stays pending.
  EXPECT_EQ(WorldBuilder::pending_project_path, "/kept/path.zvproj");
  delete own;
}

using Play = StudioTest;

// Scripts alone bring nothing back (PlayAlone); here the Studio's own part of
// a return: the world in the explorer and the window as it was.
TEST_F(Play, TheReturnOfAPlaySessionRestoresItsWorldInTheStudio) {
  clear_pending();
  QVariantList blocks;
  for (int i = 0; i < 3; ++i) {
    blocks << QVariantMap{{"Id", QString("b%1").arg(i)}, {"Name", "Part"}, {"Type", "Cube"},
                          {"X", i * 2.0}, {"Y", 1.0}, {"Z", 0.0}, {"SizeX", 1.0}, {"SizeY", 1.0}, {"SizeZ", 1.0}};
  }
  // Set before open(), because the Studio looks for a carried world while it starts.
  WorldBuilder::pending_world_blocks = blocks;
  WorldBuilder::pending_world_scripts.clear();
  WorldBuilder::pending_editor_snapshot = {{"blocks", blocks}};
  WorldBuilder::pending_project_path = "/kept/path.zvproj";
  // A title to recognise: finding it unchanged at the end shows that the return did not rename the
  // window as a project change would.
  window->setWindowTitle("Before");
  zvtest::ConsoleCapture console;
  EditorUIBuilder* b = open();
  ASSERT_NE(b, nullptr);
  // Waits for the second refresh message, so the world and the explorer are read only after the
  // later of the two passes.
  ASSERT_TRUE(zvtest::pump_until([&] { return console.count("🌳 Explorer restore refresh: ") >= 2; }, 30));
  EXPECT_TRUE(console.has("🎮 Restoring editor world from play session: 3 blocks, 0 scripts, 0 entities"));
  EXPECT_TRUE(console.has("🌳 Explorer restore refresh: blocks=3 entities=0 scripts=0"));
  ASSERT_NE(b->_get_game_main(), nullptr);
  EXPECT_EQ(b->_get_game_main()->block_count(), 3);
  EXPECT_TRUE(WorldBuilder::pending_world_blocks.isEmpty());
  EXPECT_TRUE(WorldBuilder::pending_editor_snapshot.isEmpty());
  EXPECT_EQ(WorldBuilder::pending_project_path, "/kept/path.zvproj");
  EXPECT_EQ(window->windowTitle(), "Before");
  // A returning world must not be mistaken for one left by a crash, so no recovery question is
  // asked, and the flag that marks the return is down again.
  EXPECT_EQ(b->project_controller()->recovery_prompt(), nullptr);
  EXPECT_FALSE(b->project_controller()->_is_play_restore_pending);
  // The project path is still pending here, as checked above, and would otherwise reach the next
  // test.
  clear_pending();
}
