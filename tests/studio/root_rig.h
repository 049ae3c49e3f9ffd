#pragma once

// The Studio's root without its 3D view (and its menus unless asked): a root
// that is not the running scene (so its own start-up never runs) is given, in
// the start-up's order, the project store, a frame over a plain main window,
// the tabs, a hub in a 3D world nobody draws (it opens the Studio's start
// world, or the project named on the command line), the explorer side, the
// console, the undo manager and the delegates. Commands, selection and panels
// then run as in the Studio.

#include "editor_model/project_manager.h"
#include "editor_model/project_signals.h"
#include "engine/platform/os.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/world3d.h"
#include "engine/ui/windows.h"
#include "studio/editor_ui_builder.h"
#include "studio/layout.h"
#include "studio/panels/scene_explorer.h"
#include "studio/viewport/connector.h"
#include "support/test_util.h"

#include <QApplication>
#include <QMainWindow>
#include <gtest/gtest.h>
#include <memory>

class RootRig : public ::testing::Test {
protected:
  void SetUp() override {
    if (!ProjectSignals::get_instance()) {
      signals = new ProjectSignals();
      zvtest::tree().root()->add_child(signals);
    }
    window = std::make_unique<QMainWindow>();
    window->resize(1152, 640);
    window->show();
    engine::ui::Windows::set_main_window(window.get());
  }
  void TearDown() override {
    close();
    delete signals;
    engine::ui::Windows::set_main_window(nullptr);
    window.reset();
    engine::Os::reset_command_line();
  }
  // Frees what open() made, as closing the Studio does; open() may follow.
  void close() {
    if (root) root->queue_free();
    if (world) world->queue_free();
    zvtest::pump_frames(1);
    root = nullptr;
    world = nullptr;
  }
  EditorUIBuilder* open(bool with_hub = true, const QStringList& args = {}) {
    engine::Os::set_command_line(args);
    auto& t = zvtest::tree();
    auto* studio = new EditorUIBuilder();
    root = studio;
    t.root()->add_child(studio);
    if (ProjectSignals* s = ProjectSignals::get_instance()) {
      QObject::connect(s, &ProjectSignals::project_loaded, studio, &EditorUIBuilder::_on_project_loaded);
      QObject::connect(s, &ProjectSignals::project_saved, studio, &EditorUIBuilder::_on_project_saved);
    }
    auto* store = new ProjectManager();
    studio->add_child(store);
    studio->project_manager = store;
    auto* frame = new Layout(window.get());
    studio->add_child(frame);
    studio->layout = frame;
    studio->_create_tabs_and_windows();
    if (with_menus) {
      studio->_create_menus();
      studio->_load_recent_projects();
      studio->_create_actions();
    }
    studio->_create_tabs();
    world = new engine::World3D();
    t.root()->add_child(world);
    auto* camera = new engine::Camera3D();
    world->add_child(camera);
    camera->set_viewport_size(engine::vec2(800.0f, 600.0f));
    studio->viewport_ref = world;
    studio->camera_ref = camera;
    Connector* hub = nullptr;
    if (with_hub) {
      hub = new Connector();
      world->add_child(hub);
      hub->setup_camera(camera);
    }
    studio->_use_hub(hub);
    studio->_load_project_from_args();
    studio->_create_explorer();
    studio->_create_console();
    studio->_setup_crash_guard();
    studio->_install_transform_bar();
    studio->_install_viewport_interaction();
    studio->_install_commands();
    studio->_install_hotkeys();
    studio->_mount_studio_ui();
    studio->_mount_team_create();
    if (hub) {
      studio->_apply_grid_snap_to_connector();
      studio->_apply_select_mode_to_connector();
    }
    studio->_settle_start_world();
    zvtest::pump_frames(2);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    // The start world's listing runs over frames; a test starts once it is shown.
    zvtest::pump_until([studio] {
      auto* tree = qobject_cast<SceneExplorer*>(studio->my_explorer.object());
      return !tree || !tree->is_rebuilding();
    }, 60);
    return studio;
  }

  // The menu bar and ribbon with the recent projects and the menus' commands,
  // built where the start-up builds them.
  bool with_menus = false;
  ProjectSignals* signals = nullptr;
  std::unique_ptr<QMainWindow> window;
  // What open() made, freed by close().
  EditorUIBuilder* root = nullptr;
  engine::World3D* world = nullptr;
};
