// Picking and selecting in a large Studio world: 50,000 blocks, one press at
// the view's centre (the stacked cast plus the small-block assist over every
// block), and selecting a 10,000-block model as one group. Each is compared
// with its target and with a single ray query of the same world.

#include "engine/physics/physics_world.h"
#include "studio/viewport/editor_viewport_interaction.h"
#include "support/studio_grid_world.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int BLOCKS = 50000;
constexpr int MODEL_BLOCKS = 10000;
constexpr int SIDE = 224;  // grid side, SIDE² >= BLOCKS
constexpr double PRESS_TARGET_MS = 5.0;
constexpr double SELECT_TARGET_MS = 30.0;

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  StudioGridWorld grid;
  if (!grid.open(BLOCKS, MODEL_BLOCKS, SIDE)) return 1;
  Connector* hub = grid.hub;
  engine::Camera3D* cam = grid.cam;

  GridBenchHost& host = grid.host;
  EditorViewportInteraction ui(&host);
  qint64 now = 0;
  ui.now_ms = [&now] { return now; };

  engine::PhysicsWorld* physics = engine::PhysicsWorld::find(hub);
  const QPointF centre(640.0, 360.0);
  const ViewportPicker::Ray ray = ViewportPicker::ray_through(*cam, centre);
  engine::RayQuery q;
  q.from = ray.from;
  q.to = ray.to;
  q.collision_mask = 1;
  physics->intersect_ray(q);  // builds the world once

  constexpr int RUNS = 31;
  std::vector<double> press_ms, ray_ms, select_ms;
  int queries = 0;
  for (int i = 0; i < RUNS; ++i) {
    QElapsedTimer t;
    t.start();
    physics->intersect_ray(q);
    ray_ms.push_back(double(t.nsecsElapsed()) / 1e6);

    now += 2000;  // no cycling: every press is a fresh pick
    QMouseEvent e(QEvent::MouseButtonPress, centre, centre, centre, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    t.restart();
    ui.handle_viewport_press(&e);
    press_ms.push_back(double(t.nsecsElapsed()) / 1e6);
    queries = std::max(queries, ui.picker.queries);
  }
  const QString picked = hub->get_selected_id();

  const QStringList members = grid.model_member_ids();
  for (int i = 0; i < 11; ++i) {
    QElapsedTimer t;
    t.start();
    hub->select_block_ids(members, true);
    select_ms.push_back(double(t.nsecsElapsed()) / 1e6);
  }

  const double press = median(press_ms);
  const double one_ray = std::max(median(ray_ms), 1e-6);
  const double select = median(select_ms);
  std::printf("blocks: %d, model members: %d, picked: %s, ray queries per press: %d (at most 17)\n", BLOCKS,
              MODEL_BLOCKS, qPrintable(picked), queries);
  std::printf("press (stacked cast + assist): median %.3f ms, one ray %.4f ms (%.0fx), target %.1f ms: ratio %.2fx\n",
              press, one_ray, press / one_ray, PRESS_TARGET_MS, PRESS_TARGET_MS / press);
  std::printf("select_block_ids, %d blocks:   median %.3f ms, target %.1f ms: ratio %.2fx\n", MODEL_BLOCKS, select,
              SELECT_TARGET_MS, SELECT_TARGET_MS / select);
  return 0;
}
