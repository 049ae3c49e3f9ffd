#pragma once

// The whole Studio in a shown main window, for the benchmarks of its panels
// and editors: made after the application object, torn down before it.

#include "support/private_home.h"
#include "editor_model/project_signals.h"
#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/windows.h"
#include "shell/bootstrap.h"
#include "studio/editor_ui_builder.h"

#include <QApplication>
#include <QMainWindow>
#include <functional>

// Before the application object: a private home, no sound device, and the
// offscreen platform when there is no display.
struct StudioBenchEnvironment {
  PrivateHome home;
  StudioBenchEnvironment() {
    qputenv("ALSOFT_DRIVERS", "null");
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
  }
};

struct StudioWindow {
  // The console goes quiet before the tree exists.
  struct QuietConsole {
    QuietConsole() { engine::Console::set_echo(false); }
  } quiet;
  engine::SceneTree tree;
  QMainWindow window;
  // Null when the Studio scene did not build.
  EditorUIBuilder* studio = nullptr;

  // The Studio three frames in, its world scene made by `world_scene`.
  explicit StudioWindow(const std::function<engine::Node*()>& world_scene) {
    tree.set_headless(true);
    tree.root()->add_child(new ProjectSignals());
    window.resize(1152, 640);
    window.show();
    engine::ui::Windows::set_main_window(&window);
    tree.register_scene(QString::fromLatin1(Bootstrap::STUDIO_SCENE), [] { return new EditorUIBuilder(); });
    tree.register_scene(QString::fromLatin1(EditorUIBuilder::WORLD_SCENE), world_scene);
    tree.change_scene(QString::fromLatin1(Bootstrap::STUDIO_SCENE));
    for (int i = 0; i < 3; ++i) frame();
    studio = qobject_cast<EditorUIBuilder*>(tree.current_scene());
  }
  ~StudioWindow() {
    tree.change_scene_to_node(nullptr);
    frame();
    engine::ui::Windows::set_main_window(nullptr);
  }

  // One frame, with the drawing of the window that follows it.
  void frame() {
    QApplication::processEvents();
    tree.step(1.0 / 60.0);
    QApplication::processEvents();
  }
};
