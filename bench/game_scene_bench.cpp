// The game scene opened headless on a 50,000-block world file, as the Client
// opens a downloaded game: prints the scene's own [PERF] figures (reading the
// file, loading the world, building components) and the time from opening
// the scene to the player's spawn, against a 2 s target.

#include "support/private_home.h"
#include "client/client_session.h"
#include "engine/core/console.h"
#include "engine/core/json.h"
#include "engine/core/scene_tree.h"
#include "game/game_root.h"
#include "game/game_scene.h"
#include "shell/bootstrap.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Writes a generated world to a file in a private home, registers the game scene with a client
// session that points to that file, and times the change of scene together with the first frame.
// The scene's own figures and the proof of the spawn are both taken from console lines caught by a
// listener, so the listener has to be in place before the scene opens. The exit code tells whether
// the player spawned on the pad; a missed target does not change it. The block count can be
// changed by the first argument.
int N = 50000;
constexpr double TARGET_MS = 2000.0;

// Shapes, materials and colours cycle with lengths 5, 6 and 7, so a combination comes back only
// after 210 blocks. Places fill 250 along x, then 4 layers in y, then the next z: i = 1250 lies at
// (0, 1, 1). Block 0 is the spawn pad the final check depends on.
QVariantList make_blocks(int n) {
  static const char* shapes[] = {"Cube", "Wedge", "Sphere", "Cylinder", "Cube"};
  static const char* materials[] = {"Plastic", "Wood", "Granite", "Concrete", "Bricks", "Smooth"};
  static const char* colors[] = {"#FF8C00", "#3A7BD5", "#5FA84A", "#C9C3B6", "#B0523A", "#FFFFFF", "#202020"};
  QVariantList records;
  records.reserve(n);
  for (int i = 0; i < n; ++i) {
    records.append(QVariantMap{{"Id", QStringLiteral("b%1").arg(i)},
                               {"Name", QStringLiteral("Block %1").arg(i)},
                               {"Type", i == 0 ? "SpawnBlock" : shapes[i % 5]},
                               {"Material", materials[i % 6]},
                               {"Color", colors[i % 7]},
                               {"X", double(i % 250)},
                               {"Y", double((i / 250) % 4)},
                               {"Z", double(i / 1000)},
                               {"SizeX", 1.0 + (i % 3) * 0.5},
                               {"RotY", (i % 4) * 0.25},
                               {"Anchored", true}});
  }
  return records;
}

// The number after `key` in the first console line that starts with `prefix`; -1 when none.
double figure(const QStringList& lines, const QString& prefix, const QString& key) {
  for (const QString& l : lines) {
    if (!l.startsWith(prefix)) continue;
    // The key is escaped to match literally, and only whole digits are caught, so ms=412.7 would
    // give 412. A line with the right prefix but no such number is passed over and the search goes
    // on.
    const QRegularExpressionMatch m = QRegularExpression(QRegularExpression::escape(key) + QStringLiteral("(\\d+)")).match(l);
    if (m.hasMatch()) return m.captured(1).toDouble();
  }
  return -1.0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  PrivateHome home;
  QApplication app(argc, argv);
  // atoi gives 0 for text that is not a number, which is raised to 1, so at least the spawn block
  // is written.
  if (argc > 1) N = std::max(1, atoi(argv[1]));
  engine::Console::set_echo(false);
  QStringList lines;
  engine::Console::add_listener([&lines](const QString& l, engine::LogLevel) { lines << l; });

  engine::SceneTree tree;
  tree.set_headless(true);
  const QString path = QDir(home.path()).filePath("world.json");
  {
    // The file object closes at the end of this scope, which flushes the data to disk before the
    // scene reads it.
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(engine::Json::write(QVariantMap{{"blocks", make_blocks(N)}, {"lighting", QVariantMap{{"time", 12}}}}));
  }

  // Shared with the scene through a plain pointer caught by the factory, so it is deleted only
  // after the last frame has run.
  auto* session = new ClientSession();
  session->set_link_registration_enabled(false);
  session->client_mode = true;
  session->world_path = path;
  tree.register_scene(QString::fromLatin1(Bootstrap::GAME_SCENE),
                      [session] { return GameScene::create(GameServices{session, nullptr, {}, {}}); });

  QElapsedTimer t;
  t.start();
  tree.change_scene(QString::fromLatin1(Bootstrap::GAME_SCENE));
  tree.step(1.0 / 60.0);
  const double spawn_ms = double(t.nsecsElapsed()) / 1e6;
  // Looks for the message before the next frame runs, so only a spawn within the timed part
  // counts.
  const bool spawned = !lines.filter(QStringLiteral("🎮 Spawning on SpawnBlock: ")).isEmpty();
  // The next frame puts the colliders into physics.
  t.restart();
  tree.step(1.0 / 60.0);
  const double next_frame_ms = double(t.nsecsElapsed()) / 1e6;

  // Each figure is -1 when the scene logged no matching line.
  const double parse_ms = figure(lines, QStringLiteral("[PERF] GameRoot._load_json:"), QStringLiteral("parse_ms="));
  const double load_ms = figure(lines, QStringLiteral("[PERF] GameRoot._load_world:"), QStringLiteral("ms="));
  const double components_ms = figure(lines, QStringLiteral("[PERF] GameRoot._build_components:"), QStringLiteral("ms="));
  std::printf("game scene, %d-block world file (%lld bytes)\n", N, (long long)QFileInfo(path).size());
  std::printf("  GameRoot._load_json parse  %8.0f ms\n", parse_ms);
  std::printf("  GameRoot._load_world       %8.0f ms\n", load_ms);
  std::printf("  GameRoot._build_components %8.0f ms\n", components_ms);
  std::printf("  opening the scene to spawn %8.1f ms (%s)\n", spawn_ms, spawned ? "on the spawn pad" : "NO SPAWN PAD");
  std::printf("  the frame after the spawn   %8.1f ms\n", next_frame_ms);
  std::printf("  spawn / %.0f ms target: %.2f (%s)\n", TARGET_MS, spawn_ms / TARGET_MS, spawn_ms < TARGET_MS ? "met" : "missed");
  delete session;
  return spawned ? 0 : 1;
}
