/*
 * Sends menu command ids to an Actions object backed by a real ProjectManager and judges the
 * outcome by console lines, recorded owner calls, project files on disk and the store's current
 * path. The fixture creates the store and the Actions, swaps in fake dialogs and a fixed clock,
 * and leaves init to the test, which picks the owner node and owner functions before sending
 * commands. A fake dialog does nothing until the test answers it with choose, cancel or a raw
 * signal. The closing test skips the fixture and opens the real dialog on a visible window.
 */
#include "studio/actions.h"

#include "editor_model/project_manager.h"
#include "editor_model/project_signals.h"
#include "engine/core/file_util.h"
#include "engine/core/json.h"
#include "shell/crash_guard.h"
#include "studio/project/fake_file_dialog.h"
#include "support/console_capture.h"
#include "support/test_util.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMainWindow>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace {

// Month, day, minute and second are single digits, so a name built without zero padding would
// differ from Project_2025-03-07T14-05-09. A clock that stands still also puts two New Project
// commands into the same second, which the overwrite test relies on.
const QDateTime FIXED(QDate(2025, 3, 7), QTime(14, 5, 9));

// An owner that records which of its operations the commands called.
struct RecordingOwner {
  QStringList calls;
  // The lambdas capture this, so the recorder has to outlive any use of the returned owner.
  // confirm_leave stays unset here; a test that wants to hold a command back adds it to its own
  // copy.
  Actions::Owner owner() {
    Actions::Owner o;
    o.save_project_from_menu = [this] { calls << "save_project_from_menu"; };
    o.undo_last = [this] { calls << "undo_last"; };
    o.redo_last = [this] { calls << "redo_last"; };
    o.open_settings = [this] { calls << "_open_settings"; };
    o.play_game = [this] { calls << "play_game"; };
    o.open_console = [this] { calls << "_open_console"; };
    o.quit = [this] { calls << "quit"; };
    return o;
  }
};

class ActionsTest : public ::testing::Test {
protected:
  void SetUp() override {
    store = std::make_unique<ProjectManager>();
    actions = std::make_unique<Actions>();
    dialogs.install(actions.get());
    actions->now = [] { return FIXED; };
    // Two tests create the project named after FIXED. A file left by an earlier one would make New
    // Project refuse the name, so the folder is removed first.
    QDir(ProjectManager::projects_folder()).removeRecursively();
  }
  // Writes a project with the given number of cubes, so 3 gives the Ids "0", "1" and "2", and
  // returns its full path. A failed write is reported but does not stop the calling test.
  QString write_project(const QString& name, int blocks) {
    QVariantList list;
    for (int i = 0; i < blocks; ++i) list << QVariantMap{{"Id", QString::number(i)}, {"Type", "Cube"}};
    const QString path = zvtest::temp_home() + "/" + name;
    EXPECT_TRUE(engine::write_file_atomic(path, engine::Json::write(QVariantMap{{"blocks", list}})));
    return path;
  }
  // Declared before actions because members are destroyed in reverse order: the raw store pointer
  // handed to init then stays valid for as long as the Actions object exists.
  std::unique_ptr<ProjectManager> store;
  std::unique_ptr<Actions> actions;
  QObject owner_node;
  RecordingOwner recorder;
  FakeDialogs dialogs;
};

}  // namespace

TEST_F(ActionsTest, WithoutAProjectManagerOnlyTraceLinesAreWritten) {
  // The owner is complete while the store is null, so an empty call list at the end shows that the
  // missing store alone holds the commands back.
  actions->init(&owner_node, nullptr, &owner_node, recorder.owner());
  struct Case {
    int id;
    QString line;
  };
  const Case cases[] = {{0, "ProjectManager not initialized"}, {1, "ProjectManager not initialized"},
                        {3, "ProjectManager not initialized"}, {4, "ProjectManager not initialized"},
                        {2, ""},
                        {5, ""},
                        {7, ""}};
  for (const Case& c : cases) {
    zvtest::ConsoleCapture console;
    actions->on_file_menu_pressed(c.id);
    EXPECT_EQ(console.lines.join('\n'), c.line) << c.id;
  }
  // Not even the owner's guarded save runs without a store.
  EXPECT_TRUE(recorder.calls.isEmpty());
  EXPECT_TRUE(dialogs.made.isEmpty());
}

TEST_F(ActionsTest, EditAndTestCommandsReachTheOwnerOnlyWhenThereIsOne) {
  actions->init(&owner_node, store.get(), &owner_node, recorder.owner());
  zvtest::ConsoleCapture console;
  // Five Edit ids lead to three owner calls and three Test ids to two, so the comparison also
  // covers ids that must reach nothing.
  for (int id : {0, 1, 2, 10, 11}) actions->on_edit_menu_pressed(id);
  for (int id : {0, 1, 2}) actions->on_test_menu_pressed(id);
  actions->on_move_pressed();
  EXPECT_EQ(recorder.calls, QStringList({"undo_last", "redo_last", "_open_settings", "play_game", "_open_console"}));
  EXPECT_EQ(console.lines, QStringList({"--- Play Game ---", "--- Output ---", "--- Move pressed ---"}));

  // Functions handed in without an owner node are not offered.
  recorder.calls.clear();
  actions->init(&owner_node, store.get(), nullptr, recorder.owner());
  actions->on_edit_menu_pressed(0);
  actions->on_test_menu_pressed(0);
  actions->on_file_menu_pressed(6);
  EXPECT_TRUE(recorder.calls.isEmpty());
}

TEST_F(ActionsTest, NewProjectIsNamedAfterTheLocalTimeAndNeverOverwrites) {
  EXPECT_EQ(Actions::new_project_name(FIXED), "Project_2025-03-07T14-05-09");
  actions->init(&owner_node, store.get(), &owner_node);
  zvtest::ConsoleCapture console;
  actions->on_file_menu_pressed(0);
  const QString file = ProjectManager::projects_folder() + "Project_2025-03-07T14-05-09.zvproj";
  ASSERT_TRUE(QFile::exists(file));
  EXPECT_EQ(store->get_project_path(), file);
  const QByteArray first = *engine::read_file(file);

  // The same second again: refused, and the first file stays as it was.
  actions->on_file_menu_pressed(0);
  EXPECT_EQ(console.count("New project created: Project_2025-03-07T14-05-09"), 1);
  EXPECT_TRUE(console.has("Project already exists: " + file));
  EXPECT_EQ(*engine::read_file(file), first);
}

TEST_F(ActionsTest, OpenProjectDialogLoadsTheChosenFileAndStaysAfterCancel) {
  actions->init(&owner_node, store.get(), &owner_node);
  const QString good = write_project("open_me.zvproj", 3);
  zvtest::ConsoleCapture console;

  actions->on_file_menu_pressed(1);
  FakeFileDialog* d = dialogs.last();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->shown, 1);
  EXPECT_EQ(d->mode, ProjectFileDialog::Mode::OpenFile);
  EXPECT_EQ(d->title, "Open Project");
  ASSERT_EQ(d->filters.size(), 2);
  EXPECT_EQ(d->filters[0].patterns, "*.zvproj,*.json");
  EXPECT_EQ(d->filters[0].label, "Zolvar Projects (*.zvproj, *.json)");
  EXPECT_EQ(d->filters[1].label, "All Files");
  EXPECT_EQ(d->start_folder, ProjectManager::projects_folder());
  EXPECT_EQ(d->parent(), &owner_node);

  d->cancel();
  EXPECT_TRUE(console.has("File selection canceled"));
  // No event loop runs here, so a deleteLater would stay queued and unnoticed. Delivering the
  // deferred deletes by hand gives the pointer check that follows its meaning.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(actions->file_dialog, d);  // kept until the next Open Project

  // The same dialog is answered a second time, now with a path that does not load. The store has
  // to keep its empty path, and the dialog has to work for a third answer.
  d->choose(zvtest::temp_home() + "/missing.zvproj");
  EXPECT_TRUE(console.has("Failed to load project"));
  EXPECT_EQ(store->get_project_path(), "");
  d->choose(good);
  EXPECT_TRUE(console.has("Selected file: " + good));
  EXPECT_TRUE(console.has("Project loaded successfully!"));
  EXPECT_EQ(store->get_project_path(), good);

  // The next Open Project replaces the old dialog.
  actions->on_file_menu_pressed(1);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(dialogs.made.size(), 2);
  // The list holds QPointers, which turn null when their object is destroyed, so the old dialog's
  // deletion can be checked without touching freed memory.
  EXPECT_TRUE(dialogs.made[0].isNull());
  EXPECT_EQ(actions->file_dialog, dialogs.made[1]);
}

TEST_F(ActionsTest, SaveAsWritesTheChosenNameAndDiscardsTheDialog) {
  actions->init(&owner_node, store.get(), &owner_node);
  zvtest::ConsoleCapture console;
  actions->on_file_menu_pressed(4);
  FakeFileDialog* d = dialogs.last();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->mode, ProjectFileDialog::Mode::SaveFile);
  EXPECT_EQ(d->title, "Save Project As");
  QStringList labels;
  for (const auto& f : d->filters) labels << f.label + " = " + f.patterns;
  EXPECT_EQ(labels, QStringList({"Zolvar Project (*.zvproj) = *.zvproj", "Legacy JSON Project (*.json) = *.json",
                                 "All Files = *.*"}));

  // Chosen without an extension: both console lines repeat the name as given, while the file and
  // the store's path end in .zvproj.
  const QString chosen = zvtest::temp_home() + "/saved_as";
  QFile::remove(chosen + ".zvproj");
  d->choose(chosen);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(console.has("Save to: " + chosen));
  EXPECT_TRUE(console.has("Project saved as: " + chosen));
  EXPECT_TRUE(QFile::exists(chosen + ".zvproj"));
  EXPECT_EQ(store->get_project_path(), chosen + ".zvproj");
  EXPECT_TRUE(dialogs.made[0].isNull());

  // Cancelled: gone as well, nothing written.
  actions->on_file_menu_pressed(4);
  dialogs.last()->cancel();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialogs.made[1].isNull());
}

TEST_F(ActionsTest, SaveGoesToTheOwnersGuardedSaveElseToTheStore) {
  // With an owner that offers the guarded save, nothing else happens.
  actions->init(&owner_node, store.get(), &owner_node, recorder.owner());
  actions->on_file_menu_pressed(3);
  EXPECT_EQ(recorder.calls, QStringList{"save_project_from_menu"});
  EXPECT_TRUE(dialogs.made.isEmpty());

  // Without it: a project with a file is saved, one without asks for a name.
  actions->init(&owner_node, store.get(), &owner_node);
  // Nothing has been loaded into the store yet, so it has no file to save to and the command turns
  // to Save As. That dialog stays unanswered, and the later save must leave the count at 1.
  actions->on_file_menu_pressed(3);
  ASSERT_EQ(dialogs.made.size(), 1);
  EXPECT_EQ(dialogs.last()->title, "Save Project As");

  const QString path = write_project("plain_save.zvproj", 2);
  ASSERT_TRUE(store->load_project(path));
  const QByteArray before = *engine::read_file(path);
  actions->on_file_menu_pressed(3);
  EXPECT_EQ(dialogs.made.size(), 1);
  // Changed bytes prove that the file was rewritten, and the block count of 2 in the next check
  // that the rewrite kept the blocks.
  EXPECT_NE(*engine::read_file(path), before);
  EXPECT_EQ(engine::Json::parse(*engine::read_file(path)).value.toMap().value("blocks").toList().size(), 2);
}

TEST_F(ActionsTest, ExitRecordsAnOrderlyEndAndSavesNothing) {
  const QString path = write_project("exit.zvproj", 2);
  ASSERT_TRUE(store->load_project(path));
  const QByteArray before = *engine::read_file(path);
  actions->init(&owner_node, store.get(), &owner_node, recorder.owner());
  // The reason is shared by all tests in the process, so it is cleared before the check and again
  // afterwards.
  CrashGuard::expected_exit_reason.clear();
  zvtest::ConsoleCapture console;
  actions->on_file_menu_pressed(6);
  EXPECT_TRUE(console.has("--- Exiting... ---"));
  EXPECT_EQ(CrashGuard::expected_exit_reason, "File > Exit");
  EXPECT_EQ(recorder.calls, QStringList{"quit"});
  EXPECT_EQ(*engine::read_file(path), before);
  CrashGuard::expected_exit_reason.clear();
}

TEST_F(ActionsTest, ExitNewAndOpenWaitUntilTheChangedWorldMayBeLeft) {
  const QString path = write_project("held.zvproj", 2);
  const QString other = write_project("other.zvproj", 3);
  ASSERT_TRUE(store->load_project(path));
  Actions::Owner owner = recorder.owner();
  QStringList asked;
  std::function<void()> held;
  // Stands in for the question about unsaved changes: it notes the wording and keeps the
  // continuation without running it, so the test can look at the state before and after consent.
  owner.confirm_leave = [&](const QString& what, std::function<void()> go) {
    asked << what;
    held = std::move(go);
  };
  actions->init(&owner_node, store.get(), &owner_node, owner);
  CrashGuard::expected_exit_reason.clear();

  actions->on_file_menu_pressed(6);
  EXPECT_TRUE(recorder.calls.isEmpty());
  EXPECT_TRUE(CrashGuard::expected_exit_reason.isEmpty());  // Cancel must leave no announced exit behind
  // The exchange empties held before the continuation runs. Should a later command fail to ask,
  // held would still be empty and calling it would throw std::bad_function_call rather than repeat
  // the old continuation.
  std::exchange(held, {})();
  EXPECT_EQ(recorder.calls, QStringList{"quit"});
  EXPECT_EQ(CrashGuard::expected_exit_reason, "File > Exit");
  CrashGuard::expected_exit_reason.clear();

  actions->on_file_menu_pressed(0);
  const QString made = QDir::cleanPath(ProjectManager::projects_folder() + "/" + Actions::new_project_name(FIXED) + ".zvproj");
  EXPECT_FALSE(QFile::exists(made));
  std::exchange(held, {})();
  EXPECT_TRUE(QFile::exists(made));
  EXPECT_EQ(QDir::cleanPath(store->get_project_path()), made);

  actions->on_file_menu_pressed(1);
  // Open Project shows its dialog at once. The question comes only when a file is picked, and the
  // store keeps the previous project until held runs.
  ASSERT_NE(dialogs.last(), nullptr);
  Q_EMIT dialogs.last()->file_selected(other);
  EXPECT_EQ(QDir::cleanPath(store->get_project_path()), made);
  std::exchange(held, {})();
  EXPECT_EQ(store->get_project_path(), other);
  EXPECT_EQ(asked, (QStringList{"leaving", "making a new project", "opening another project"}));
}

TEST_F(ActionsTest, SaveAsTellsItsWaiterWhetherTheFileWasWritten) {
  actions->init(&owner_node, store.get(), &owner_node, recorder.owner());
  // Ends as false, false, true: the first dialog is cancelled, the second is displaced by the
  // third before it gets an answer, and the third writes its file.
  QList<bool> answers;
  actions->_on_save_project_as([&](bool saved) { answers << saved; });
  Q_EMIT dialogs.last()->canceled();
  actions->_on_save_project_as([&](bool saved) { answers << saved; });
  // A second dialog over the first: the first waiter hears "not saved".
  actions->_on_save_project_as([&](bool saved) { answers << saved; });
  Q_EMIT dialogs.last()->file_selected(zvtest::temp_home() + "/chosen.zvproj");
  EXPECT_EQ(answers, (QList<bool>{false, false, true}));
  EXPECT_TRUE(QFile::exists(zvtest::temp_home() + "/chosen.zvproj"));
}

TEST(SystemFileDialogTest, BuiltInDialogShowsTheFiltersAsWrittenWithoutWaiting) {
  QMainWindow window;
  window.resize(1152, 640);
  window.show();
  SystemFileDialog d(&window);
  d.mode = ProjectFileDialog::Mode::SaveFile;
  d.title = "Save Project As";
  d.start_folder = zvtest::temp_home();
  d.filters = {{"*.zvproj", "Zolvar Project (*.zvproj)"}, {"*.json", "Legacy JSON Project (*.json)"}, {"*.*", "All Files"}};
  QString chosen;
  int cancels = 0;
  QObject::connect(&d, &ProjectFileDialog::file_selected, [&](const QString& p) { chosen = p; });
  QObject::connect(&d, &ProjectFileDialog::canceled, [&] { ++cancels; });
  d.popup();  // returns at once
  QFileDialog* qd = d.dialog();
  ASSERT_NE(qd, nullptr);
  EXPECT_TRUE(d.is_shown());
  EXPECT_EQ(qd->windowTitle(), "Save Project As");
  EXPECT_EQ(qd->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(qd->size(), QSize(600, 400));
  // fileTypeCombo is the object name inside Qt's own dialog widget. A native platform dialog would
  // have no such child, so finding it also confirms which dialog is in use.
  auto* types = qd->findChild<QComboBox*>("fileTypeCombo");
  ASSERT_NE(types, nullptr);
  QStringList shown;
  for (int i = 0; i < types->count(); ++i) shown << types->itemText(i);
  EXPECT_EQ(shown, QStringList({"Zolvar Project (*.zvproj)", "Legacy JSON Project (*.json)", "All Files"}));
  // "All Files" lists every file, dotted or not.
  EXPECT_EQ(SystemFileDialog::qt_name_filters(d.filters).last(), "All Files (*)");

  qd->reject();
  EXPECT_EQ(cancels, 1);
  EXPECT_TRUE(chosen.isEmpty());
}
