// The scene explorer over a large world: 10,000 blocks in 200 models with 200
// scripts. Times the rebuild at once, the longest frame of the rebuild spread
// over frames, and a search over every row, each against its target.

#include "support/timing.h"
#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/mesh_node.h"
#include "studio/panels/scene_explorer.h"
#include "world/block_keys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Feeds made-up entity and script records and bare mesh nodes straight to the explorer, with no
// world model behind it. Each run does the rebuild at once, then the spread one, then the search,
// all on the same widget and the same data. The median over the runs is what gets compared with
// the targets. The scene tree is there to give the spread rebuild its frames.
constexpr int MODELS = 200;
constexpr int BLOCKS_PER_MODEL = 50;
constexpr double REBUILD_TARGET_MS = 250.0;
constexpr double FRAME_TARGET_MS = 4.0;
constexpr double SEARCH_TARGET_MS = 50.0;


double ms_since(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// The ratio is time over target, so 5 ms against 4 ms prints 1.25 and misses.
void report(const char* what, double ms, double target) {
  std::printf("%-34s %8.2f ms  target %6.1f ms  ratio %.2f (under 1 meets it)\n", what, ms, target, ms / target);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  engine::Console::set_echo(false);
  engine::SceneTree tree;
  tree.set_headless(true);

  // This vector owns the nodes, while the block list holds only weak pointers to them. It must
  // stay alive as long as the explorer uses the list, which is why it is declared first.
  std::vector<std::unique_ptr<engine::MeshNode>> nodes;
  SceneExplorer::BlockList blocks;
  QVariantList entities, scripts;
  for (int m = 0; m < MODELS; ++m) {
    const QString model = QStringLiteral("m%1").arg(m);
    entities << QVariantMap{{"Id", model}, {"Type", "Model"}, {"Name", QStringLiteral("Model %1").arg(m)}};
    scripts << QVariantMap{{"Id", QStringLiteral("s%1").arg(m)}, {"Name", "Script"}, {"ParentId", model}};
    for (int b = 0; b < BLOCKS_PER_MODEL; ++b) {
      auto node = std::make_unique<engine::MeshNode>();
      node->set_meta(BlockKeys::ID, QStringLiteral("b%1_%2").arg(m).arg(b));
      // Names are numbered through the whole world: block 7 of model 3 has the id b3_7 and the
      // name Block 157.
      node->set_meta(BlockKeys::NAME, QStringLiteral("Block %1").arg(m * BLOCKS_PER_MODEL + b));
      node->set_meta(BlockKeys::TYPE, b % 3 ? "Cube" : "Sphere");
      node->set_meta(BlockKeys::PARENT_ID, model);
      blocks << QPointer<engine::MeshNode>(node.get());
      nodes.push_back(std::move(node));
    }
  }

  SceneExplorer explorer;
  explorer.resize(320, 600);
  explorer.show();
  explorer.update_all(entities, scripts, blocks);  // warm-up
  QApplication::processEvents();

  constexpr int RUNS = 9;
  std::vector<double> rebuild_ms, frame_ms, search_ms;
  for (int i = 0; i < RUNS; ++i) {
    QElapsedTimer t;
    t.start();
    explorer.update_all(entities, scripts, blocks);
    rebuild_ms.push_back(ms_since(t));
    // Handles the events left by the rebuild here, so they do not run inside the next timing.
    QApplication::processEvents();

    // Every piece of the spread rebuild: the call itself, then each frame.
    bool done = false;
    double longest = 0.0;
    t.restart();
    // The callback is what ends the loop below. The call itself counts as the first step, since
    // its work also holds up a frame.
    explorer.update_all_chunked(entities, scripts, blocks, [&done] { done = true; });
    longest = ms_since(t);
    std::vector<double> steps{longest};
    while (!done) {
      t.restart();
      tree.step(1.0 / 60.0);
      steps.push_back(ms_since(t));
      longest = std::max(longest, steps.back());
    }
    if (i == 0 && qEnvironmentVariableIsSet("ZV_BENCH_DETAIL")) {
      std::printf("first %.2f, second %.2f, last %.2f, frames %zu, median frame %.3f\n", steps[0], steps[1],
                  steps.back(), steps.size(), median(steps));
    }
    // One value per run, the worst step of that run, so the printed figure is the median of the
    // worst steps and not of all frames.
    frame_ms.push_back(longest);

    t.restart();
    explorer.set_search_query(QStringLiteral("block 12"));
    search_ms.push_back(ms_since(t));
    // Clears the search outside the timing, so the next run's rebuild starts with no query set.
    explorer.set_search_query(QString());
  }

  std::printf("scene explorer: %d blocks in %d models, %d scripts; median of %d runs\n", MODELS * BLOCKS_PER_MODEL,
              MODELS, MODELS, RUNS);
  report("rebuild at once", median(rebuild_ms), REBUILD_TARGET_MS);
  report("longest frame of a spread rebuild", median(frame_ms), FRAME_TARGET_MS);
  report("search over all rows", median(search_ms), SEARCH_TARGET_MS);
  return 0;
}
