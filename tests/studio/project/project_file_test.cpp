#include "studio/editor_ui_builder.h"

#include "editor_model/editor_undo_manager.h"
#include "editor_model/file_interactions.h"
#include "editor_model/game_main.h"
#include "editor_model/project_manager.h"
#include "editor_model/undo_history.h"
#include "engine/core/file_util.h"
#include "engine/core/json.h"
#include "engine/core/resources.h"
#include "studio/actions.h"
#include "studio/editor_menu.h"
#include "studio/project/fake_file_dialog.h"
#include "studio/recovery_prompt.h"
#include "studio/studio_fixture.h"
#include "studio/online/studio_window_view.h"
#include "support/console_capture.h"

#include <QDateTime>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

QByteArray bytes_of(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QVariantList cubes(int n) {
  QVariantList out;
  for (int i = 0; i < n; ++i) {
    out << QVariantMap{{"Id", QStringLiteral("r%1").arg(i)}, {"Name", "Part"}, {"Type", "Cube"},
                       {"X", double(i * 2)}, {"Y", 0.5},  {"Z", 0.0}, {"SizeX", 1.0}, {"SizeY", 1.0}, {"SizeZ", 1.0}};
  }
  return out;
}

void set_mtime(const QString& path, const QDateTime& when) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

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
  QString write_project(const QString& name, const QVariantList& blocks) {
    const QString path = zvtest::temp_home() + "/" + name;
    QFile::remove(path + ".bak");
    EXPECT_TRUE(engine::write_file_atomic(path, engine::Json::write(QVariantMap{{"blocks", blocks}})));
    return path;
  }
  QString copy_default_world(const QString& name) {
    const QString path = zvtest::temp_home() + "/" + name;
    QFile::remove(path + ".bak");
    EXPECT_TRUE(engine::write_file_atomic(path, *engine::Resources::read("default_world.json")));
    return path;
  }
  void write_backup(const QVariant& project_path, int blocks) {
    QVariantMap doc{{"meta", QVariantMap{{"name", "undo_backup (move)"}}}, {"blocks", cubes(blocks)},
                    {"entities", QVariantList()}, {"scripts", QVariantList()}};
    if (project_path.isValid()) doc.insert("project_path", project_path);
    ASSERT_TRUE(engine::write_file_atomic(EditorUndoManager::backup_path(), engine::Json::write(doc)));
  }
  // The studio on that project, with the recovery check of its first load run.
  EditorUIBuilder* open_on(const QString& path) {
    EditorUIBuilder* studio = open(true, {path});
    zvtest::pump_frames(3);
    return studio;
  }
};

}  // namespace

TEST_F(ProjectFile, LoadingTitlesTheWindowAndAddsTheFileToTheRecentList) {
  const QString path = copy_default_world("castle.zvproj");
  zvtest::ConsoleCapture console;
  EditorUIBuilder* studio = open_on(path);
  ASSERT_TRUE(studio && studio->is_built());
  EXPECT_EQ(window->windowTitle(), "Zolvar - castle");
  EXPECT_TRUE(console.has("UI: Project loaded - castle"));
  auto* menu = dynamic_cast<EditorMenu*>(studio->menu_manager.get());
  EXPECT_EQ(menu->_recent_projects, QStringList{path});

  // No undo step reaches back across a load.
  studio->_push_undo("move");
  studio->_finish_undo();
  ASSERT_TRUE(UndoHistory::can_undo());
  studio->project_manager->load_project(path);
  EXPECT_FALSE(UndoHistory::can_undo());

  // A play session's return keeps the title.
  window->setWindowTitle("Zolvar - before play");
  studio->_is_play_restore_pending = true;
  studio->_on_project_loaded({{"meta", QVariantMap{{"name", "other"}}}});
  EXPECT_EQ(window->windowTitle(), "Zolvar - before play");
  EXPECT_FALSE(studio->_is_play_restore_pending);
  studio->_on_project_loaded({});
  EXPECT_EQ(window->windowTitle(), "Zolvar - Untitled");
}

TEST_F(ProjectFile, MenuSaveBacksUpTheFileThenWritesItAndAsksForAServerCopy) {
  const QString path = copy_default_world("castle.zvproj");
  const QByteArray original = bytes_of(path);
  EditorUIBuilder* studio = open_on(path);
  ASSERT_TRUE(studio && studio->_get_game_main());
  auto* server = new FakeStudioWindow();
  studio->add_child(server);
  studio->studio_ui = server;

  zvtest::ConsoleCapture console;
  studio->save_project_from_menu();
  EXPECT_TRUE(console.has("💾 save_project_from_menu: 41 blocks to save"));
  EXPECT_TRUE(console.has("Window title: Zolvar - castle"));
  EXPECT_TRUE(console.has("UI: Project saved"));
  EXPECT_EQ(bytes_of(path + ".bak"), original);
  EXPECT_NE(bytes_of(path), original);
  EXPECT_EQ(engine::Json::parse(bytes_of(path)).value.toMap().value("blocks").toList().size(), 41);
  EXPECT_EQ(server->server_saves, QStringList{"castle|" + path});
  EXPECT_FALSE(QFile::exists(path + ".bak.tmp"));
}

TEST_F(ProjectFile, AFailedWriteLeavesTheFileAndAsksForNoServerCopy) {
  const QString path = copy_default_world("failing.zvproj");
  EditorUIBuilder* studio = open_on(path);
  ASSERT_TRUE(studio && studio->_get_game_main());
  auto* server = new FakeStudioWindow();
  studio->add_child(server);
  studio->studio_ui = server;
  const QByteArray before = bytes_of(path);

  FileInteractions::set_after_temp_hook([](const QString&) { return false; });
  zvtest::ConsoleCapture console;
  studio->save_project_from_menu();
  FileInteractions::set_after_temp_hook(nullptr);
  QFile::remove(path + ".tmp");
  EXPECT_EQ(bytes_of(path), before);
  EXPECT_TRUE(server->server_saves.isEmpty());
  EXPECT_FALSE(console.has("UI: Project saved"));
  ASSERT_NE(studio->toast(), nullptr);
  EXPECT_TRUE(studio->toast()->text().contains(path));
  EXPECT_EQ(studio->toast()->text_color(), StudioToast::ERROR_COLOR);
}

TEST_F(ProjectFile, AnEmptyWorldNeverOverwritesAFileWithBlocks) {
  const QString path = write_project("twelve.zvproj", cubes(12));
  QFile::remove(path + ".bak");
  EditorUIBuilder* studio = open_on(path);
  GameMain* gm = studio ? studio->_get_game_main() : nullptr;
  ASSERT_NE(gm, nullptr);
  ASSERT_EQ(gm->blocks.size(), 12);
  while (!gm->blocks.isEmpty()) gm->remove_block(gm->blocks.first());
  const QByteArray before = bytes_of(path);

  zvtest::ConsoleCapture console;
  studio->save_project_from_menu();
  // Through the output console, which also writes it to standard output.
  EXPECT_TRUE(console.lines.contains(
      "[ZolLua] 🛑 SAVE BLOCKED (menu): blocks in scene = 0, but project has 12 block(s). The file was NOT overwritten. "
      "The world is intact. If an empty world is really intended, use File -> New Project."));
  EXPECT_EQ(bytes_of(path), before);
  EXPECT_FALSE(QFile::exists(path + ".bak"));
  // The person sees it too, not only the console.
  ASSERT_NE(studio->toast(), nullptr);
  EXPECT_TRUE(studio->toast()->is_showing());
  EXPECT_EQ(studio->toast()->text_color(), StudioToast::ERROR_COLOR);
}

TEST_F(ProjectFile, SavingAWorldWithoutAFileAsksForANameAndBacksUpNothing) {
  EditorUIBuilder* studio = open(true);
  ASSERT_TRUE(studio && studio->actions);
  FakeDialogs dialogs;
  dialogs.install(studio->actions);
  ASSERT_EQ(studio->project_manager->get_project_path(), "");
  studio->save_project_from_menu();
  ASSERT_NE(dialogs.last(), nullptr);
  EXPECT_EQ(dialogs.last()->title, "Save Project As");

  // The menu's Save reaches the same guarded save.
  studio->actions->on_file_menu_pressed(3);
  EXPECT_EQ(dialogs.made.size(), 2);
  const QString target = zvtest::temp_home() + "/first_save.zvproj";
  QFile::remove(target);
  dialogs.last()->choose(target);
  EXPECT_EQ(engine::Json::parse(bytes_of(target)).value.toMap().value("blocks").toList().size(),
            studio->_get_game_main()->blocks.size());
  EXPECT_FALSE(QFile::exists(target + ".bak"));
  auto* menu = dynamic_cast<EditorMenu*>(studio->menu_manager.get());
  EXPECT_EQ(menu->_recent_projects, QStringList{target});
}

TEST_F(ProjectFile, RecoveryIsOfferedOnlyForANewerBackupOfThisProject) {
  struct Case {
    const char* name;
    int seconds_newer;
    QVariant project_path;  // invalid: key left out; "<self>": the project's own path
    int blocks;
    bool prompt;
  };
  const Case cases[] = {
      {"three seconds newer", 3, "<self>", 5, true},
      {"two seconds newer", 2, "<self>", 5, false},
      {"older", -10, "<self>", 5, false},
      {"another project", 3, "/elsewhere/other.zvproj", 5, false},
      {"no project path", 3, QVariant(), 5, true},
      {"empty project path", 3, "", 4, true},
      {"no blocks", 3, "<self>", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = write_project("recover.zvproj", cubes(2));
    const QDateTime base = QDateTime::currentDateTime().addSecs(-60);
    write_backup(c.project_path == QVariant("<self>") ? QVariant(path) : c.project_path, c.blocks);
    set_mtime(path, base);
    set_mtime(EditorUndoManager::backup_path(), base.addSecs(c.seconds_newer));
    EditorUIBuilder* studio = open_on(path);
    ASSERT_TRUE(studio && studio->_recovery_checked);
    RecoveryPrompt* prompt = studio->recovery_prompt();
    EXPECT_EQ(prompt != nullptr, c.prompt);
    if (prompt) {
      EXPECT_EQ(prompt->windowTitle(), "Recover unsaved changes");
      EXPECT_EQ(prompt->size(), QSize(520, 200));
      EXPECT_EQ(prompt->text(), QStringLiteral("A newer recovery snapshot was found (%1 blocks).\nRestore it? The "
                                               "current saved project will stay as is.")
                                    .arg(c.blocks));
      EXPECT_EQ(prompt->restore_button()->text(), "Restore");
      EXPECT_EQ(prompt->discard_button()->text(), "Discard");
      prompt->close();
    }
    zvtest::tree().change_scene_to_node(nullptr);
    zvtest::pump_frames(1);
  }
}

TEST_F(ProjectFile, RestoreBringsTheBackupBackAsOneUndoStepWithoutWritingTheFile) {
  const QString path = copy_default_world("castle.zvproj");
  const QDateTime base = QDateTime::currentDateTime().addSecs(-60);
  write_backup(path, 5);
  set_mtime(path, base);
  set_mtime(EditorUndoManager::backup_path(), base.addSecs(3));
  const QByteArray before = bytes_of(path);
  EditorUIBuilder* studio = open_on(path);
  ASSERT_TRUE(studio && studio->recovery_prompt());
  ASSERT_EQ(studio->_get_game_main()->blocks.size(), 41);

  studio->connector_ref->select_block_ids({studio->_get_game_main()->blocks.first()->get_meta("id").toString()});
  ASSERT_FALSE(studio->connector_ref->selection_state().primary.isEmpty());
  zvtest::ConsoleCapture console;
  studio->recovery_prompt()->restore_button()->click();
  EXPECT_EQ(studio->_get_game_main()->blocks.size(), 5);
  EXPECT_TRUE(studio->connector_ref->selection_state().primary.isEmpty());
  EXPECT_FALSE(console.lines.filter(QRegularExpression("Recovered world from autosave$")).isEmpty());
  EXPECT_EQ(UndoHistory::step_count(), 1);
  EXPECT_TRUE(console.has("📚 history: step \"recover autosave\" (blocks: 41 -> 5)"));
  EXPECT_EQ(bytes_of(path), before);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(studio->recovery_prompt(), nullptr);

  // Undo takes the recovery back.
  studio->undo_last();
  EXPECT_EQ(studio->_get_game_main()->blocks.size(), 41);

  // A second project opened in the same window is never checked.
  studio->project_manager->load_project(path);
  zvtest::pump_frames(3);
  EXPECT_EQ(studio->recovery_prompt(), nullptr);
}

TEST_F(ProjectFile, OnlyDiscardDeletesTheBackup) {
  const QString path = write_project("keep.zvproj", cubes(2));
  for (const char* way : {"escape", "discard"}) {
    SCOPED_TRACE(way);
    const QDateTime base = QDateTime::currentDateTime().addSecs(-60);
    write_backup(path, 5);
    set_mtime(path, base);
    set_mtime(EditorUndoManager::backup_path(), base.addSecs(3));
    EditorUIBuilder* studio = open_on(path);
    ASSERT_TRUE(studio && studio->recovery_prompt());
    RecoveryPrompt* prompt = studio->recovery_prompt();
    if (QLatin1String(way) == QLatin1String("escape")) {
      QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(prompt, &esc);
      EXPECT_TRUE(QFile::exists(EditorUndoManager::backup_path()));
    } else {
      prompt->discard_button()->click();
      EXPECT_FALSE(QFile::exists(EditorUndoManager::backup_path()));
    }
    EXPECT_FALSE(prompt->isVisible());
    EXPECT_EQ(studio->_get_game_main()->blocks.size(), 2);
    zvtest::tree().change_scene_to_node(nullptr);
    zvtest::pump_frames(1);
  }
}
