#pragma once

// A Studio world scene over a flat grid of 1 m cubes, for the benchmarks of
// picking, selecting and outlining: the project is written to a sandboxed
// home, loaded by the project manager and seen by a camera over the grid.

#include "support/timing.h"
#include "editor_model/project_manager.h"
#include "editor_model/project_signals.h"
#include "engine/core/console.h"
#include "engine/core/file_util.h"
#include "engine/core/json.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/world3d.h"
#include "studio/viewport/connector.h"
#include "studio/viewport/viewport_host.h"

#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>


class GridBenchHost : public ViewportHost {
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

// An explorer that takes row selections and does nothing with them.
class QuietExplorer : public QObject, public ExplorerView {
public:
  bool offers(const char* operation) const override { return QLatin1String(operation) == QLatin1String("select_ids"); }
};

struct StudioGridWorld {
  QTemporaryDir home;
  engine::SceneTree tree;
  ProjectManager* pm = nullptr;
  engine::World3D* world = nullptr;
  Connector* hub = nullptr;
  engine::Camera3D* cam = nullptr;
  QuietExplorer explorer;
  GridBenchHost host;
  int model_blocks = 0;

  // The ids of model "M"'s members, in block order.
  QStringList model_member_ids() const {
    QStringList ids;
    for (int i = 0; i < model_blocks; ++i) ids << QStringLiteral("b%1").arg(i);
    return ids;
  }
  // Model "M"'s members, selected as blocks.
  void select_model() { hub->select_block_ids(model_member_ids(), false); }

  // `blocks` cubes 1.5 m apart on a `side` × `side` grid; the first
  // `model_size` form model "M". False (with a line) when it does not load.
  bool open(int blocks, int model_size, int side) {
    model_blocks = model_size;
    engine::Console::set_echo(false);
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());

    QVariantList list;
    for (int i = 0; i < blocks; ++i) {
      const double x = (i % side) * 1.5 - side * 0.75;
      const double z = (i / side) * 1.5 - side * 0.75;
      list.append(QVariantMap{{"Id", QStringLiteral("b%1").arg(i)}, {"Name", "b"}, {"Type", "Cube"}, {"X", x},
                              {"Y", 0.5}, {"Z", z}, {"Anchored", true}, {"CanCollide", true},
                              {"ParentId", i < model_blocks ? QStringLiteral("M") : QString()}});
    }
    const QVariantList entities{QVariantMap{{"Id", "M"}, {"Name", "M"}, {"Type", "Model"}, {"ParentId", ""}}};
    const QString path = home.path() + "/big.zvproj";
    engine::write_file_atomic(path, engine::Json::write(QVariantMap{{"blocks", list}, {"entities", entities}}));

    tree.set_headless(true);
    tree.root()->add_child(new ProjectSignals());
    pm = new ProjectManager();
    tree.root()->add_child(pm);
    world = new engine::World3D();
    tree.root()->add_child(world);
    hub = new Connector();
    world->add_child(hub);
    tree.step(1.0 / 60.0);
    if (!pm->load_project(path)) {
      std::printf("could not load the world\n");
      return false;
    }
    tree.step(1.0 / 60.0);

    cam = new engine::Camera3D();
    world->add_child(cam);
    cam->set_position(engine::vec3(0.0f, 30.0f, 40.0f));
    cam->set_rotation(engine::vec3(-0.6f, 0.0f, 0.0f));
    cam->set_viewport_size(engine::vec2(1280.0f, 720.0f));
    hub->setup_camera(cam);
    hub->set_explorer(&explorer);
    host.cam = cam;
    host.hub = hub;
    return true;
  }
};

// The floor a frame's cost is read against: one walk over the hub's block
// list, as every drag frame makes at least once. Adds the live count to sink
// so that the walk is not optimised away.
inline double bare_block_walk_ms(const Connector::BlockList& blocks, double& sink) {
  return time_ms([&] {
    int live = 0;
    for (const auto& b : blocks) live += b ? 1 : 0;
    sink += live;
  });
}
