// One motion step of a free drag in a 50,000-block world with the ribbon's
// grid and edge snapping on: the ray past the dragged block, the neighbour
// list and the edge snaps. Compared with its target and with the bare walk
// over the block list.

#include "engine/scene/mesh_node.h"
#include "studio/viewport/editor_viewport_interaction.h"
#include "studio/viewport/snap_modes.h"
#include "support/studio_grid_world.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <vector>

namespace {

constexpr int BLOCKS = 50000;
constexpr int SIDE = 224;
constexpr double TARGET_MS = 8.0;

class GriddedHost : public GridBenchHost {
public:
  bool grid_snap_enabled() const override { return true; }
  QString snap_text() override { return QStringLiteral("50"); }
  double parse_snap_value(const QString& text) override { return text.toDouble(); }
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  StudioGridWorld grid;
  if (!grid.open(BLOCKS, 0, SIDE)) return 1;
  SnapModes::_ensure_loaded();
  SnapModes::edge_enabled = true;

  GriddedHost host;
  host.cam = grid.cam;
  host.hub = grid.hub;
  EditorViewportInteraction ui(&host);

  // The block nearest the view's centre, pressed on its top.
  const QString id = QStringLiteral("b%1").arg((SIDE / 2) * SIDE + SIDE / 2);
  engine::MeshNode* block = grid.hub->get_game_main()->get_block_by_id(id);
  const engine::vec3 top = block->global_position() + engine::vec3(0.0f, 0.5f, 0.0f);
  const engine::vec2 at = grid.cam->unproject_position(top);
  ui.start_potential_drag(block, top, QPointF(at.x, at.y));
  ui.update_drag_at(QPointF(at.x + 20.0, at.y));
  if (!ui.drag.active) {
    std::printf("the drag did not start\n");
    return 1;
  }

  const Connector::BlockList& blocks = grid.hub->get_blocks();
  constexpr int RUNS = 41;
  std::vector<double> step_ms, walk_ms;
  double sink = 0.0;
  for (int i = 0; i < RUNS; ++i) {
    walk_ms.push_back(bare_block_walk_ms(blocks, sink));
    const QPointF mouse(at.x + 20.0 + (i % 7) * 9.0, at.y + (i % 3) * 5.0);
    QElapsedTimer t;
    t.start();
    ui.update_drag_at(mouse);
    step_ms.push_back(double(t.nsecsElapsed()) / 1e6);
    sink += block->global_position().x;
  }
  ui.end_drag();
  const double step = median(step_ms);
  const double walk = std::max(median(walk_ms), 1e-6);
  std::printf("blocks: %d, dragging: %s (checksum %.1f)\n", BLOCKS, qPrintable(id), sink);
  std::printf("free-drag motion step, grid and edge snapping on: median %.3f ms, bare list walk %.4f ms (%.0fx), "
              "target %.1f ms: ratio %.2fx\n",
              step, walk, step / walk, TARGET_MS, TARGET_MS / step);
  return 0;
}
