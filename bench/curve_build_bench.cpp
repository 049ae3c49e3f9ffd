// "Build all" of the curve maker in a large Studio world: 50,000 blocks, a
// 200-block model copied 24 times at 15 degrees (4,800 new blocks) in one
// press, against its target and against copying the model as often without
// turning it.

#include "editor_model/game_main.h"
#include "studio/viewport/curve_maker.h"
#include "support/studio_grid_world.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>
#include <cstdio>
#include <memory>

namespace {

// Opens a grid world, puts the curve panel over a plain widget and drives it through a small host
// that stands in for the Studio's own. Picking a block, opening the panel and clicking its button
// is the order a user would follow. The growth in block count gives the number of copies, and it
// decides the exit code; the times do not.
constexpr int BLOCKS = 50000;
constexpr int MODEL_BLOCKS = 200;
constexpr int SIDE = 224;
constexpr double TARGET_MS = 1500.0;

// Holds plain pointers and owns nothing. They must be set before the panel gets the host, and the
// grid they point into is declared before the view, so it outlives the panel.
class BenchCurveHost : public CurveMakerHost {
public:
  Connector* the_hub = nullptr;
  engine::Camera3D* cam = nullptr;
  QuietExplorer* tree = nullptr;
  Connector* hub() override { return the_hub; }
  GameMain* game_main() override { return the_hub->get_game_main(); }
  engine::Camera3D* camera() const override { return cam; }
  ExplorerView* explorer() const override { return tree; }
  void on_entity_selected(const QString& id) override {
    the_hub->select_block_ids(the_hub->get_game_main()->get_entity_member_ids(id), false);
  }
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  StudioGridWorld grid;
  if (!grid.open(BLOCKS, MODEL_BLOCKS, SIDE)) return 1;
  Connector* hub = grid.hub;
  GameMain* gm = hub->get_game_main();
  // Set before b0 is picked, so that it already holds for that selection.
  hub->edits().selection().whole_model = true;

  QWidget view;
  view.resize(1280, 720);
  view.show();
  auto* panel = new CurveMaker(&view);
  auto host = std::make_unique<BenchCurveHost>();
  host->the_hub = hub;
  host->cam = grid.cam;
  host->tree = &grid.explorer;
  panel->set_builder(std::move(host));
  hub->select_block(QStringLiteral("b0"), false);
  panel->open_panel();

  const int before = gm->block_count();
  // click() runs directly connected slots before it returns, so their work falls inside the
  // timing.
  const double build = time_ms([&] { panel->build_all_button->click(); });
  const int made = gm->block_count() - before;
  grid.tree.step(1.0 / 60.0);

  // The same copies without turning them, selecting or previewing.
  const int before_plain = gm->block_count();
  const double plain = time_ms([&] {
    gm->begin_bulk_sync();
    for (int k = 0; k < 24; ++k) gm->duplicate_entity(QStringLiteral("M"), true);
    gm->end_bulk_sync();
  });
  const int made_plain = gm->block_count() - before_plain;

  std::printf("world: %d blocks, model: %d blocks, copies made: %d (%d plain)\n", BLOCKS, MODEL_BLOCKS, made,
              made_plain);
  // The last ratio is target over time, so above 1 meets it: 750 ms prints 2.00x.
  std::printf("build all, 24 copies at 15 deg: %.1f ms, plain copies %.1f ms (%.2fx), target %.0f ms: ratio %.2fx\n",
              build, plain, build / std::max(plain, 1e-6), TARGET_MS, TARGET_MS / build);
  // Expects 24 * 200 = 4,800 new blocks from the settings the panel opens with.
  return made == 24 * MODEL_BLOCKS ? 0 : 1;
}
