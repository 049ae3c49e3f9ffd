// Picking and selecting in a large Studio world: 50,000 blocks, one press at
// the view's centre (the stacked cast plus the small-block assist over every
// block), and selecting a 10,000-block model as one group. Each is compared
// with its target and with a single ray query of the same world.

#include "editor_model/project_manager.h"
#include "editor_model/project_signals.h"
#include "engine/core/console.h"
#include "engine/core/file_util.h"
#include "engine/core/json.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/world3d.h"
#include "studio/viewport/connector.h"
#include "studio/viewport/editor_viewport_interaction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int BLOCKS = 50000;
constexpr int MODEL_BLOCKS = 10000;
constexpr int SIDE = 224;  // grid side, SIDE² >= BLOCKS
constexpr double PRESS_TARGET_MS = 5.0;
constexpr double SELECT_TARGET_MS = 30.0;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

class BenchHost : public ViewportHost {
public:
  engine::Camera3D* cam = nullptr;
  Connector* hub = nullptr;
  engine::Camera3D* camera() const override { return cam; }
  Connector* ensure_connector() override { return hub; }
  GameMain* game_main() override { return hub->get_game_main(); }
  bool has_layout() const override { return true; }
};

// An explorer that takes row selections and does nothing with them.
class QuietExplorer : public QObject, public ExplorerView {
public:
  bool offers(const char* operation) const override { return QLatin1String(operation) == QLatin1String("select_ids"); }
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  engine::Console::set_echo(false);
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());

  // A flat grid of 1 m cubes; the first 10,000 form model "M".
  QVariantList blocks;
  for (int i = 0; i < BLOCKS; ++i) {
    const double x = (i % SIDE) * 1.5 - SIDE * 0.75;
    const double z = (i / SIDE) * 1.5 - SIDE * 0.75;
    blocks.append(QVariantMap{{"Id", QStringLiteral("b%1").arg(i)}, {"Name", "b"}, {"Type", "Cube"}, {"X", x},
                              {"Y", 0.5}, {"Z", z}, {"Anchored", true}, {"CanCollide", true},
                              {"ParentId", i < MODEL_BLOCKS ? QStringLiteral("M") : QString()}});
  }
  const QVariantList entities{QVariantMap{{"Id", "M"}, {"Name", "M"}, {"Type", "Model"}, {"ParentId", ""}}};
  const QString path = home.path() + "/big.zvproj";
  engine::write_file_atomic(path, engine::Json::write(QVariantMap{{"blocks", blocks}, {"entities", entities}}));

  engine::SceneTree tree;
  tree.set_headless(true);
  auto* signals = new ProjectSignals();
  tree.root()->add_child(signals);
  auto* pm = new ProjectManager();
  tree.root()->add_child(pm);
  auto* world = new engine::World3D();
  tree.root()->add_child(world);
  auto* hub = new Connector();
  world->add_child(hub);
  tree.step(1.0 / 60.0);
  if (!pm->load_project(path)) {
    std::printf("could not load the world\n");
    return 1;
  }
  tree.step(1.0 / 60.0);

  auto* cam = new engine::Camera3D();
  world->add_child(cam);
  cam->set_position(engine::vec3(0.0f, 30.0f, 40.0f));
  cam->set_rotation(engine::vec3(-0.6f, 0.0f, 0.0f));
  cam->set_viewport_size(engine::vec2(1280.0f, 720.0f));
  hub->setup_camera(cam);
  QuietExplorer explorer;
  hub->set_explorer(&explorer);

  BenchHost host;
  host.cam = cam;
  host.hub = hub;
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

  QStringList members;
  for (int i = 0; i < MODEL_BLOCKS; ++i) members << QStringLiteral("b%1").arg(i);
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
