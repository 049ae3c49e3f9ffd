// The scene explorer over a chain of 50,000 models, each inside the one before,
// with a block at the bottom: the longest frame of opening it (a rebuild at
// once and one spread over frames), of rebuilding it again (the old rows
// freed meanwhile) and of a search, each against the 100 ms frame target.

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

namespace {

constexpr int DEPTH = 50000;
constexpr double FRAME_TARGET_MS = 100.0;

double ms_since(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

void report(const char* what, double ms, int frames) {
  std::printf("%-44s %9.1f ms over %5d frames  target %5.0f ms  ratio %.2f (under 1 meets it)\n", what, ms, frames,
              FRAME_TARGET_MS, ms / FRAME_TARGET_MS);
}

// The call, then frames until the explorer is idle (rows built and old ones freed).
template <class F> double longest_frame(engine::SceneTree& tree, SceneExplorer& explorer, F&& call, int* frames) {
  QElapsedTimer t;
  t.start();
  call();
  QApplication::processEvents();
  double longest = ms_since(t);
  *frames = 0;
  while ((explorer.is_rebuilding() || explorer.is_freeing_rows()) && *frames < 1000000) {
    t.restart();
    tree.step(1.0 / 60.0);
    QApplication::processEvents();
    longest = std::max(longest, ms_since(t));
    ++*frames;
  }
  return longest;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  engine::Console::set_echo(false);
  engine::SceneTree tree;
  tree.set_headless(true);

  QVariantList entities, scripts;
  for (int i = 0; i < DEPTH; ++i) {
    QVariantMap e{{"Id", QStringLiteral("m%1").arg(i)}, {"Type", "Model"}, {"Name", QStringLiteral("Model %1").arg(i)}};
    if (i > 0) e.insert(QStringLiteral("ParentId"), QStringLiteral("m%1").arg(i - 1));
    entities << e;
  }
  auto bottom = std::make_unique<engine::MeshNode>();
  bottom->set_meta(BlockKeys::ID, QStringLiteral("b0"));
  bottom->set_meta(BlockKeys::NAME, QStringLiteral("Bottom"));
  bottom->set_meta(BlockKeys::PARENT_ID, QStringLiteral("m%1").arg(DEPTH - 1));
  const SceneExplorer::BlockList blocks{QPointer<engine::MeshNode>(bottom.get())};

  SceneExplorer explorer;
  explorer.resize(320, 600);
  explorer.show();
  QApplication::processEvents();

  std::printf("scene explorer: a chain of %d models with a block at the bottom\n", DEPTH);
  int frames = 0;
  double ms = longest_frame(tree, explorer, [&] { explorer.update_all_chunked(entities, scripts, blocks); }, &frames);
  report("open, spread rebuild: longest frame", ms, frames);
  ms = longest_frame(tree, explorer, [&] { explorer.update_all_chunked(entities, scripts, blocks); }, &frames);
  report("again, old rows freed: longest frame", ms, frames);
  ms = longest_frame(tree, explorer, [&] { explorer.update_all(entities, scripts, blocks); }, &frames);
  report("rebuild at once: longest frame", ms, frames);
  ms = longest_frame(tree, explorer, [&] { explorer.set_search_query(QStringLiteral("bottom")); }, &frames);
  report("search: longest frame", ms, frames);
  ms = longest_frame(tree, explorer, [&] { explorer.set_search_query(QString()); }, &frames);
  report("search cleared: longest frame", ms, frames);
  const bool found = explorer.focus_object(QStringLiteral("b0"));
  std::printf("bottom block row found: %s\n", found ? "yes" : "no");
  return 0;
}
