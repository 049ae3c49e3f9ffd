/*
 * Drives a ProjectController through loading, saving, recovering a backup and leaving a changed
 * world, and checks the files on disk against what the host callbacks recorded. A test opens a
 * project through the store, lets the queued work run with settle(), and then reads titles, logs,
 * toasts and block counts. File times carry meaning here: a recovery is offered by comparing the
 * backup's modification time with the project's, so the tests set both stamps after both files are
 * written. Prompts are deleted by a posted event, and no event loop runs, so tests send the
 * deferred deletes themselves before they look again.
 */
#include "editor_model/file_interactions.h"
#include "editor_model/undo_history.h"
#include "shell/crash_guard.h"
#include "studio/actions.h"
#include "studio/project/fake_file_dialog.h"
#include "studio/project/project_rig.h"
#include "studio/recovery_prompt.h"

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QPushButton>

using namespace project_files;

namespace {

// ReadWrite opens without truncating, so the content stays while the time changes. A failing
// ASSERT returns from this helper alone; the calling test runs on.
void set_mtime(const QString& path, const QDateTime& when) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// Puts a made-up crash backup where the undo manager keeps its own, so block count, owner and age
// can be chosen freely.
class ProjectFlows : public ProjectRig {
protected:
  void write_backup(const QVariant& project_path, int blocks) {
    QVariantMap doc{{"meta", QVariantMap{{"name", "undo_backup (move)"}}}, {"blocks", cubes(blocks)},
                    {"entities", QVariantList()}, {"scripts", QVariantList()}};
    // An invalid variant leaves the key out, while an empty string stores the key with an empty
    // value. The recovery table needs both forms.
    if (project_path.isValid()) doc.insert("project_path", project_path);
    ASSERT_TRUE(engine::write_file_atomic(EditorUndoManager::backup_path(), engine::Json::write(doc)));
  }
  // A backup of this project, `newer` seconds after the file.
  void backup_newer_by(const QString& path, int newer, int blocks = 5) {
    // A minute in the past leaves room for the offset: with newer = 3 the backup is stamped 57
    // seconds ago, still before anything the test writes next.
    const QDateTime base = QDateTime::currentDateTime().addSecs(-60);
    write_backup(path, blocks);
    // The stamps come last, since writing a file sets its time to now.
    set_mtime(path, base);
    set_mtime(EditorUndoManager::backup_path(), base.addSecs(newer));
  }
};

}  // namespace

TEST_F(ProjectFlows, ALoadTitlesAndListsTheProjectAndClearsUndoButAPlayReturnKeepsAllThat) {
  const QString path = copy_default_world("castle.zvproj");
  open(path);
  EXPECT_EQ(title, "Zolvar - castle");
  EXPECT_TRUE(logs.contains("UI: Project loaded - castle"));
  EXPECT_EQ(recents, QStringList{path});
  EXPECT_EQ(presence, QStringList{"castle"});
  EXPECT_EQ(project_changes, 1);
  EXPECT_EQ(refreshes, 1);
  EXPECT_FALSE(unsaved.has_changes());

  // No undo step reaches back across a load.
  edit();
  // Without a step to lose, the empty history after the second load would prove nothing.
  ASSERT_TRUE(UndoHistory::can_undo());
  open(path);
  EXPECT_FALSE(UndoHistory::can_undo());
  EXPECT_FALSE(unsaved.has_changes());

  // A play session's return keeps the title, the presence and the co-editing
  // session, is never offered a backup, and keeps the edits made before Play.
  edit();
  // Lowered by hand so that a recovery check would show: the flag must still be down at the end of
  // the play return.
  project->_recovery_checked = false;
  project->_is_play_restore_pending = true;
  // A title that no load here would produce, so finding it unchanged means it was not set again.
  title = "Zolvar - before play";
  project->on_project_loaded({{"meta", QVariantMap{{"name", "other"}}}});
  EXPECT_FALSE(project->_is_play_restore_pending);
  EXPECT_EQ(queued.size(), 1u);  // the settling, no recovery check
  settle();
  EXPECT_EQ(title, "Zolvar - before play");
  EXPECT_TRUE(logs.contains("UI: Play session ended - back to other"));
  // Both counts stand at 2 from the two opens above; an ordinary load would have made them 3.
  EXPECT_EQ(presence.size(), 2);
  EXPECT_EQ(project_changes, 2);
  EXPECT_TRUE(unsaved.has_changes());
  EXPECT_FALSE(project->_recovery_checked);

  // With the flag down again, the same call is an ordinary load: a document without a name gives
  // "Untitled", and the unsaved state that the play return kept is cleared.
  project->on_project_loaded({});
  settle();
  EXPECT_EQ(title, "Zolvar - Untitled");
  EXPECT_FALSE(unsaved.has_changes());
}

TEST_F(ProjectFlows, MenuSaveBacksUpTheFileThenWritesItAndAsksForAServerCopy) {
  const QString path = copy_default_world("castle.zvproj");
  const QByteArray original = bytes_of(path);
  open(path);
  // The base for the counts below: 41 shipped blocks plus the one from edit() make the 42 that are
  // logged and written.
  ASSERT_EQ(rig.gm->blocks.size(), 41);
  edit();
  ASSERT_TRUE(unsaved.has_changes());
  backup_newer_by(path, 3);

  project->save_project_from_menu();
  EXPECT_TRUE(logs.contains("💾 save_project_from_menu: 42 blocks to save"));
  EXPECT_TRUE(logs.contains("UI: Project saved"));
  EXPECT_EQ(title, "Zolvar - castle");
  // copy_default_world() removed any earlier .bak, so this one was made by the save and holds the
  // file as it was before it.
  EXPECT_EQ(bytes_of(path + ".bak"), original);
  EXPECT_EQ(blocks_in(path), 42);
  EXPECT_EQ(server_saves, QStringList{"castle|" + path});
  EXPECT_FALSE(QFile::exists(path + ".bak.tmp"));
  EXPECT_FALSE(unsaved.has_changes());
  // The file holds the world now: the older backup goes.
  EXPECT_FALSE(backup_exists());
  EXPECT_TRUE(toasts.empty());
}

TEST_F(ProjectFlows, AFailedWriteLeavesTheFileAndTellsThePerson) {
  const QString path = copy_default_world("failing.zvproj");
  open(path);
  edit();
  const QByteArray before = bytes_of(path);

  // The hook runs once the temporary file is written, and its false makes the save fail before the
  // project file is replaced.
  FileInteractions::set_after_temp_hook([](const QString&) { return false; });
  project->save_project_from_menu();
  // The hook is shared by the whole process, so it is taken out at once or later saves would fail
  // too. The temporary file is cleared by hand.
  FileInteractions::set_after_temp_hook(nullptr);
  QFile::remove(path + ".tmp");
  EXPECT_EQ(bytes_of(path), before);
  EXPECT_TRUE(server_saves.isEmpty());
  EXPECT_FALSE(logs.contains("UI: Project saved"));
  EXPECT_TRUE(unsaved.has_changes());
  // Fatal on purpose: indexing an empty vector on the next line would be undefined.
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_TRUE(toasts[0].text.contains(path));
  EXPECT_FALSE(toasts[0].ok);
}

TEST_F(ProjectFlows, AnEmptyWorldNeverOverwritesAFileWithBlocks) {
  const QString path = write_project("twelve.zvproj", cubes(12));
  open(path);
  ASSERT_EQ(rig.gm->blocks.size(), 12);
  while (!rig.gm->blocks.isEmpty()) rig.gm->remove_block(rig.gm->blocks.first());
  // Read after the blocks are gone from the scene, so it also serves as proof that removing them
  // did not touch the file.
  const QByteArray before = bytes_of(path);

  project->save_project_from_menu();
  EXPECT_TRUE(logs.contains(
      "🛑 SAVE BLOCKED (menu): blocks in scene = 0, but project has 12 block(s). The file was NOT overwritten. "
      "The world is intact. If an empty world is really intended, use File -> New Project."));
  EXPECT_EQ(bytes_of(path), before);
  // The refusal comes before the backup step, and it does not turn into a Save As request either.
  EXPECT_FALSE(QFile::exists(path + ".bak"));
  EXPECT_EQ(save_as_asked, 0);
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_FALSE(toasts[0].ok);
  EXPECT_TRUE(toasts[0].text.startsWith("Save blocked"));
}

TEST_F(ProjectFlows, SavingAWorldWithoutAFileAsksForANameAndBacksUpNothing) {
  // The File menu's commands with fake dialogs, wired as the root wires them.
  Actions actions;
  FakeDialogs dialogs;
  dialogs.install(&actions);
  Actions::Owner owner;
  owner.save_project_from_menu = [this] { project->save_project_from_menu(); };
  // Save As writes what the store holds, so the scene has to be handed over first; the three cubes
  // in the target file depend on it.
  owner.prepare_save = [this] { project->hand_world_to_store(); };
  actions.init(&actions, rig.pm, &actions, owner);
  ProjectController::Host h = host();
  // Replaces the rig's recording callback, so the controller's request reaches the real Save As
  // command. The host is moved into the controller, so this must be done before make_project().
  h.save_as = [&actions](std::function<void(bool)> done) { actions._on_save_project_as(std::move(done)); };
  make_project(std::move(h));

  // Filled behind the store's back, which leaves the project path empty, as the next line
  // confirms.
  rig.gm->load_blocks_from_data({{"blocks", cubes(3)}});
  ASSERT_EQ(rig.pm->get_project_path(), "");
  project->save_project_from_menu();
  ASSERT_NE(dialogs.last(), nullptr);
  EXPECT_EQ(dialogs.last()->title, "Save Project As");

  // The menu's Save reaches the same guarded save.
  actions.on_file_menu_pressed(3);
  // One dialog from the direct call and one from the menu; the second is the one answered below.
  EXPECT_EQ(dialogs.made.size(), 2);
  const QString target = zvtest::temp_home() + "/first_save.zvproj";
  QFile::remove(target);
  dialogs.last()->choose(target);
  EXPECT_EQ(blocks_in(target), 3);
  // The target was removed beforehand, so there was no earlier content to back up.
  EXPECT_FALSE(QFile::exists(target + ".bak"));
  EXPECT_EQ(recents, QStringList{target});
  EXPECT_EQ(title, "Zolvar - first_save");
  // The name inside the document is taken from the chosen file name without its suffix.
  EXPECT_EQ(engine::Json::parse(bytes_of(target)).value.toMap().value("meta").toMap().value("name").toString(),
            "first_save");
}

TEST_F(ProjectFlows, RecoveryIsOfferedOnceOnlyForANewerBackupOfThisProject) {
  struct Case {
    const char* name;
    int seconds_newer;
    QVariant project_path;  // invalid: key left out; "<self>": the project's own path
    int blocks;
    bool prompt;
  };
  // The limit lies between the first two rows: 2 seconds newer is not enough, 3 is. A missing or
  // empty project path does not rule a backup out, but another project's path does. The row with 4
  // blocks shows that the prompt's count is read from the backup, since the other offered rows
  // have 5.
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
    // The marker is swapped for the real path here because the path is only made inside the loop.
    // An invalid variant passes through unchanged.
    write_backup(c.project_path == QVariant("<self>") ? QVariant(path) : c.project_path, c.blocks);
    set_mtime(path, base);
    set_mtime(EditorUndoManager::backup_path(), base.addSecs(c.seconds_newer));
    // The flag stays up after the first open, so without this reset the later rows would not be
    // checked at all.
    project->_recovery_checked = false;
    open(path);
    // Raised in rows without an offer as well: it records that the check ran, not that a prompt
    // appeared.
    ASSERT_TRUE(project->_recovery_checked);
    RecoveryPrompt* prompt = project->recovery_prompt();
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
      // Carries out the deletion that close() left posted; until then recovery_prompt() could
      // still return the old prompt.
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A second project opened in the same window is never checked.
    if (c.prompt) {
      open(path);
      EXPECT_EQ(project->recovery_prompt(), nullptr);
    }
  }
}

TEST_F(ProjectFlows, RecoveryWaitsForTheCrashReportAndAWorldWithoutAFileIsOfferedOnlyItsOwnBackup) {
  std::function<void()> after_report;
  ProjectController::Host h = host();
  // Holds the controller's callback instead of running it, so the test decides when the crash
  // report counts as closed.
  h.after_crash_dialog = [&](std::function<void()> fn) { after_report = std::move(fn); };
  make_project(std::move(h));
  // Neither the backup nor the store names a file here, so the backup belongs to this world.
  write_backup(QVariant(), 3);
  project->check_recovery_backup();
  EXPECT_EQ(project->recovery_prompt(), nullptr);
  ASSERT_TRUE(after_report);
  after_report();
  ASSERT_NE(project->recovery_prompt(), nullptr);
  project->recovery_prompt()->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // The shipped world has no file: a backup that names one is not its own.
  make_project(host());
  write_backup(zvtest::temp_home() + "/some.zvproj", 3);
  project->check_recovery_backup();
  EXPECT_EQ(project->recovery_prompt(), nullptr);
}

TEST_F(ProjectFlows, RestoreBringsTheBackupBackAsOneUndoStepWithoutWritingTheFile) {
  const QString path = copy_default_world("castle.zvproj");
  backup_newer_by(path, 3);
  const QByteArray before = bytes_of(path);
  open(path);
  ASSERT_NE(project->recovery_prompt(), nullptr);
  ASSERT_EQ(rig.gm->blocks.size(), 41);
  // Opening the project already refreshed the world, so the restore is measured from this count.
  const int refreshed = refreshes;

  project->recovery_prompt()->restore_button()->click();
  EXPECT_EQ(rig.gm->blocks.size(), 5);
  EXPECT_EQ(selection_cleared, 1);
  EXPECT_EQ(refreshes, refreshed + 1);
  EXPECT_TRUE(logs.contains("♻️ Recovered world from autosave"));
  // The load cleared the history, so the restore is the one step in it.
  EXPECT_EQ(UndoHistory::step_count(), 1);
  EXPECT_EQ(bytes_of(path), before);
  // The file still holds 41 blocks while the world has 5, so the restored world counts as unsaved.
  EXPECT_TRUE(unsaved.has_changes());
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(project->recovery_prompt(), nullptr);

  // Undo takes the recovery back.
  undo->undo_last();
  EXPECT_EQ(rig.gm->blocks.size(), 41);
}

TEST_F(ProjectFlows, OnlyDiscardDeletesTheBackup) {
  const QString path = write_project("keep.zvproj", cubes(2));
  for (const char* way : {"escape", "discard"}) {
    SCOPED_TRACE(way);
    // Made anew in each round, with fresh times on both files, because the last round may have
    // changed or deleted it.
    backup_newer_by(path, 3);
    project->_recovery_checked = false;
    open(path);
    RecoveryPrompt* prompt = project->recovery_prompt();
    ASSERT_NE(prompt, nullptr);
    if (QLatin1String(way) == QLatin1String("escape")) {
      // Sent straight to the prompt, so the test does not depend on which window has the focus.
      QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(prompt, &esc);
      EXPECT_TRUE(QFile::exists(EditorUndoManager::backup_path()));
    } else {
      prompt->discard_button()->click();
      EXPECT_FALSE(backup_exists());
    }
    EXPECT_FALSE(prompt->isVisible());
    // Neither answer touches the world: it keeps the project's 2 blocks, not the backup's 5.
    EXPECT_EQ(rig.gm->blocks.size(), 2);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The window's close and every other way out of a changed world ask the same
// question; only Save writes, only Don't Save drops the crash backup.
TEST_F(ProjectFlows, ClosingAsksOnlyOverChangesAndGoesAsAnswered) {
  struct Case {
    const char* name;
    bool edited;
    std::optional<LeaveGuard::Answer> answer;
    // held: hold_close() stopped the close to ask. quits: the host was told to end. An unchanged
    // world has both false, since the window simply closes by itself.
    bool held, quits, written, backup_kept;
  };
  using A = LeaveGuard::Answer;
  const Case cases[] = {
      {"unchanged closes at once", false, std::nullopt, false, false, false, true},
      {"cancel keeps the Studio", true, A::Cancel, true, false, false, true},
      {"save writes, then ends", true, A::Save, true, true, true, false},
      {"don't save ends without writing", true, A::DontSave, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = copy_default_world("castle.zvproj");
    const QByteArray original = bytes_of(path);
    // A new controller for each row, so a leave already granted in the row before does not carry
    // over.
    make_project(host());
    open(path);
    if (c.edited) edit();
    // Written after the open has settled, so the load's recovery check does not meet it.
    write_backup(path, 3);
    quits = 0;
    questions.clear();
    answer = c.answer;
    CrashGuard::expected_exit_reason.clear();

    // The host replies inside the question, so the whole flow is over when this returns. For Save
    // that means held is true although quit has already run.
    EXPECT_EQ(project->hold_close(), c.held);
    EXPECT_EQ(questions.size(), c.held ? 1 : 0);
    if (c.held) {
      EXPECT_TRUE(questions[0].contains("closing the Studio"));
    }
    EXPECT_EQ(quits, c.quits ? 1 : 0);
    EXPECT_EQ(CrashGuard::expected_exit_reason, c.quits ? "window close" : "");
    EXPECT_EQ(bytes_of(path) != original, c.written);
    if (c.written) {
      EXPECT_EQ(blocks_in(path), 42);
    }
    EXPECT_EQ(backup_exists(), c.backup_kept);
    // Once the person said to go, the close that follows goes through.
    EXPECT_EQ(unsaved.has_changes(), c.edited && !c.written);
    // After Don't Save the world still counts as changed, so this second close passes on the
    // answer given, not on a clean state.
    if (c.quits) {
      EXPECT_FALSE(project->hold_close());
    }
    CrashGuard::expected_exit_reason.clear();
  }
}

TEST_F(ProjectFlows, SaveOnAWorldWithoutAFileGoesOnlyOnceSaveAsWroteIt) {
  // The shipped world as the Studio starts with it, then an edit.
  rig.gm->load_blocks_from_data({{"blocks", cubes(2)}});
  // The blocks did not come through a project load, so the clean state has to be set here; the
  // edit after it is then the one change.
  project->mark_clean();
  edit();
  answer = LeaveGuard::Answer::Save;
  int went = 0;
  project->leave("opening another project", [&] { ++went; });
  ASSERT_EQ(save_as_asked, 1);
  // Calling an empty std::function would throw, so the test stops here if no callback was handed
  // over.
  ASSERT_TRUE(save_as_done);
  EXPECT_EQ(went, 0);
  // False means nothing was saved, so the pending action is dropped and the world stays open.
  save_as_done(false);
  EXPECT_EQ(went, 0);
  project->leave("opening another project", [&] { ++went; });
  // This is the callback of the second request. One run in total shows that the first action did
  // not come back with it.
  save_as_done(true);
  EXPECT_EQ(went, 1);
  EXPECT_EQ(questions.size(), 2);
  EXPECT_TRUE(questions[0].contains("opening another project"));
}
