// The game scene's touch update at scale: 5,000 touch-sensitive blocks (50
// scripted models of 100 blocks), 16 players and 10 movers whose bodies give
// 30 samples each. Prints µs per update (the players list, the touch map,
// the movers' samples and the dispatcher's test) against a 1 ms target.

#include "support/private_home.h"
#include "client/client_session.h"
#include "engine/core/console.h"
#include "engine/core/json.h"
#include "engine/core/scene_tree.h"
#include "game/game_root.h"
#include "game/game_scene.h"
#include "game/game_world_host.h"
#include "shell/bootstrap.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr double TARGET_US = 1000.0;
constexpr int MODELS = 50;
constexpr int PER_MODEL = 100;
constexpr int MOVERS = 10;

QVariantMap block(const QString& id, double x, double y, double z, const QString& parent, double size_z = 1.0) {
  return QVariantMap{{"id", id}, {"x", x}, {"y", y}, {"z", z}, {"size_x", 1.0}, {"size_y", 1.0}, {"size_z", size_z}, {"parent_id", parent}};
}

// Each model gets one script whose OnTouch has an empty body, so its 100 blocks are
// touch-sensitive while the handler itself does no work.
QVariantMap world() {
  QVariantList blocks, entities, scripts;
  for (int m = 0; m < MODELS; ++m) {
    const QString model = QStringLiteral("m%1").arg(m);
    entities << QVariantMap{{"Id", model}, {"Type", "Model"}};
    scripts << QVariantMap{{"Id", "s" + model}, {"ParentId", model}, {"Source", "function OnTouch() end"}};
    for (int i = 0; i < PER_MODEL; ++i) {
      // The first block of the first models is each a mover's 24-long body: 30 samples.
      const bool car = m < MOVERS && i == 0;
      // Blocks fill ten along x, three up, then step back in z, with models 12 apart so that
      // neighbours don't meet. Block 57 of model 2 lands at x = 24 + 7 = 31, y = 1 + 5 % 3 = 3, z
      // = 1 * 2 = 2.
      blocks << block(QStringLiteral("b%1_%2").arg(m).arg(i), m * 12.0 + (i % 10), 1.0 + (i / 10) % 3, (i / 30) * 2.0, model, car ? 24.0 : 1.0);
    }
    if (m < MOVERS) {
      // The mover hangs on the long block of the same model, so ParentId must match the id made
      // above: model 3 gives pm3 on b3_0.
      entities << QVariantMap{{"Id", QStringLiteral("pm%1").arg(m)}, {"Type", "PhysicsMove"}, {"ParentId", QStringLiteral("b%1_0").arg(m)},
                              {"Speed", 0}, {"Force", 0}};
    }
  }
  return QVariantMap{{"blocks", blocks}, {"entities", entities}, {"scripts", scripts}};
}

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin while QApplication is constructed, so this has to be set first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  PrivateHome home;
  QApplication app(argc, argv);
  engine::Console::set_echo(false);

  engine::SceneTree tree;
  tree.set_headless(true);
  const QString path = QDir(home.path()).filePath("world.json");
  {
    // The inner scope closes the file, which flushes it, before the session is given its path.
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(engine::Json::write(world()));
  }
  auto* session = new ClientSession();
  session->set_link_registration_enabled(false);
  session->client_mode = true;
  session->world_path = path;
  // The factory captures the raw session pointer, so the session must be alive whenever a scene is
  // made; it is deleted only after the last measurement.
  tree.register_scene(QString::fromLatin1(Bootstrap::GAME_SCENE),
                      [session] { return GameScene::create(GameServices{session, nullptr, {}, {}}); });
  tree.change_scene(QString::fromLatin1(Bootstrap::GAME_SCENE));
  // The world is built over frames: wait for its host, not a fixed count.
  GameRoot* root = nullptr;
  GameWorldHost* host = nullptr;
  for (int frame = 0; frame < 600 && !host; ++frame) {
    tree.step_frames(1);
    root = qobject_cast<GameRoot*>(tree.current_scene());
    // host is set only from a non-null root, so the check on host after the loop covers both
    // pointers.
    host = root ? GameWorldHost::of(root) : nullptr;
  }
  if (!host) {
    std::printf("game_touch_update_bench: no game scene\n");
    return 1;
  }
  // Ids 2 to 16 add 15 remote players beside the local one. They stand at x = 14 to 112, among the
  // blocks of models 1 to 9.
  for (int p = 2; p <= 16; ++p) root->create_remote_player(p, QStringLiteral("p%1").arg(p), {float(p * 7), 1.0f, 3.0f}, {});
  tree.step_frames(1);

  constexpr int FRAMES = 300;
  qint64 ns = 0;
  QElapsedTimer t;
  for (int f = 0; f < FRAMES; ++f) {
    t.start();
    host->update_frame();
    ns += t.nsecsElapsed();
  }
  // A mean, so one slow frame raises it: 150,000,000 ns over 300 frames gives 500 µs, a ratio of
  // 0.50 to the target.
  const double us = double(ns) / 1e3 / FRAMES;
  // The parts: the dispatcher's test alone, and the scene's inputs to it.
  qint64 ns_test = 0, ns_inputs = 0;
  for (int f = 0; f < FRAMES; ++f) {
    t.start();
    const QVariantList players = host->touch_players();
    const QVariantList movers = MoverDescriptors::entries(host->mover_descriptors());
    ns_inputs += t.nsecsElapsed();
    t.start();
    host->dispatcher()->update_touches_all(players, movers);
    ns_test += t.nsecsElapsed();
  }
  qint64 ns_p = 0, ns_m = 0;
  {
    // Built once outside the timers, so the two sums below hold the test alone. An empty list for
    // the other side splits the cost between players and movers.
    const QVariantList players = host->touch_players();
    const QVariantList movers = MoverDescriptors::entries(host->mover_descriptors());
    for (int f = 0; f < FRAMES; ++f) {
      t.start();
      host->dispatcher()->update_touches_all(players, {});
      ns_p += t.nsecsElapsed();
      t.start();
      host->dispatcher()->update_touches_all({}, movers);
      ns_m += t.nsecsElapsed();
    }
  }
  qint64 ns_far = 0;
  // The blocks end near x = 597, so a player at x = 5000 can touch none of them: this is the cost
  // of a test that finds nothing.
  const QVariantList far{QVariantMap{{"pos", QVariant::fromValue(engine::vec3(5000, 0, 5000))}, {"who", "far"}}};
  for (int f = 0; f < FRAMES; ++f) {
    t.start();
    host->dispatcher()->update_touches_all(far, {});
    ns_far += t.nsecsElapsed();
  }
  std::printf("  one far player %.1f µs\n", double(ns_far) / 1e3 / FRAMES);
  std::printf("  players only %.1f µs, movers only %.1f µs\n", double(ns_p) / 1e3 / FRAMES, double(ns_m) / 1e3 / FRAMES);
  std::printf("  inputs %.1f µs, dispatcher test %.1f µs\n", double(ns_inputs) / 1e3 / FRAMES, double(ns_test) / 1e3 / FRAMES);
  int samples = 0;
  // A descriptor without samples counts as 0, because a missing value turns into an empty list.
  // Ten movers with 30 samples each give 300.
  for (const MoverDescriptor& d : host->mover_descriptors()) samples += int(MoverDescriptors::entries({d}).value(0).toMap().value("samples").toList().size());
  std::printf("game touch update: %d touch-sensitive blocks, %d players, %d movers (%d samples)\n", int(host->touch_blocks().size()),
              int(host->touch_players().size()), int(host->mover_descriptors().size()), samples);
  std::printf("  one update                 %8.1f µs\n", us);
  std::printf("  update / %.0f µs target: %.2f (%s)\n", TARGET_US, us / TARGET_US, us <= TARGET_US ? "met" : "missed");
  delete session;
  return 0;
}
