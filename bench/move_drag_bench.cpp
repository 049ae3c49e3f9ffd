// One frame of dragging a block on the move arrows in a 50,000-block world
// with face and tilt snapping on: the neighbour list, the snaps, the search
// for a tilted block underneath and the arrows placed again. Compared with
// its target and with the bare walk over the block list.

#include "engine/scene/mesh_node.h"
#include "studio/viewport/move_tool.h"
#include "studio/viewport/snap_modes.h"
#include "support/studio_grid_world.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <cstdio>
#include <vector>

namespace {

constexpr int BLOCKS = 50000;
constexpr int SIDE = 224;
constexpr double TARGET_MS = 8.0;

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  StudioGridWorld grid;
  if (!grid.open(BLOCKS, 0, SIDE)) return 1;
  Connector* hub = grid.hub;
  engine::Camera3D* cam = grid.cam;
  SnapModes::_ensure_loaded();
  SnapModes::edge_enabled = true;
  SnapModes::slope_enabled = true;

  // The block nearest the view's centre, selected with the move tool on.
  const QString id = QStringLiteral("b%1").arg((SIDE / 2) * SIDE + SIDE / 2);
  hub->select_block(id, false);
  hub->activate_only_tool(QStringLiteral("move"));
  auto* tool = qobject_cast<MoveTool*>(hub->get_move_tool());
  if (!tool || tool->move_arrows.size() != 6) {
    std::printf("no arrows\n");
    return 1;
  }
  std::optional<QPointF> mouse;
  tool->mouse_source = [&mouse] { return mouse; };
  tool->left_held = [] { return true; };
  tool->key_held = [](Qt::Key) { return false; };

  engine::StaticBody* arrow = tool->move_arrows.first();
  const engine::vec2 at = cam->unproject_position(arrow->global_transform().xform(engine::vec3(0, 0.7f, 0)));
  mouse = QPointF(at.x, at.y);
  QMouseEvent press(QEvent::MouseButtonPress, *mouse, *mouse, *mouse, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  engine::InputEvent ev{&press};
  tool->handle_input(ev);
  mouse = QPointF(at.x + 20.0, at.y);
  tool->process(1.0 / 60.0);  // the drag starts
  if (!tool->is_dragging) {
    std::printf("the drag did not start\n");
    return 1;
  }

  const Connector::BlockList& blocks = hub->get_blocks();
  constexpr int RUNS = 41;
  std::vector<double> frame_ms, walk_ms;
  double sink = 0.0;
  for (int i = 0; i < RUNS; ++i) {
    walk_ms.push_back(bare_block_walk_ms(blocks, sink));
    mouse = QPointF(at.x + 20.0 + (i % 7) * 9.0, at.y);
    QElapsedTimer t;
    t.start();
    tool->process(1.0 / 60.0);
    frame_ms.push_back(double(t.nsecsElapsed()) / 1e6);
    sink += tool->drag_block ? tool->drag_block->global_position().x : 0.0f;
  }
  const double frame = median(frame_ms);
  const double walk = std::max(median(walk_ms), 1e-6);
  std::printf("blocks: %d, dragging: %s (checksum %.1f)\n", BLOCKS, qPrintable(id), sink);
  std::printf("drag frame, face and tilt snapping on: median %.3f ms, bare list walk %.4f ms (%.0fx), "
              "target %.1f ms: ratio %.2fx\n",
              frame, walk, frame / walk, TARGET_MS, TARGET_MS / frame);
  return 0;
}
