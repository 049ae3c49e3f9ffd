#include "studio/editor_ui_builder.h"

#include "editor_model/editor_undo_manager.h"
#include "editor_model/file_interactions.h"
#include "editor_model/undo_history.h"
#include "shell/crash_guard.h"
#include "studio/editor_menu.h"
#include "studio/project/project_files.h"
#include "studio/studio_fixture.h"
#include "studio/online/studio_window_view.h"

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <gtest/gtest.h>

using namespace project_files;

namespace {

class FakeStudioWindow : public engine::Node, public StudioWindowView {
public:
  QStringList server_saves;
  void save_project_to_server(const QString& name, const QString& path) override { server_saves << name + "|" + path; }
};

class ProjectFile : public StudioTest {
protected:
  void SetUp() override {
    QFile::remove(EditorUndoManager::backup_path());
    QFile::remove(EditorMenu::recent_cfg_path());
    UndoHistory::clear();
    StudioTest::SetUp();
  }
  void TearDown() override {
    FileInteractions::set_after_temp_hook(nullptr);
    StudioTest::TearDown();
    QFile::remove(EditorUndoManager::backup_path());
  }
  // The studio on that project, with the recovery check of its first load run.
  EditorUIBuilder* open_on(const QString& path) {
    EditorUIBuilder* studio = open(true, {path});
    zvtest::pump_frames(3);
    return studio;
  }
};

}  // namespace

// The flows themselves run windowless (project_flows_test); this is the
// root's part: its window, menus, toast, server copy and close.
TEST_F(ProjectFile, TheRootGivesTheProjectFlowsItsWindowMenusToastAndServerCopy) {
  const QString path = copy_default_world("castle.zvproj");
  EditorUIBuilder* studio = open_on(path);
  ASSERT_TRUE(studio && studio->is_built() && studio->_get_game_main());
  EXPECT_EQ(window->windowTitle(), "Zolvar - castle");
  auto* menu = dynamic_cast<EditorMenu*>(studio->menu_manager.get());
  EXPECT_EQ(menu->_recent_projects, QStringList{path});
  auto* server = new FakeStudioWindow();
  studio->add_child(server);
  studio->studio_ui = server;

  // A failed write is told in the Studio's toast.
  studio->_on_add_cube_pressed();  // as the ribbon's Add
  ASSERT_TRUE(studio->unsaved.has_changes());
  FileInteractions::set_after_temp_hook([](const QString&) { return false; });
  studio->save_project_from_menu();
  FileInteractions::set_after_temp_hook(nullptr);
  QFile::remove(path + ".tmp");
  ASSERT_NE(studio->toast(), nullptr);
  EXPECT_TRUE(studio->toast()->text().contains(path));
  EXPECT_EQ(studio->toast()->text_color(), StudioToast::ERROR_COLOR);
  EXPECT_TRUE(server->server_saves.isEmpty());

  // The window's close waits for the question; Save writes, asks for the
  // server copy and ends the Studio.
  int quits = 0;
  QObject::connect(&zvtest::tree(), &engine::SceneTree::quitting, studio, [&] { ++quits; });
  CrashGuard::expected_exit_reason.clear();
  window->close();
  auto* dialog = window->findChild<QMessageBox*>("LeaveGuardDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(quits, 0);
  dialog->findChild<QAbstractButton*>("SaveButton")->click();
  EXPECT_EQ(blocks_in(path), 42);
  EXPECT_EQ(server->server_saves, QStringList{"castle|" + path});
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(CrashGuard::expected_exit_reason, "window close");
  EXPECT_EQ(window->windowTitle(), "Zolvar - castle");
  CrashGuard::expected_exit_reason.clear();
}
