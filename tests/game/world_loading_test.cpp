/*
 * Checks where a game scene takes its world from and what happens when that source is unusable. A
 * test puts a source in place (a session file, the Studio's hand-over in the static pending_
 * fields of WorldBuilder, or a program argument), opens the scene, and then compares the console
 * lines, the block count and what is left of the source. The source has to be set before open(),
 * since loading begins there. Tests of WorldDocument read files and maps directly, without a
 * scene.
 */
#include "engine/core/resources.h"
#include "game/world_document.h"
#include "game/game_world_host.h"
#include "game_fixture.h"
#include "world/sound_node.h"

#include <QDir>
#include <QFile>

namespace {
// Counts the blocks in the shipped world itself, so the expected number follows when that world is
// edited.
int default_world_blocks() {
  return int(WorldBuilder::read_blocks_from_json(engine::Resources::path(WorldBuilder::DEFAULT_WORLD_PATH)).size());
}
}  // namespace

// A session world without blocks: warned, noticed, and the default world plays instead.
TEST_F(GameSceneTest, BrokenSessionWorldFallsBackToTheDefaultWorld) {
  const QString path = write_text("scripts_only.json", "{\"scripts\": []}");
  play_file(path);
  GameRoot* r = open();
  ASSERT_TRUE(r);
  // The text {"scripts": []} is 15 characters long. The line is printed because the file did
  // parse; it is the missing blocks that make it unusable.
  EXPECT_TRUE(console.has(QStringLiteral("[PERF] GameRoot._load_json: bytes=15 parse_ms=")));
  EXPECT_TRUE(console.has(QStringLiteral("Client: no 'blocks' in ") + path));
  EXPECT_EQ(r->hud()->notice(), QString::fromUtf8(GameRoot::BROKEN_WORLD_NOTICE));
  const int n = default_world_blocks();
  // Without this guard, a default world that could not be read would give 0 and match a scene that
  // built nothing.
  ASSERT_GT(n, 0);
  EXPECT_TRUE(console.has(QStringLiteral("🎮 Empty world - loading default platform")));
  EXPECT_TRUE(console.has(QStringLiteral("🎮 Default platform built from JSON: %1 blocks").arg(n)));
  EXPECT_EQ(block_count(r), n);
  EXPECT_TRUE(console.has(QStringLiteral("🎮 Spawning on SpawnBlock: ")));
  // The session's path is used up even by a world that could not be played.
  EXPECT_TRUE(session->world_path.isEmpty());
  EXPECT_TRUE(r->world_scripts().isEmpty());
}

// Start-up order: loading, components, then the queued spawn.
TEST_F(GameSceneTest, StartUpRunsItsStepsInOrder) {
  GameRoot* r = open();
  ASSERT_TRUE(r);
  const QStringList steps{QStringLiteral("🌅 [Game] DayCycle ready: paused=true, length=240s"), QStringLiteral("🎮 Empty world"),
                          QStringLiteral("[PERF] GameRoot._load_world: ms="), QStringLiteral("[PERF] GameRoot._build_components: ms="),
                          QStringLiteral("🎮 Player spawned at: ")};
  int at = -1;
  for (const QString& step : steps) {
    int found = -1;
    for (int i = 0; i < console.lines.size(); ++i) {
      if (console.lines[i].startsWith(step)) {
        found = i;
        break;
      }
    }
    ASSERT_GE(found, 0) << step.toStdString();
    EXPECT_GT(found, at) << step.toStdString();
    at = found;
  }
}

TEST_F(GameSceneTest, SessionWorldFileIsPlayedWithItsLighting) {
  // The blocks lie 4 apart, and each of the other sections has content of its own, so a section
  // lost on the way to the scene shows up below.
  const QString path = write_world("three.json", QVariantMap{{"blocks", QVariantList{block("a", 0, 0, 0), block("b", 4, 0, 0),
                                                                                   block("c", 8, 0, 0)}},
                                                             {"entities", QVariantList{QVariantMap{{"Id", "e1"}, {"Type", "Folder"}}}},
                                                             {"scripts", QVariantList{QVariantMap{{"Id", "s1"}, {"Source", ""}}}},
                                                             {"lighting", QVariantMap{{"time", 15}}}});
  play_file(path);
  GameRoot* r = open();
  ASSERT_TRUE(r);
  EXPECT_TRUE(console.has(QStringLiteral("🎮 Client: world loaded from %1 (3 blocks)").arg(path)));
  EXPECT_TRUE(console.has(QStringLiteral("🌗 World lighting applied: 15h")));
  EXPECT_EQ(block_count(r), 3);
  EXPECT_EQ(r->world_entities().size(), 1);
  EXPECT_EQ(r->world_scripts().size(), 1);
  EXPECT_EQ(r->world_lighting().value("time").toInt(), 15);
  EXPECT_TRUE(r->hud()->notice().isEmpty());
  EXPECT_TRUE(session->world_path.isEmpty());
}

// In join mode a broken session file still shows the notice, then the scene waits for the host.
TEST_F(GameSceneTest, JoinModeWaitsForTheHostWithNoWorld) {
  // A hand-over is left waiting on purpose: a joining scene must neither build it nor empty it.
  WorldBuilder::pending_world_blocks = QVariantList{block("x", 0, 0, 0)};
  play_file(QDir(zvtest::temp_home()).filePath("missing.json"), QStringLiteral("join"));
  GameRoot* r = open();
  ASSERT_TRUE(r);
  EXPECT_TRUE(console.has(QStringLiteral("Client: no 'blocks' in ")));
  EXPECT_TRUE(console.has(QStringLiteral("🎮 Client: waiting for the host's world snapshot")));
  // The session's join follows in the same frame and takes the notice line.
  EXPECT_TRUE(r->hud()->notice().startsWith(QStringLiteral("🔌 Connecting to "))) << r->hud()->notice().toStdString();
  // A broken file does not bring in the default world here, unlike outside join mode, because the
  // world is to come from the host.
  EXPECT_EQ(block_count(r), 0);
  // The hand-over is not the guest's to take.
  EXPECT_EQ(WorldBuilder::pending_world_blocks.size(), 1);
  // This line belongs to a file that was read; for an absent one there is nothing to time.
  EXPECT_FALSE(console.has(QStringLiteral("[PERF] GameRoot._load_json")));
}

TEST_F(GameSceneTest, StudioHandOverIsTakenAndEmptied) {
  WorldBuilder::pending_world_blocks = QVariantList{block("a", 0, 0, 0), block("b", 2, 0, 0)};
  WorldBuilder::pending_world_scripts = QVariantList{QVariantMap{{"Id", "s1"}}};
  WorldBuilder::pending_world_entities = QVariantList{QVariantMap{{"Id", "e1"}}, QVariantMap{{"Id", "e2"}}};
  // A fractional hour has to survive into the lighting, as the 20.5h in the console shows.
  WorldBuilder::pending_world_lighting = QVariantMap{{"time", 20.5}};
  WorldBuilder::pending_project_path = QStringLiteral("/tmp/p.zvproj");
  WorldBuilder::pending_editor_snapshot = QVariantMap{{"blocks", QVariantList()}};
  GameRoot* r = open();
  ASSERT_TRUE(r);
  EXPECT_TRUE(console.has(QStringLiteral("🎮 World loaded from editor: 2 blocks, 1 scripts, 2 entities")));
  EXPECT_TRUE(console.has(QStringLiteral("🌗 World lighting applied: 20.5h")));
  EXPECT_EQ(block_count(r), 2);
  EXPECT_TRUE(WorldBuilder::pending_world_blocks.isEmpty());
  EXPECT_TRUE(WorldBuilder::pending_world_scripts.isEmpty());
  EXPECT_TRUE(WorldBuilder::pending_world_entities.isEmpty());
  EXPECT_TRUE(WorldBuilder::pending_world_lighting.isEmpty());
  // The blocks, scripts, entities and lighting are consumed, but the project path and the editor
  // snapshot stay in place after the scene has opened.
  EXPECT_EQ(WorldBuilder::pending_project_path, QStringLiteral("/tmp/p.zvproj"));
  EXPECT_FALSE(WorldBuilder::pending_editor_snapshot.isEmpty());
}

// Outside client mode the session's file is not looked at; world arguments are, in order.
TEST_F(GameSceneTest, FirstJsonArgumentWithBlocksIsPlayed) {
  // The path is set directly and not through play_file(), so the scene does not start in client
  // mode.
  session->world_path = write_world("ignored.json", QVariantMap{{"blocks", QVariantList{block("z", 0, 0, 0)}}});
  const QString first = write_world("no_blocks.json", QVariantMap{{"entities", QVariantList()}});
  const QString second = write_world("two.json", QVariantMap{{"blocks", QVariantList{block("a", 0, 0, 0), block("b", 0, 3, 0)}}});
  // The option and the text file are passed over. The first JSON file has no blocks and is skipped
  // without a warning, so the second one plays with its 2 blocks.
  arguments = QStringList{QStringLiteral("--offline"), first, QStringLiteral("notes.txt"), second};
  GameRoot* r = open();
  ASSERT_TRUE(r);
  EXPECT_TRUE(console.has(QStringLiteral("🎮 World loaded from file: %1 (2 blocks)").arg(second)));
  EXPECT_FALSE(console.has(QStringLiteral("no 'blocks'")));
  EXPECT_EQ(block_count(r), 2);
  // Nobody took the session's path, so it is still there, whereas a client scene empties it.
  EXPECT_FALSE(session->world_path.isEmpty());
}

// Whatever is wrong with a world file, it reads as no world.
TEST(WorldDocument, UnusableFilesReadAsNoWorld) {
  const QString dir = zvtest::temp_home();
  const struct {
    const char* name;
    // In turn: text that breaks off, a list where an object is expected, blocks given as an
    // object, and no text at all.
    const char* text;
  } cases[] = {{"not_json.json", "{\"blocks\": [ "}, {"array.json", "[{\"blocks\": []}]"},
               {"blocks_not_list.json", "{\"blocks\": {\"Id\": \"a\"}}"}, {"empty.json", ""}};
  for (const auto& c : cases) {
    const QString path = QDir(dir).filePath(QString::fromLatin1(c.name));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.text);
    f.close();
    EXPECT_FALSE(WorldDocument::read(path).has_blocks) << c.name;
  }
  // The second path is the directory itself, which exists but cannot be read as a file.
  for (const QString& unreadable : {QDir(dir).filePath("absent.json"), dir}) {
    const WorldDocument w = WorldDocument::read(unreadable);
    EXPECT_FALSE(w.has_blocks);
    EXPECT_TRUE(w.blocks.isEmpty() && w.entities.isEmpty() && w.scripts.isEmpty() && !w.lighting.isValid());
  }
}

TEST(WorldDocument, OtherListsDefaultToEmpty) {
  // An empty list of blocks still counts as having blocks; what matters is that the key holds a
  // list. Text or a number in place of a list becomes an empty list, while lighting is kept
  // whatever its type.
  const WorldDocument w = WorldDocument::from_map(QVariantMap{
      {"blocks", QVariantList()}, {"entities", "none"}, {"scripts", 3}, {"lighting", QVariantList{1}}});
  EXPECT_TRUE(w.has_blocks);
  EXPECT_TRUE(w.entities.isEmpty());
  EXPECT_TRUE(w.scripts.isEmpty());
  EXPECT_TRUE(w.lighting.isValid());
}

// The size is counted in characters, not bytes.
TEST(WorldDocument, SizeLineCountsCharacters) {
  // The capture has to exist before read(), whose console line is the result under test.
  zvtest::ConsoleCapture console;
  const QString path = QDir(zvtest::temp_home()).filePath("named.json");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // The text has 26 characters, with the emoji counted as one. In UTF-8 it takes 31 bytes: 2 for
  // each umlaut, 4 for the emoji and 23 for the rest.
  f.write(QStringLiteral("{\"blocks\": [], \"n\": \"äö🎮\"}").toUtf8());
  f.close();
  EXPECT_TRUE(WorldDocument::read(path).has_blocks);
  EXPECT_TRUE(console.has(QStringLiteral("[PERF] GameRoot._load_json: bytes=26 parse_ms=")));
}

namespace {
// A short silent 16-bit mono WAV file.
QByteArray silent_wav() {
  // At 22050 samples a second this is a tenth of a second, or 4410 bytes of data.
  const int samples = 2205;
  QByteArray data(samples * 2, '\0');
  QByteArray out;
  // WAV numbers are little-endian, so the lowest byte goes out first whatever the byte order of
  // the machine.
  auto u32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xff)); };
  auto u16 = [&](quint16 v) { for (int i = 0; i < 2; ++i) out.append(char((v >> (8 * i)) & 0xff)); };
  out += "RIFF";
  // The RIFF size leaves out its own first 8 bytes: a header of 44 less 8 is 36, plus 4410 of data
  // makes 4446.
  u32(36 + quint32(data.size()));
  out += "WAVEfmt ";
  // Format chunk of 16 bytes: PCM, one channel, 22050 samples and 22050 * 2 = 44100 bytes a
  // second, 2 bytes a frame, 16 bits. The comma operator runs the calls from left to right, which
  // keeps the fields in order.
  u32(16), u16(1), u16(1), u32(22050), u32(44100), u16(2), u16(16);
  out += "data";
  u32(quint32(data.size()));
  return out + data;
}
}  // namespace

// A play-test from the Studio names its project: the sounds imported into the
// project's folder play. Another world file, or one without an absolute
// project path, finds none.
TEST_F(GameSceneTest, APlayTestFindsTheSoundsBesideItsProject) {
  const QString folder = zvtest::temp_home() + QStringLiteral("/projects/Bells");
  // QFile does not create folders, so the sound's folder has to exist before the WAV file is
  // opened for writing.
  QDir().mkpath(folder + QStringLiteral("/sounds"));
  const QString project = folder + QStringLiteral("/bells.zvproj");
  write_text("projects/Bells/bells.zvproj", "{}");
  QFile wav(folder + QStringLiteral("/sounds/beep.wav"));
  ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
  wav.write(silent_wav());
  wav.close();
  struct Case {
    QString project_path;
    bool playtest;  // started by the Studio's Play
    bool found;
  };
  // The second case fails on its relative path alone and the third on the missing play-test flag
  // alone, so the two conditions are tested apart.
  for (const Case& c : {Case{project, true, true}, Case{QStringLiteral("projects/Bells/bells.zvproj"), true, false},
                        Case{project, false, false}}) {
    SCOPED_TRACE(c.project_path.toStdString() + (c.playtest ? " play-test" : ""));
    // Lines and the project path left by the previous pass would decide this one: the not-found
    // line is searched in the whole console, and the path must come from the world file.
    console.lines.clear();
    WorldBuilder::pending_project_path.clear();
    session->playtest = c.playtest;
    const QVariantMap sound{{"Id", "S1"}, {"Type", "Sound"}, {"ParentId", "a"}, {"Path", "sounds/beep.wav"}};
    play_file(write_world("playtest_world.json", QVariantMap{{"blocks", QVariantList{block("a", 0, 0, 0)}},
                                                             {"entities", QVariantList{sound}},
                                                             {"project_path", c.project_path}}));
    GameRoot* r = open();
    ASSERT_TRUE(r);
    SoundNode* s = GameWorldHost::of(r)->sound_node("S1");
    ASSERT_TRUE(s);
    // A refused project leaves the path empty, and the same relative sound path then resolves to
    // nothing.
    EXPECT_EQ(s->project_path, c.found ? project : QString());
    EXPECT_EQ(console.has(QStringLiteral("🔊 load_stream: file not found: sounds/beep.wav")), !c.found);
    // The scene is taken down and given a frame to go before the next pass writes the same world
    // file again.
    zvtest::tree().change_scene_to_node(nullptr);
    zvtest::pump_frames(1);
  }
}

// A world of several slices stands over frames with its progress in the
// window; its lighting, scripts, components and the spawn follow it.
TEST_F(GameSceneTest, ABigWorldIsBuiltOverFramesAndTheStartUpFollowsIt) {
  // Two full slices and a rest of 500 blocks, so the last slice need not be a full one.
  const int total = GameRoot::BUILD_SLICE * 2 + 500;
  QVariantList blocks;
  // Rows of 100 give every block a place of its own: b250 stands at x = 50, z = 2.
  for (int i = 0; i < total; ++i) blocks.append(block(QString("b%1").arg(i), i % 100, 0, i / 100));
  const QString path = write_world("big.json", QVariantMap{{"blocks", blocks},
                                                           {"scripts", QVariantList{QVariantMap{{"Id", "s1"}, {"Source", ""}}}},
                                                           {"lighting", QVariantMap{{"time", 15}}}});
  play_file(path);
  GameRoot* r = open();
  ASSERT_TRUE(r);
  const engine::WorkProgress& window = r->tree()->progress();
  // open() returns with the first slice standing, so progress, block count and console are caught
  // in mid-build here.
  ASSERT_NE(window.latest(), nullptr);
  EXPECT_EQ(window.latest()->text, "Building the world");
  EXPECT_EQ(window.latest()->done, GameRoot::BUILD_SLICE);
  EXPECT_EQ(window.latest()->total, total);
  EXPECT_EQ(block_count(r), GameRoot::BUILD_SLICE) << "one slice a frame";
  EXPECT_TRUE(r->world_scripts().isEmpty()) << "scripts wait for their blocks";
  EXPECT_FALSE(console.has(QStringLiteral("🎮 Player spawned at: ")));

  // The spawn comes last in the start-up, so waiting for its line covers the remaining slices and
  // the steps after them.
  ASSERT_TRUE(zvtest::pump_until([&] { return console.has(QStringLiteral("🎮 Player spawned at: ")); }, 30));
  EXPECT_EQ(block_count(r), total);
  // The finished build has to withdraw its progress entry, or the window would go on showing it.
  EXPECT_TRUE(window.entries().isEmpty());
  EXPECT_EQ(r->world_scripts().size(), 1);
  EXPECT_EQ(r->world_lighting().value("time").toInt(), 15);
  const QStringList steps{QStringLiteral("🎮 Client: world loaded from %1 (%2 blocks)").arg(path).arg(total),
                          QStringLiteral("[PERF] GameRoot._build_components: ms="), QStringLiteral("🎮 Player spawned at: ")};
  int at = -1;
  for (const QString& step : steps) {
    // A step that never appeared gives the end position, which equals the number of lines and
    // fails the next check.
    const int found = int(std::find_if(console.lines.begin(), console.lines.end(),
                                       [&](const QString& l) { return l.startsWith(step); }) -
                          console.lines.begin());
    ASSERT_LT(found, console.lines.size()) << step.toStdString();
    EXPECT_GT(found, at) << step.toStdString();
    at = found;
  }
}
