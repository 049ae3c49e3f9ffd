// The longest frame of the main loop while a sculpture of 40 and of 250
// operands bakes (a cluster of overlapping cubes, spheres and cylinders, every
// fifth carving), and how long each bake takes, against the targets: no frame
// over 50 ms, 40 operands baked within 2 s and 250 within 30 s. Also the
// longest bake that still runs inline (below the worker threshold).

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <cmath>
#include <cstdio>

#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "support/private_home.h"
#include "support/sculpture_cluster.h"
#include "support/timing.h"
#include "world/sculpture_bake.h"
#include "world/sculpture_mesh_cache.h"

namespace {

constexpr double FRAME_TARGET_MS = 50.0;

void clear_cache() {
  SculptureMeshCache::memory().clear();
  QDir(SculptureMeshCache::folder()).removeRecursively();
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  PrivateHome home;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QCoreApplication app(argc, argv);
  engine::Console::set_echo(false);
  engine::SceneTree tree;
  tree.set_headless(true);

  std::printf("%-9s %12s %12s %10s %8s\n", "operands", "bake_ms", "longest_ms", "frames", "kind");
  bool all_met = true;
  QList<int> sizes{40, 250};
  if (qEnvironmentVariableIsSet("ZV_BENCH_SIZES")) {
    sizes.clear();
    for (const QString& v : qEnvironmentVariable("ZV_BENCH_SIZES").split(',')) sizes << v.toInt();
  }
  for (int n : sizes) {
    clear_cache();
    const QVariantList ops = sculpture_cluster(n);
    QElapsedTimer total;
    total.start();
    double longest = 0.0;
    int frames = 0;
    engine::Task<SculptureBake::Result> t =
        SculptureBake::bake(ops, false, glm::dvec3(0.0), SculptureBake::Face::Studio, &tree, {});
    while (!t.done()) {
      QElapsedTimer f;
      f.start();
      tree.step(1.0 / 60.0);
      longest = std::max(longest, double(f.nsecsElapsed()) / 1e6);
      ++frames;
      QThread::msleep(16);  // a frame's worth of waiting for the display
    }
    const double ms = double(total.nsecsElapsed()) / 1e6;
    const SculptureBake::Result r = t.await_resume();
    const double bake_target = n <= 40 ? 2000.0 : 30000.0;
    std::printf("%-9d %12.0f %12.2f %10d %8s\n", n, ms, longest, frames, SculptureBake::kind_name(r.kind));
    std::printf("  bake of %d operands: %.0f ms, ratio to the %.0f ms target %.3f\n", n, ms, bake_target,
                ms / bake_target);
    std::printf("  longest frame while it baked: %.2f ms, ratio to the %.0f ms target %.3f\n", longest,
                FRAME_TARGET_MS, longest / FRAME_TARGET_MS);
    all_met = all_met && ms < bake_target && longest < FRAME_TARGET_MS;
  }

  // The biggest bakes kept on the main thread: a cube carved by game spheres up to the threshold.
  double inline_worst = 0.0;
  for (const char* face_name : {"studio", "game"}) {
    const auto face = QByteArray(face_name) == "game" ? SculptureBake::Face::Game : SculptureBake::Face::Studio;
    QVariantList ops = sculpture_cluster(1);
    for (int i = 1; i < 40; ++i) {
      QVariantList more = sculpture_cluster(i + 1);
      if (SculptureBake::runs_apart(SculptureOperand::read_list(more), face)) break;
      ops = more;
    }
    clear_cache();
    std::vector<double> runs;
    for (int k = 0; k < 5; ++k) {
      clear_cache();
      runs.push_back(time_ms([&] {
        engine::Task<SculptureBake::Result> t = SculptureBake::bake(ops, false, glm::dvec3(0.0), face, nullptr, {});
        (void)t.await_resume();
      }));
    }
    inline_worst = std::max(inline_worst, median(runs));
    std::printf("largest inline bake (%s, %lld operands): %.2f ms\n", face_name, qint64(ops.size()), median(runs));
  }
  std::printf("largest inline bake: %.2f ms, ratio to a 16 ms frame %.3f\n", inline_worst, inline_worst / 16.0);
  std::printf("%s\n", all_met ? "all sculpture frame targets met" : "a sculpture frame target missed");
  return 0;
}
