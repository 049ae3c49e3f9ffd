// The longest frame of a co-editing Studio that receives a partner's
// sculpture of 40 and of 120 operands, applied as a received block change is
// applied (the record handed to the world model, which rebuilds it), against
// the target: no frame over 50 ms while the bake runs.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <cmath>
#include <cstdio>

#include "editor_model/game_main.h"
#include "editor_model/project_manager.h"
#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "support/private_home.h"
#include "support/sculpture_cluster.h"
#include "world/sculpture_mesh_cache.h"

namespace {

constexpr double FRAME_TARGET_MS = 50.0;

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  PrivateHome home;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QCoreApplication app(argc, argv);
  engine::Console::set_echo(false);
  engine::SceneTree tree;
  tree.set_headless(true);
  auto* hub = new engine::Node(QStringLiteral("Hub"));
  tree.root()->add_child(hub);
  auto* pm = new ProjectManager();
  hub->add_child(pm);
  auto* gm = new GameMain();
  hub->add_child(gm);
  gm->init(hub, nullptr, pm, pm->file_io);

  std::printf("%-9s %12s %12s %8s\n", "operands", "bake_ms", "longest_ms", "frames");
  bool met = true;
  int n_block = 0;
  for (int n : {40, 120}) {
    SculptureMeshCache::memory().clear();
    QDir(SculptureMeshCache::folder()).removeRecursively();
    const QString id = QStringLiteral("partner_%1").arg(++n_block);
    const QVariantMap record{{"Id", id}, {"Type", "Sculpture"}, {"Name", "Sculpture"}, {"SculptureOps", sculpture_cluster(n)}};
    QElapsedTimer total;
    total.start();
    double longest = 0.0;
    int frames = 0;
    {
      // The frame in which the partner's change arrives.
      QElapsedTimer f;
      f.start();
      gm->apply_block_data(record);
      tree.step(1.0 / 60.0);
      longest = double(f.nsecsElapsed()) / 1e6;
      ++frames;
    }
    while ((gm->is_sculpt_rebuild_running() || frames < 3) && total.elapsed() < 120000) {
      QElapsedTimer f;
      f.start();
      tree.step(1.0 / 60.0);
      longest = std::max(longest, double(f.nsecsElapsed()) / 1e6);
      ++frames;
      QThread::msleep(16);  // a frame's worth of waiting for the display
    }
    const double ms = double(total.nsecsElapsed()) / 1e6;
    std::printf("%-9d %12.0f %12.2f %8d\n", n, ms, longest, frames);
    std::printf("  longest frame of the receiving Studio: %.2f ms, ratio to the %.0f ms target %.3f\n", longest,
                FRAME_TARGET_MS, longest / FRAME_TARGET_MS);
    met = met && longest < FRAME_TARGET_MS;
  }
  std::printf("%s\n", met ? "receiving frame target met" : "receiving frame target missed");
  return 0;
}
