// Importing a 5,000-block model into the Studio's world model (one entity,
// a few lights and labels on its blocks): the whole import and the longest
// frame it takes, against a world of 5,000 blocks already there.

#include "support/timing.h"
#include "support/world_model_world.h"
#include "editor_model/game_main.h"
#include "engine/core/console.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int BLOCKS = 5000;
constexpr double FRAME_TARGET_MS = 16.0;

QVariantMap model_data() {
  QVariantList blocks, nested;
  for (int i = 0; i < BLOCKS; ++i) {
    // Layers of 70 by 70: the first 4,900 blocks lie at y = 0 and the last 100 at y = 1, so b4999
    // is at x = 29, z = 1.
    blocks.append(QVariantMap{{"id", QStringLiteral("b%1").arg(i)}, {"type", "Cube"}, {"parent_id", "m"},
                              {"x", (i % 70) * 1.0}, {"y", (i / 4900) * 1.0}, {"z", ((i / 70) % 70) * 1.0}});
  }
  // One child on every 200th block, Sound and Light in turn: c19 is a Light on b3800. The highest
  // index has to stay below BLOCKS for its parent to exist.
  for (int i = 0; i < 20; ++i) {
    const QString type = i % 2 ? QStringLiteral("Light") : QStringLiteral("Sound");
    nested.append(QVariantMap{{"Id", QStringLiteral("c%1").arg(i)}, {"Type", type}, {"ParentId", QStringLiteral("b%1").arg(i * 200)}});
  }
  return {{"format", "zvmodel"}, {"version", 1},
          {"entity", QVariantMap{{"Id", "m"}, {"Type", "Model"}, {"Name", "Big"}, {"blocks", blocks}, {"nested", nested}}}};
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  engine::Console::set_echo(qEnvironmentVariableIsSet("ZV_BENCH_FRAMES"));
  WorldModelWorld w;
  engine::SceneTree& tree = w.tree;
  GameMain* gm = w.gm;
  gm->begin_bulk_sync();
  // The w ids keep these blocks apart from the model's b ids, and they lie at x = -5 to -74.
  for (int i = 0; i < BLOCKS; ++i)
    gm->add_block_from_metadata(QVariantMap{{"id", QStringLiteral("w%1").arg(i)}, {"type", "Cube"}, {"x", -5.0 - i % 70}, {"z", double(i / 70)}});
  gm->end_bulk_sync();
  tree.step(1.0 / 60.0);

  std::vector<double> idle;
  for (int i = 0; i < 10; ++i) idle.push_back(time_ms([&] { tree.step(1.0 / 60.0); }));
  const QVariantMap data = model_data();
  QElapsedTimer total;
  // Started before the call, so the total includes the stretch that runs inside it.
  total.start();
  QElapsedTimer frame;
  frame.start();
  // The first stretch runs inside the call, before the first frame.
  engine::Task<QString> task = gm->import_model_data(data, glm::dvec3(0.0, 0.5, 0.0));
  double longest = double(frame.nsecsElapsed()) / 1e6;
  int frames = 0;
  double handover_frame = 0.0, longest_own = longest;
  // The frame cap ends the wait for a task that doesn't finish; ok below then comes out false.
  while (!task.done() && frames < 10000) {
    // Read before the step, since a change from syncing to not syncing within this frame marks the
    // hand-over frame.
    const bool bulk = gm->is_bulk_syncing();
    frame.restart();
    tree.step(1.0 / 60.0);
    const double ms = double(frame.nsecsElapsed()) / 1e6;
    if (qEnvironmentVariableIsSet("ZV_BENCH_FRAMES")) std::printf("frame %d %.2f ms\n", frames, ms);
    // longest takes in every frame, longest_own leaves out the hand-over one. After a first
    // stretch of 4 ms, frames of 5, 30 and 9 ms with the hand-over second give 30 and 9.
    longest = std::max(longest, ms);
    // The frame that closed the bulk sync ends with the project hand-over.
    if (bulk && !gm->is_bulk_syncing()) handover_frame = ms;
    else longest_own = std::max(longest_own, ms);
    ++frames;
  }
  const double total_ms = double(total.nsecsElapsed()) / 1e6;
  std::vector<double> idle_after;
  for (int i = 0; i < 10; ++i) idle_after.push_back(time_ms([&] { tree.step(1.0 / 60.0); }));
  // done() is tested first, so the result is read only from a finished task. The import must
  // return a non-empty string and the world must hold 10,000 blocks, 5,000 old and 5,000 new.
  const bool ok = task.done() && !task.await_resume().isEmpty() && gm->block_count() == 2 * BLOCKS;
  std::printf("%-44s %8.1f ms over %d frames%s\n", "import of a 5000-block model, total", total_ms, frames,
              ok ? "" : "  (FAILED: import incomplete)");
  std::printf("%-44s %8.2f ms before, %.2f ms after\n", "  an idle frame (no import)", median(idle), median(idle_after));
  // The frame after the bulk sync closes hands the whole world's blocks to the project document.
  std::vector<double> handovers;
  for (int i = 0; i < 3; ++i) {
    // Repeats the hand-over on its own, sync then flush, to show how much of that frame it
    // accounts for.
    handovers.push_back(time_ms([&] {
      gm->_sync_blocks_to_project();
      gm->_flush_blocks_to_project();
    }));
  }
  std::printf("%-44s %8.2f ms (10000 blocks; that frame took %.2f ms)\n", "  of it: one block hand-over to the project",
              median(handovers), handover_frame);
  std::printf("%-44s %8.2f ms  target %6.1f ms  ratio %.2f\n", "  longest frame but the hand-over's", longest_own,
              FRAME_TARGET_MS, longest_own / FRAME_TARGET_MS);
  std::printf("%-44s %8.2f ms  target %6.1f ms  ratio %.2f (under 1 meets it)\n", "  longest frame", longest, FRAME_TARGET_MS,
              longest / FRAME_TARGET_MS);
  return ok ? 0 : 1;
}
