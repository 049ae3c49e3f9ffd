/*
 * Builds a main window for each test and opens the Studio scene in it when a test calls open().
 * That call sets the command line, registers both scene factories and switches scenes, then
 * returns the current scene. TearDown takes things down so that what others lean on goes later:
 * scene first, then the signals node, the window and the command line.
 */
#pragma once

#include "editor_model/project_signals.h"
#include "engine/platform/os.h"
#include "engine/ui/windows.h"
#include "shell/bootstrap.h"
#include "studio/editor_ui_builder.h"
#include "studio/viewport/connector.h"
#include "support/test_util.h"

#include <QApplication>
#include <QMainWindow>
#include <gtest/gtest.h>
#include <memory>

// The Studio scene opened in a main window of the design size, as the start
// scene opens it; with or without a world scene to load into the 3D view.
class StudioTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A ProjectSignals instance that already exists is used as it is; signals then stays null and
    // the delete in TearDown does nothing.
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
    zvtest::tree().change_scene_to_node(nullptr);
    zvtest::pump_frames(1);
    delete signals;
    engine::ui::Windows::set_main_window(nullptr);
    window.reset();
    engine::Os::reset_command_line();
  }
  EditorUIBuilder* open(bool with_world_scene = true, const QStringList& args = {}) {
    engine::Os::set_command_line(args);
    auto& t = zvtest::tree();
    t.register_scene(QString::fromLatin1(Bootstrap::STUDIO_SCENE), [] { return new EditorUIBuilder(); });
    t.register_scene(QString::fromLatin1(EditorUIBuilder::WORLD_SCENE),
                     [with_world_scene]() -> engine::Node* { return with_world_scene ? new Connector() : nullptr; });
    t.change_scene(QString::fromLatin1(Bootstrap::STUDIO_SCENE));
    zvtest::pump_frames(2);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    // Null when the current scene is missing or of another type, so callers assert on it first.
    return qobject_cast<EditorUIBuilder*>(t.current_scene());
  }
  ProjectSignals* signals = nullptr;
  std::unique_ptr<QMainWindow> window;
};
