// What a large viewport selection means: selected_mixed_targets over a
// multi-selection of 10,000 blocks, 100 whole models of 99 blocks and 100
// loose blocks, in a world of 10,000 blocks.

#include "support/timing.h"
#include "support/world_model_world.h"
#include "studio/edit/editor_model_ops.h"
#include "editor_model/game_main.h"
#include "engine/core/console.h"

#include <QApplication>
#include <cstdio>

namespace {

constexpr int MODELS = 100;
constexpr int PER_MODEL = 99;
constexpr double TARGET_MS = 20.0;

// Answers from two plain fields, so main decides the selection and no viewport is needed.
struct Hub : CommandHub {
  GameMain* gm = nullptr;
  QStringList multi;
  GameMain* game_main() override { return gm; }
  QStringList get_multi_selection() override { return multi; }
};

struct Root : CommandRoot {
  Hub* hub = nullptr;
  CommandHub* _ensure_connector() override { return hub; }
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  engine::Console::set_echo(false);
  WorldModelWorld w;
  engine::SceneTree& tree = w.tree;
  GameMain* gm = w.gm;

  Hub hub;
  hub.gm = gm;
  QVariantList entities;
  // The blocks go in between the begin and end calls and name parents M0 to M99, whose entities
  // are applied only afterwards.
  gm->begin_bulk_sync();
  for (int m = 0; m < MODELS; ++m) {
    const QString model = QStringLiteral("M%1").arg(m);
    entities.append(QVariantMap{{"Id", model}, {"Type", "Model"}, {"Name", model}, {"ParentId", ""}});
    for (int i = 0; i < PER_MODEL; ++i) {
      const QString id = QStringLiteral("m%1_%2").arg(m).arg(i);
      // A third of each model hangs below its first block.
      const QString parent = i > 0 && i % 3 == 0 ? QStringLiteral("m%1_0").arg(m) : model;
      // In model 2, m2_1 and m2_2 sit directly under M2, while m2_3 goes under m2_0, which was
      // added before it. This nests 32 of the 99 blocks, those with i = 3, 6 and so on to 96.
      gm->add_block_from_metadata(QVariantMap{{"id", id}, {"x", double(i)}, {"z", double(m)}, {"parent_id", parent}});
      hub.multi.append(id);
    }
    const QString loose = QStringLiteral("l%1").arg(m);
    gm->add_block_from_metadata(QVariantMap{{"id", loose}, {"x", -1.0}, {"z", double(m)}});
    hub.multi.append(loose);
  }
  gm->end_bulk_sync();
  gm->apply_entities_and_scripts(entities, {});
  // Steps the tree once before the timing starts, so the work of this step is not counted in the
  // first run.
  tree.step(1.0 / 60.0);

  Root root;
  root.hub = &hub;
  EditorModelOps ops;
  ops.init(&root, nullptr);
  std::vector<double> runs;
  EditorModelOps::MixedTargets t;
  for (int r = 0; r < 7; ++r) runs.push_back(time_ms([&] { t = ops.selected_mixed_targets(); }));
  // Every block of each model is selected, so the 9,900 members must come back as 100 models,
  // beside the 100 loose blocks. The counts of the last run are compared, not the ids.
  const bool ok = t.entities.size() == MODELS && t.blocks.size() == MODELS;
  const double ms = median(runs);
  std::printf("%-44s median %8.2f ms  target %6.1f ms  ratio %.2f (under 1 meets it)%s\n",
              "selected_mixed_targets, 10000 blocks", ms, TARGET_MS, ms / TARGET_MS, ok ? "" : "  (FAILED: wrong answer)");
  // A wrong answer fails the run; a slow one does not.
  return ok ? 0 : 1;
}
