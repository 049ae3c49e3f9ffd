// Frames of dragging a resize handle in a 50,000-block world: a group frame
// scaling a 1,000-block model (each member found through the world model's
// index) and a frame of one block with length snapping on (a neighbour
// record for every other block). Each is compared with its target and with
// the bare walk over the block list.

#include "engine/physics/static_body.h"
#include "engine/scene/mesh_node.h"
#include "studio/viewport/resize_tool.h"
#include "studio/viewport/snap_modes.h"
#include "support/studio_grid_world.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStringList>
#include <cstdio>
#include <vector>

namespace {

constexpr int BLOCKS = 50000;
constexpr int MODEL_BLOCKS = 1000;
constexpr int SIDE = 224;
constexpr double TARGET_MS = 8.0;
constexpr int RUNS = 41;

struct Result {
  double frame = 0.0;
  double walk = 0.0;
  bool ok = false;
};

// Presses the +X handle with the camera in front of it, then times frames
// of dragging it sideways.
Result drag_plus_x(StudioGridWorld& grid, ResizeTool* tool) {
  Result r;
  if (tool->resize_handles.size() != 6) return r;
  engine::StaticBody* handle = tool->resize_handles.first();
  const engine::vec3 at = handle->global_position();
  grid.cam->set_rotation(engine::vec3(0.0f));
  grid.cam->set_position(at + engine::vec3(0.0f, 0.0f, 12.0f));
  grid.tree.step(1.0 / 60.0);
  const engine::vec2 p = grid.cam->unproject_position(handle->global_position());
  std::optional<QPointF> mouse = QPointF(p.x, p.y);
  tool->mouse_source = [&mouse] { return mouse; };
  tool->left_held = [] { return true; };
  tool->key_held = [](Qt::Key) { return false; };
  QMouseEvent press(QEvent::MouseButtonPress, *mouse, *mouse, *mouse, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  engine::InputEvent ev{&press};
  tool->handle_input(ev);
  mouse = QPointF(p.x + 20.0, p.y);
  tool->process(1.0 / 60.0);
  if (!tool->is_dragging) return r;

  const Connector::BlockList& blocks = grid.hub->get_blocks();
  std::vector<double> frame_ms, walk_ms;
  double sink = 0.0;
  for (int i = 0; i < RUNS; ++i) {
    walk_ms.push_back(bare_block_walk_ms(blocks, sink));
    mouse = QPointF(p.x + 20.0 + (i % 7) * 9.0, p.y);
    frame_ms.push_back(time_ms([&] { tool->process(1.0 / 60.0); }));
  }
  r.frame = median(frame_ms);
  r.walk = std::max(median(walk_ms), 1e-6);
  r.ok = sink > 0.0;
  QMouseEvent up(QEvent::MouseButtonRelease, *mouse, *mouse, *mouse, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  engine::InputEvent up_ev{&up};
  tool->handle_input(up_ev);
  tool->left_held = [] { return false; };
  tool->process(1.0 / 60.0);
  return r;
}

void report(const char* what, const Result& r) {
  std::printf("%s: median %.3f ms, bare list walk %.4f ms (%.0fx), target %.1f ms: ratio %.2fx\n", what, r.frame,
              r.walk, r.frame / r.walk, TARGET_MS, TARGET_MS / r.frame);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  StudioGridWorld grid;
  if (!grid.open(BLOCKS, MODEL_BLOCKS, SIDE)) return 1;
  Connector* hub = grid.hub;
  auto* tool = qobject_cast<ResizeTool*>(hub->get_resize_tool());
  if (!tool) return 1;
  hub->activate_only_tool(QStringLiteral("resize"));
  tool->grid_snap_enabled = false;

  grid.select_model();
  const Result group = drag_plus_x(grid, tool);
  if (!group.ok || tool->entity_id != QLatin1String("M")) {
    std::printf("the model drag did not start\n");
    return 1;
  }

  SnapModes::_ensure_loaded();
  SnapModes::length_enabled = true;
  const QString one = QStringLiteral("b%1").arg((SIDE / 2) * SIDE + SIDE / 2);
  hub->select_block(one, false);
  hub->refresh_tool_handles();
  const Result single = drag_plus_x(grid, tool);
  if (!single.ok || !tool->entity_id.isEmpty()) {
    std::printf("the block drag did not start\n");
    return 1;
  }
  std::printf("blocks: %d, model: %d members\n", BLOCKS, MODEL_BLOCKS);
  report("group frame, 1,000-member model", group);
  report("length-snap frame, one block", single);
  return 0;
}
