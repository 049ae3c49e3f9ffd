// Outlines and the marquee in a large Studio world: 50,000 blocks with one
// outline around a 10,000-block model. The per-frame outline refresh while
// nothing moves and while an undo step is open (every box measured again),
// and a marquee release over the whole view, each against its target.

#include "editor_model/project_manager.h"
#include "editor_model/project_signals.h"
#include "editor_model/undo_history.h"
#include "engine/core/console.h"
#include "engine/core/file_util.h"
#include "engine/core/json.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/world3d.h"
#include "studio/viewport/connector.h"
#include "studio/viewport/editor_viewport_interaction.h"
#include "studio/viewport/outline_selection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int BLOCKS = 50000;
constexpr int MODEL_BLOCKS = 10000;
constexpr int SIDE = 224;  // grid side, SIDE² >= BLOCKS
constexpr double STILL_TARGET_MS = 0.05;
constexpr double UNDO_TARGET_MS = 4.0;
constexpr double MARQUEE_TARGET_MS = 10.0;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

class BenchHost : public ViewportHost {
public:
  engine::Camera3D* cam = nullptr;
  Connector* hub = nullptr;
  QWidget* panel = nullptr;
  engine::Camera3D* camera() const override { return cam; }
  Connector* ensure_connector() override { return hub; }
  GameMain* game_main() override { return hub->get_game_main(); }
  bool has_layout() const override { return true; }
  QWidget* viewport_panel() const override { return panel; }
};

class QuietExplorer : public QObject, public ExplorerView {
public:
  bool offers(const char* operation) const override { return QLatin1String(operation) == QLatin1String("select_ids"); }
};

template <class F> double time_ms(F&& f) {
  QElapsedTimer t;
  t.start();
  f();
  return double(t.nsecsElapsed()) / 1e6;
}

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

  auto* sel = qobject_cast<Selection*>(hub->get_selection());
  if (!sel) {
    std::printf("the hub has no outline drawer\n");
    return 1;
  }
  QStringList members;
  for (int i = 0; i < MODEL_BLOCKS; ++i) members << QStringLiteral("b%1").arg(i);
  hub->select_block_ids(members, false);
  tree.step(1.0 / 60.0);

  constexpr int RUNS = 101;
  std::vector<double> still_ms, undo_ms;
  for (int i = 0; i < RUNS; ++i) still_ms.push_back(time_ms([&] { sel->refresh(false); }));
  UndoHistory::begin(QStringLiteral("move"), hub->get_game_main()->get_world_snapshot());
  for (int i = 0; i < 21; ++i) undo_ms.push_back(time_ms([&] { sel->refresh(UndoHistory::has_pending()); }));
  UndoHistory::clear();

  QWidget panel;
  panel.resize(1280, 720);
  BenchHost host;
  host.cam = cam;
  host.hub = hub;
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
  const double undo = median(undo_ms);
  const double marquee = median(marquee_ms);
  std::printf("blocks: %d, outlined model: %d blocks, outlines: %d\n", BLOCKS, MODEL_BLOCKS, sel->get_outline_count());
  std::printf("outline refresh, nothing moves:  median %.4f ms, target %.2f ms: ratio %.2fx\n", still,
              STILL_TARGET_MS, STILL_TARGET_MS / std::max(still, 1e-6));
  std::printf("outline refresh, undo step open: median %.3f ms, target %.1f ms: ratio %.2fx\n", undo,
              UNDO_TARGET_MS, UNDO_TARGET_MS / undo);
  std::printf("finish_marquee over all blocks (%d taken): median %.3f ms, target %.1f ms: ratio %.2fx\n", taken,
              marquee, MARQUEE_TARGET_MS, MARQUEE_TARGET_MS / marquee);
  std::printf("  (finding the %d blocks of that marquee: median %.3f ms, target %.1f ms: ratio %.2fx; the rest is the\n"
              "   hub's set_multi_selection mirroring the rows to the explorer)\n",
              taken, median(walk_ms), MARQUEE_TARGET_MS, MARQUEE_TARGET_MS / median(walk_ms));
  std::printf("  (a marquee over the whole view takes %d blocks; finding them: median %.3f ms)\n", whole_taken,
              median(whole_ms));
  return 0;
}
