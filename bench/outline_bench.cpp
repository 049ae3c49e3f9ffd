// Outlines and the marquee in a large Studio world: 50,000 blocks with one
// outline around a 10,000-block model. The per-frame outline refresh while
// nothing moves and in each frame of a drag of one member (the box measured
// again), and a marquee release over the whole view, each against its target.

#include "support/timing.h"
#include "engine/scene/mesh_node.h"
#include "studio/edit/edits.h"
#include "studio/viewport/editor_viewport_interaction.h"
#include "studio/viewport/outline_selection.h"
#include "support/studio_grid_world.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int BLOCKS = 50000;
constexpr int MODEL_BLOCKS = 10000;
constexpr int SIDE = 224;  // grid side, SIDE² >= BLOCKS
constexpr double STILL_TARGET_MS = 0.05;
constexpr double DRAG_TARGET_MS = 4.0;
constexpr double MARQUEE_TARGET_MS = 10.0;

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  StudioGridWorld grid;
  if (!grid.open(BLOCKS, MODEL_BLOCKS, SIDE)) return 1;
  engine::SceneTree& tree = grid.tree;
  Connector* hub = grid.hub;
  engine::Camera3D* cam = grid.cam;

  auto* sel = qobject_cast<Selection*>(hub->get_selection());
  if (!sel) {
    std::printf("the hub has no outline drawer\n");
    return 1;
  }
  grid.select_model();
  tree.step(1.0 / 60.0);

  constexpr int RUNS = 101;
  std::vector<double> still_ms, drag_ms;
  for (int i = 0; i < RUNS; ++i) still_ms.push_back(time_ms([&] { sel->refresh(false); }));
  engine::MeshNode* member = sel->outlines.empty() || sel->outlines[0].members.isEmpty()
                                 ? nullptr
                                 : sel->outlines[0].members.first().data();
  if (!member) {
    std::printf("the model's outline has no members\n");
    return 1;
  }
  const engine::vec3 start = member->position();
  // The door tells the frame's move; the outline measures its box again.
  for (int i = 0; i < 21; ++i) {
    member->set_position(start + engine::vec3(0.1f * float(i + 1), 0.0f, 0.0f));
    drag_ms.push_back(time_ms([&] {
      hub->edits().tell_moving({member});
      sel->refresh(false);
    }));
  }
  member->set_position(start);

  QWidget panel;
  panel.resize(1280, 720);
  GridBenchHost& host = grid.host;
  host.panel = &panel;
  EditorViewportInteraction ui(&host);
  // A marquee in the middle of the view: every block is walked, a few are taken.
  const QRectF middle(560, 300, 160, 120);
  std::vector<double> marquee_ms, whole_ms, walk_ms;
  int taken = 0;
  int whole_taken = 0;
  for (int i = 0; i < 11; ++i) {
    ui.begin_marquee(middle.topLeft());
    ui.marquee_current = middle.bottomRight();
    marquee_ms.push_back(time_ms([&] { ui.finish_marquee(); }));
    taken = int(hub->get_multi_selection().size());
    walk_ms.push_back(time_ms([&] { ui.marquee_ids(middle); }));
    whole_ms.push_back(time_ms([&] { whole_taken = int(ui.marquee_ids(QRectF(0, 0, 1280, 720)).size()); }));
  }

  const double still = median(still_ms);
  const double drag = median(drag_ms);
  const double marquee = median(marquee_ms);
  std::printf("blocks: %d, outlined model: %d blocks, outlines: %d\n", BLOCKS, MODEL_BLOCKS, sel->get_outline_count());
  std::printf("outline refresh, nothing moves:  median %.4f ms, target %.2f ms: ratio %.2fx\n", still,
              STILL_TARGET_MS, STILL_TARGET_MS / std::max(still, 1e-6));
  std::printf("outline refresh, a drag under way: median %.3f ms, target %.1f ms: ratio %.2fx\n", drag,
              DRAG_TARGET_MS, DRAG_TARGET_MS / drag);
  std::printf("finish_marquee over all blocks (%d taken): median %.3f ms, target %.1f ms: ratio %.2fx\n", taken,
              marquee, MARQUEE_TARGET_MS, MARQUEE_TARGET_MS / marquee);
  std::printf("  (finding the %d blocks of that marquee: median %.3f ms, target %.1f ms: ratio %.2fx; the rest is the\n"
              "   hub's set_multi_selection mirroring the rows to the explorer)\n",
              taken, median(walk_ms), MARQUEE_TARGET_MS, MARQUEE_TARGET_MS / median(walk_ms));
  std::printf("  (a marquee over the whole view takes %d blocks; finding them: median %.3f ms)\n", whole_taken,
              median(whole_ms));
  return 0;
}
