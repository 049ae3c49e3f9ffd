// What Group takes from a large selection: group_target_ids over 10,000
// selected blocks in 500 models, each inside the one before, 20 blocks each.

#include "support/timing.h"
#include "editor_model/game_main.h"
#include "editor_model/project_manager.h"
#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/world3d.h"
#include "studio/group_target.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// 1 * 500 * 20 gives the 10,000 selected blocks. The result line spells out those numbers as text,
// so it has to change with these constants.
constexpr int CHAINS = 1;
constexpr int DEPTH = 500;
constexpr int PER_MODEL = 20;
constexpr double TARGET_MS = 50.0;

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  engine::Console::set_echo(false);
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());

  engine::SceneTree tree;
  tree.set_headless(true);
  auto* world = new engine::World3D();
  tree.root()->add_child(world);
  auto* hub_node = new engine::Node3D(QStringLiteral("Hub"));
  world->add_child(hub_node);
  auto* pm = new ProjectManager();
  hub_node->add_child(pm);
  auto* gm = new GameMain();
  hub_node->add_child(gm);
  gm->init(hub_node, nullptr, pm, pm->file_io);

  QVariantList entities;
  QStringList selection;
  // Blocks go in before their models; the entities follow in one call after the bulk sync closes,
  // and a frame is stepped before timing.
  gm->begin_bulk_sync();
  for (int c = 0; c < CHAINS; ++c) {
    // Empty for the first model, which makes it the chain's root; each later one takes the model
    // before it as parent, so M0_499 lies 499 levels below M0_0.
    QString parent;
    for (int d = 0; d < DEPTH; ++d) {
      const QString model = QStringLiteral("M%1_%2").arg(c).arg(d);
      entities.append(QVariantMap{{"Id", model}, {"Type", "Model"}, {"Name", model}, {"ParentId", parent}});
      for (int i = 0; i < PER_MODEL; ++i) {
        const QString id = QStringLiteral("b%1_%2_%3").arg(c).arg(d).arg(i);
        gm->add_block_from_metadata(
            QVariantMap{{"id", id}, {"x", double(i)}, {"y", double(d)}, {"z", double(c)}, {"parent_id", model}});
        selection.append(id);
      }
      parent = model;
    }
  }
  gm->end_bulk_sync();
  gm->apply_entities_and_scripts(entities, {});
  tree.step(1.0 / 60.0);

  std::vector<double> runs;
  QStringList result;
  for (int r = 0; r < 7; ++r) runs.push_back(time_ms([&] { result = group_target_ids(*gm, selection); }));
  // Each chain goes in whole, as its outermost model.
  bool ok = result.size() == CHAINS;
  // The size test comes first, so result[c] can't run past the end. The one chain must come back
  // as E:M0_0.
  for (int c = 0; ok && c < CHAINS; ++c) ok = result[c] == QStringLiteral("E:M%1_0").arg(c);
  const double ms = median(runs);
  std::printf("%-44s median %8.2f ms  target %6.1f ms  ratio %.2f (under 1 meets it)%s\n",
              "group_target_ids, 10000 blocks in 500 models", ms, TARGET_MS, ms / TARGET_MS,
              ok ? "" : "  (FAILED: wrong answer)");
  // A wrong answer fails the run; a missed time target shows only in the ratio.
  return ok ? 0 : 1;
}
