// One frame of turning a 1,000-block model on the rotate gizmo in a
// 50,000-block world: the world model places every member from its
// remembered transform and the rings move to the members' mean by one walk
// of the block list. Compared with its target and with the bare list walk.

#include "engine/physics/static_body.h"
#include "engine/scene/mesh_node.h"
#include "studio/viewport/rotate_tool.h"
#include "support/studio_grid_world.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStringList>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int BLOCKS = 50000;
constexpr int MODEL_BLOCKS = 1000;
// The smallest whole number whose square reaches BLOCKS: 224 x 224 is 50,176, while 223 x 223 is
// only 49,729.
constexpr int SIDE = 224;
constexpr double TARGET_MS = 5.0;
constexpr int RUNS = 41;

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  StudioGridWorld grid;
  if (!grid.open(BLOCKS, MODEL_BLOCKS, SIDE)) return 1;
  Connector* hub = grid.hub;
  auto* tool = qobject_cast<RotateTool*>(hub->get_rotate_tool());
  if (!tool) return 1;
  // The tool is made active before the model is selected, and the rings are counted only after
  // both.
  hub->activate_only_tool(QStringLiteral("rotate"));
  tool->grid_snap_enabled = false;
  grid.select_model();
  // Ring 1 is indexed below, so the count is checked first.
  if (tool->rotate_rings.size() != 3) {
    std::printf("no rings\n");
    return 1;
  }

  // Straight down onto the green ring, whose first knob lies on +X.
  const engine::vec3 center = tool->rotate_rings[1]->global_position();
  grid.cam->set_position(center + engine::vec3(0.0f, 20.0f, 0.0f));
  grid.cam->set_rotation(engine::vec3(float(-M_PI / 2.0), 0.0f, 0.0f));
  // One step with the camera in its new place before any point is projected through it.
  grid.tree.step(1.0 / 60.0);
  auto* knob = qobject_cast<engine::Node3D*>(tool->rotate_rings[1]->find_child(QStringLiteral("Knob0")));
  const engine::vec3 arm = knob->global_position() - center;
  // Gives the mouse position for a point on the ring, deg degrees round from the knob. The knob
  // lies on +X, so arm.x serves as the radius: 0 degrees is the knob itself and 90 degrees is the
  // point at -Z.
  auto screen = [&](double deg) {
    const float a = float(deg * M_PI / 180.0);
    const engine::vec3 p = center + engine::vec3(arm.x * std::cos(a), 0.0f, -arm.x * std::sin(a));
    const engine::vec2 s = grid.cam->unproject_position(p);
    return QPointF(s.x, s.y);
  };
  std::optional<QPointF> mouse = screen(0.0);
  // The tool reads the variable by reference, so assigning to mouse is all it takes to move the
  // pointer. The button reads as held for the whole run.
  tool->mouse_source = [&mouse] { return mouse; };
  tool->left_held = [] { return true; };
  tool->key_held = [](Qt::Key) { return false; };
  QMouseEvent press(QEvent::MouseButtonPress, *mouse, *mouse, *mouse, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  engine::InputEvent ev{&press};
  tool->handle_input(ev);
  // The press lands on the knob, then the pointer moves 10 degrees and one frame is processed
  // before the drag is checked. The id must be "M", or the frames would time something other than
  // the model.
  mouse = screen(10.0);
  tool->process(1.0 / 60.0);
  if (!tool->is_dragging || tool->entity_id != QLatin1String("M")) {
    std::printf("the model drag did not start\n");
    return 1;
  }

  const Connector::BlockList& blocks = hub->get_blocks();
  std::vector<double> frame_ms, walk_ms;
  double sink = 0.0;
  for (int i = 0; i < RUNS; ++i) {
    // The bare walk is timed in turn with the frames, so both medians come from the same stretch
    // of the run. The sink is printed at the end, which keeps the compiler from dropping the
    // summed work.
    walk_ms.push_back(bare_block_walk_ms(blocks, sink));
    // The angles run 10, 17, up to 66 degrees and start again at 10 on the tenth run, so no frame
    // repeats the angle of the one before.
    mouse = screen(10.0 + (i % 9) * 7.0);
    frame_ms.push_back(time_ms([&] { tool->process(1.0 / 60.0); }));
    sink += tool->raw_angle;
  }
  std::vector<double> turn_ms;
  GameMain* model = hub->get_game_main();
  // No release was sent, so the tool still holds the axis and starting transform of the drag. Each
  // call passes that same start with a new angle, from 0.3 to 0.7, which times the world model's
  // share without the rest of the tool's frame.
  for (int i = 0; i < RUNS; ++i) {
    turn_ms.push_back(time_ms([&] {
      model->rotate_entity(tool->entity_id, tool->drag_axis, 0.3 + i * 0.01, tool->entity_from_rot, tool->entity_from_pos,
                           tool->entity_from_scale);
    }));
  }
  const double turn = median(turn_ms);
  const double frame = median(frame_ms);
  // The floor keeps the division by walk below from being one by zero when the clock reads
  // nothing.
  const double walk = std::max(median(walk_ms), 1e-6);
  std::printf("blocks: %d, model: %d members (checksum %.1f)\n", BLOCKS, MODEL_BLOCKS, sink);
  // The ratio is target over frame, so above 1 is within the target: a 2.5 ms frame prints 2.00x.
  std::printf("model turn frame: median %.3f ms, bare list walk %.4f ms (%.0fx), target %.1f ms: ratio %.2fx\n", frame,
              walk, frame / walk, TARGET_MS, TARGET_MS / frame);
  std::printf("  of which the world model's turn of every member: %.3f ms\n", turn);
  return 0;
}
