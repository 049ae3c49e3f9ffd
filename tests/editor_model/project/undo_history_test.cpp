/*
 * Tests undo on three levels: the static step list in UndoHistory, the EditorUndoManager that
 * takes and restores world snapshots through a table of callbacks, and the same manager bound to a
 * real GameMain. A step opens with the snapshot before a change and closes with the one after it;
 * undo hands back the first, redo the second. UndoHistory is global, so the fixtures clear it
 * around their tests. The manager tests also cover the crash backup on disk, timed by a clock the
 * test sets by hand, the .bak copy of the project file and the choice of a crash guard.
 */
#include "editor_model/editor_undo_manager.h"
#include "editor_model/game_main.h"
#include "editor_model/project_manager.h"
#include "editor_model/undo_history.h"
#include "engine/core/json.h"
#include "shell/crash_guard.h"
#include "support/console_capture.h"
#include "support/test_util.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Ids are the prefix plus an index, so two lists of equal length still differ when their prefixes
// do: blocks_of(2, "new") gives new0 and new1.
QVariantList blocks_of(int n, const QString& prefix = QStringLiteral("b")) {
  QVariantList out;
  for (int i = 0; i < n; ++i) out.append(QVariantMap{{"id", prefix + QString::number(i)}, {"type", "Part"}});
  return out;
}

// With 0 blocks the map still has its three keys. That is different from an empty map, which the
// history refuses as a snapshot.
QVariantMap snap(int blocks, const QString& prefix = QStringLiteral("b")) {
  return {{"blocks", blocks_of(blocks, prefix)}, {"entities", QVariantList()}, {"scripts", QVariantList()}};
}

// A world model and hub of the shell, in memory.
struct FakeWorld {
  QVariantList blocks;
  QVariantList entities;
  QVariantList scripts;
  // Counts real restores, so a refused undo can be told from one that ran: it must leave this
  // number alone.
  int restores = 0;
  int hub_syncs = 0;
  int selection_clears = 0;
  int refreshes = 0;
  QString project_path;
  // Not owned, and null until a test points it at its own project manager.
  ProjectManager* pm = nullptr;

  // The callbacks capture this object, so it has to outlive each manager that holds the shell.
  // Optional callbacks such as has_unsaved_changes and the crash guard ones stay unset here; a
  // test that needs them adds them.
  EditorUndoManager::Shell shell() {
    EditorUndoManager::Shell s;
    s.has_world_model = [] { return true; };
    // The lists are copied by value into the map, so later edits of the world do not reach a
    // snapshot already taken.
    s.get_world_snapshot = [this] { return QVariantMap{{"blocks", blocks}, {"entities", entities}, {"scripts", scripts}}; };
    s.restore_world_snapshot = [this](const QVariantMap& m) {
      ++restores;
      blocks = m.value("blocks").toList();
      entities = m.value("entities").toList();
      scripts = m.value("scripts").toList();
    };
    s.world_project_path = [this] { return project_path; };
    s.ensure_connector = [] { return true; };
    // Reads the same list as the snapshot, so the count compared before a restore is the world's
    // real one.
    s.hub_block_count = [this] { return int(blocks.size()); };
    s.hub_set_blocks_from_world = [this] { ++hub_syncs; };
    s.hub_clear_selection = [this] { ++selection_clears; };
    // Only chunked refreshes are counted, so an expected count of 1 also proves that the manager
    // asked for the chunked kind.
    s.refresh_after_world_change = [this](const QString&, bool chunked) { refreshes += chunked ? 1 : 0; };
    s.project_manager = [this] { return pm; };
    return s;
  }
};

class History : public ::testing::Test {
protected:
  void SetUp() override {
    UndoHistory::clear();
    // clear() drops the steps but keeps the depth limit, so the limit needs its own reset or a
    // test would inherit a smaller one.
    UndoHistory::set_max_depth(UndoHistory::MAX_DEPTH);
  }
  void TearDown() override { UndoHistory::clear(); }
};

class Manager : public History {
protected:
  void SetUp() override {
    // The history has to be empty before the manager exists and takes its first snapshot.
    History::SetUp();
    manager = std::make_unique<EditorUndoManager>(nullptr, world.shell());
    // The manager's clock is this field. It moves only when a test sets it, which makes the backup
    // interval exact.
    manager->now_msec = [this] { return now; };
    // The backup paths are static and shared by all managers, so files of an earlier test would
    // otherwise be read as results of this one.
    QFile::remove(EditorUndoManager::backup_path());
    QFile::remove(EditorUndoManager::backup_prev_path());
  }
  // One shell command: a step around a change of the world.
  void edit(const QString& label, const std::function<void()>& change) {
    // The order matters: push_undo takes the snapshot before the change and finish_undo the one
    // after it.
    manager->push_undo(label);
    change();
    manager->finish_undo();
  }
  // Declared before the manager, so it is destroyed after it; the manager's callbacks point into
  // it.
  FakeWorld world;
  qint64 now = 0;
  std::unique_ptr<EditorUndoManager> manager;
};

// A file that cannot be opened gives an empty map, so the checks then see an empty name and 0
// blocks and do not stop the test here.
QVariantMap read_json(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return engine::Json::parse(f.readAll()).value.toMap();
}

}  // namespace

TEST_F(History, StepsUndoRedoAndTheRedoTail) {
  UndoHistory::begin(QStringLiteral("same"), snap(2));
  EXPECT_TRUE(UndoHistory::has_pending());
  UndoHistory::end(snap(2));  // no change is still a step
  EXPECT_EQ(UndoHistory::debug_info(), QStringLiteral("steps=1 cursor=1"));
  // Undo and redo return the same content here, because the step was opened and closed with equal
  // snapshots.
  EXPECT_EQ(UndoHistory::undo(), snap(2));
  EXPECT_TRUE(UndoHistory::can_redo());
  EXPECT_EQ(UndoHistory::redo(), snap(2));

  // Adds the steps 2 -> 3, 3 -> 4 and 4 -> 5 blocks to the first one, which makes four.
  for (int i = 3; i <= 5; ++i) {
    UndoHistory::begin(QStringLiteral("add"), snap(i - 1));
    UndoHistory::end(snap(i));
  }
  EXPECT_EQ(UndoHistory::debug_info(), QStringLiteral("steps=4 cursor=4"));
  // Each undo returns the state before its step: 4 blocks from the last step, then 3 from the one
  // below. The cursor is then 2, and the next redo would bring the state after the third step, 4
  // blocks.
  EXPECT_EQ(UndoHistory::block_count(UndoHistory::undo()), 4);
  EXPECT_EQ(UndoHistory::block_count(UndoHistory::undo()), 3);
  EXPECT_EQ(UndoHistory::block_count(UndoHistory::peek_redo()), 4);
  // A new step at cursor 2 cuts off the two undone steps and then adds itself: 4 - 2 + 1 = 3
  // steps, with the cursor at the end and nothing left to redo.
  UndoHistory::begin(QStringLiteral("new"), snap(3));
  UndoHistory::end(snap(7));
  EXPECT_EQ(UndoHistory::debug_info(), QStringLiteral("steps=3 cursor=3"));
  EXPECT_FALSE(UndoHistory::can_redo());
  EXPECT_TRUE(UndoHistory::redo().isEmpty());
}

TEST_F(History, IgnoredAndSkippedSteps) {
  zvtest::ConsoleCapture console;
  // An empty snapshot opens no step, so the end and the forced close below have nothing to close
  // and add nothing.
  UndoHistory::begin(QStringLiteral("x"), {});
  EXPECT_FALSE(UndoHistory::has_pending());
  UndoHistory::end(snap(3));
  UndoHistory::force_close(snap(3));
  EXPECT_EQ(UndoHistory::step_count(), 0);

  // These snapshots have their keys, so the step does open; it is dropped only at the end, when
  // both sides turn out to have no blocks and no other difference.
  UndoHistory::begin(QStringLiteral("void"), snap(0));
  UndoHistory::end(snap(0));
  EXPECT_EQ(UndoHistory::step_count(), 0);
  EXPECT_TRUE(console.has(QStringLiteral("📚 history: step \"void\" skipped — both states have 0 blocks")));

  UndoHistory::begin(QStringLiteral("open"), snap(1));
  UndoHistory::end({});  // an empty after drops the open step
  EXPECT_FALSE(UndoHistory::has_pending());
  EXPECT_EQ(UndoHistory::step_count(), 0);

  // Opening over an open step closes it with the new snapshot.
  UndoHistory::begin(QStringLiteral("first"), snap(1));
  UndoHistory::begin(QStringLiteral("second"), snap(2));
  // Only the first step is in the list; the second is still open and shows up as the pending
  // label.
  EXPECT_EQ(UndoHistory::step_count(), 1);
  EXPECT_EQ(UndoHistory::pending_label(), QStringLiteral("second"));
  EXPECT_TRUE(console.has(QStringLiteral("📚 history: step \"first\" (blocks: 1 -> 2)")));

  // While a restore runs, begin and end are ignored, so the restore cannot record itself as an
  // edit. The step still open from before is gone afterwards too, without having been added: the
  // count stays 1.
  UndoHistory::begin_restore();
  UndoHistory::begin(QStringLiteral("during"), snap(5));
  UndoHistory::end(snap(6));
  UndoHistory::end_restore();
  EXPECT_FALSE(UndoHistory::has_pending());
  EXPECT_EQ(UndoHistory::step_count(), 1);
}

// Without blocks, only a step that changed nothing at all is skipped.
TEST_F(History, AWorldWithoutBlocksStillTakesStepsOfItsRecords) {
  // The same single record serves once as a script and once as an entity; only the list it sits in
  // matters to the case.
  const QVariantList one{QVariantMap{{"Id", "s1"}, {"Source", "print(1)"}}};
  struct Case {
    const char* name;
    QVariantMap after;
    int steps;
  } cases[] = {
      {"nothing", snap(0), 0},
      {"script added", {{"blocks", QVariantList()}, {"entities", QVariantList()}, {"scripts", one}}, 1},
      {"entity added", {{"blocks", QVariantList()}, {"entities", one}, {"scripts", QVariantList()}}, 1},
  };
  for (const Case& c : cases) {
    UndoHistory::clear();
    UndoHistory::begin(QStringLiteral("edit"), snap(0));
    UndoHistory::end(c.after);
    EXPECT_EQ(UndoHistory::step_count(), c.steps) << c.name;
    // The undone state has 0 blocks, yet it must come back whole, since it is what removes the
    // added record again.
    if (c.steps) EXPECT_EQ(UndoHistory::undo(), snap(0)) << c.name;
  }
}

TEST_F(History, LimitIsClampedAndTrimsTheOldest) {
  // Values below 1 are raised to 1, so one step can always be kept, and 100 is cut to the upper
  // bound of 50. Values in between are taken as given.
  for (auto [given, kept] : std::vector<std::pair<int, int>>{{0, 1}, {-3, 1}, {100, 50}, {25, 25}}) {
    UndoHistory::set_max_depth(given);
    EXPECT_EQ(UndoHistory::max_depth(), kept) << given;
  }
  UndoHistory::set_max_depth(50);
  // Ten steps, 1 -> 2 up to 10 -> 11 blocks. The single undo after them moves the cursor from 10
  // to 9.
  for (int i = 1; i <= 10; ++i) {
    UndoHistory::begin(QStringLiteral("s"), snap(i));
    UndoHistory::end(snap(i + 1));
  }
  UndoHistory::undo();
  // Going from ten steps to four drops the six oldest, and the cursor moves down with them: 9 - 6
  // = 3. Without that shift it would point past the steps it belongs to.
  UndoHistory::set_max_depth(4);
  EXPECT_EQ(UndoHistory::debug_info(), QStringLiteral("steps=4 cursor=3"));
  // The steps left start at 7, 8, 9 and 10 blocks. Below cursor 3 lies the third of them, so the
  // next undo gives 9.
  EXPECT_EQ(UndoHistory::block_count(UndoHistory::peek_undo()), 9);
  UndoHistory::clear();
  // The limit survives a clear; only the steps and the cursor go.
  EXPECT_EQ(UndoHistory::max_depth(), 4);
  EXPECT_EQ(UndoHistory::debug_info(), QStringLiteral("steps=0 cursor=0"));
}

TEST(UndoDepth, FollowsTheWorldSize) {
  // The pairs stand on both sides of each threshold. A count equal to the threshold still gets the
  // larger depth: 200 blocks keep 50 steps, 201 keep 25.
  const std::vector<std::pair<int, int>> table = {{2001, 6}, {2000, 10}, {1001, 10}, {1000, 16}, {501, 16},
                                                  {500, 25}, {201, 25},  {200, 50},  {0, 50}};
  for (auto [blocks, depth] : table) EXPECT_EQ(EditorUndoManager::_depth_for_blocks(blocks), depth) << blocks;
}

TEST_F(Manager, DepthFollowsEachEditAndTrimsAtOnce) {
  // 200 is the largest world that still keeps 50 steps, so all 30 edits below fit. Each edit
  // writes another value of i, so the steps differ.
  world.blocks = blocks_of(200);
  for (int i = 0; i < 30; ++i) edit(QStringLiteral("move"), [&] { world.blocks[0] = QVariantMap{{"id", "b0"}, {"i", i}}; });
  EXPECT_EQ(UndoHistory::step_count(), 30);
  world.blocks.append(QVariantMap{{"id", "extra"}});  // 201 blocks
  // Opening a step already measures the world. At 201 blocks the limit falls to 25 and the five
  // oldest of 30 steps go at once, before the new step is closed.
  manager->push_undo(QStringLiteral("grow"));
  EXPECT_EQ(UndoHistory::max_depth(), 25);
  EXPECT_EQ(UndoHistory::step_count(), 25);
  manager->finish_undo();

  world.blocks = blocks_of(2001);
  // The edit changes nothing but still counts as a step, since the world has blocks. The limit of
  // 6 for 2001 blocks holds after it is added.
  edit(QStringLiteral("big"), [] {});
  EXPECT_EQ(UndoHistory::max_depth(), 6);
  EXPECT_EQ(UndoHistory::step_count(), 6);
}

TEST_F(Manager, UndoAndRedoRestoreTheWorldAndResyncTheViews) {
  world.blocks = blocks_of(2);
  zvtest::ConsoleCapture console;
  // The step goes from 2 blocks to 1, so the undo below restores 2 while the world has 1.
  edit(QStringLiteral("delete"), [&] { world.blocks.removeLast(); });
  EXPECT_TRUE(console.has(QStringLiteral("↩️ Undo begin: delete")));
  manager->undo_last();
  EXPECT_EQ(world.blocks, blocks_of(2));
  // One undo brings one sync of the hub, one cleared selection and one chunked refresh, so the
  // views do not go on showing the world from before the restore.
  EXPECT_EQ(world.hub_syncs, 1);
  EXPECT_EQ(world.selection_clears, 1);
  EXPECT_EQ(world.refreshes, 1);
  EXPECT_TRUE(console.has(QStringLiteral("↩️ Undo: restoring 2 blocks (currently 1)")));
  EXPECT_TRUE(console.has(QStringLiteral("↩️ Undo (steps=1 cursor=0)")));
  // The cursor is at 0 now. The manager logs why it cannot undo and leaves the world as it is.
  manager->undo_last();
  EXPECT_TRUE(console.has(QStringLiteral("↩️ can_undo=false: steps=1 cursor=0, pending=empty«»")));
  EXPECT_TRUE(console.has(QStringLiteral("↩️ Nothing to undo")));
  manager->redo_last();
  EXPECT_EQ(world.blocks, blocks_of(1));
  EXPECT_TRUE(console.has(QStringLiteral("↪️ Redo (steps=1 cursor=1)")));
  manager->redo_last();
  EXPECT_TRUE(console.has(QStringLiteral("↪️ Nothing to redo")));
  // One restore for the undo and one for the redo; the two calls with nothing to do added none.
  EXPECT_EQ(world.restores, 2);
}

TEST_F(Manager, BlockedUndoLeavesWorldAndCursorInStep) {
  // Step 1: a world with blocks is emptied; step 2: new blocks are built.
  world.blocks = blocks_of(3, QStringLiteral("old"));
  // This step's after and the next step's before both have 0 blocks. Undoing the second step would
  // therefore put an empty world over the two new blocks.
  edit(QStringLiteral("delete all"), [&] { world.blocks.clear(); });
  edit(QStringLiteral("build"), [&] { world.blocks = blocks_of(2, QStringLiteral("new")); });
  ASSERT_EQ(UndoHistory::debug_info(), QStringLiteral("steps=2 cursor=2"));

  zvtest::ConsoleCapture console;
  // The manager compares the snapshot's 0 blocks with the 2 in the scene and refuses. The cursor
  // has to stay at 2: had it moved, the history would claim a state the world never took.
  manager->undo_last();
  EXPECT_TRUE(console.has(QStringLiteral("🛑 UNDO BLOCKED: snapshot has 0 blocks, but the scene has 2. The world was NOT touched.")));
  EXPECT_EQ(world.blocks, blocks_of(2, QStringLiteral("new")));
  EXPECT_EQ(world.restores, 0);
  EXPECT_EQ(UndoHistory::debug_info(), QStringLiteral("steps=2 cursor=2"));
  // A redo after the refused undo has nothing to replay over the current world.
  manager->redo_last();
  EXPECT_TRUE(console.has(QStringLiteral("↪️ Nothing to redo")));
  EXPECT_EQ(world.restores, 0);

  // Snapshots without a block list are never restored and do not move the cursor.
  UndoHistory::clear();
  // The map is not empty, so the history accepts it as a snapshot. That it has no block list is
  // noticed only when the undo wants to restore it.
  UndoHistory::begin(QStringLiteral("odd"), {{"entities", QVariantList{1}}});
  UndoHistory::end(snap(1));
  manager->undo_last();
  EXPECT_TRUE(console.has(QStringLiteral("⚠️ Undo: snapshot is empty or has no blocks — world untouched")));
  EXPECT_EQ(UndoHistory::cursor(), 1);
}

TEST_F(Manager, UndoClosesAnOpenToolStepFirst) {
  world.blocks = blocks_of(1);
  // Opened directly on the history and left open, like a drag that has not ended yet.
  UndoHistory::begin(QStringLiteral("drag"), manager->current_world_snapshot());
  world.blocks[0] = QVariantMap{{"id", "b0"}, {"moved", true}};
  zvtest::ConsoleCapture console;
  // The open step is closed with the world as it is now and then undone in the same call. Steps=1
  // with cursor=0 shows that the drag became a full step which can still be redone.
  manager->undo_last();
  EXPECT_TRUE(console.has(QStringLiteral("📚 history: force-closing a dangling step \"drag\"")));
  EXPECT_FALSE(UndoHistory::has_pending());
  EXPECT_EQ(world.blocks, blocks_of(1));
  EXPECT_EQ(UndoHistory::debug_info(), QStringLiteral("steps=1 cursor=0"));
}

TEST_F(Manager, SnapshotNowNeedsAWorldModelThatOffersSnapshots) {
  zvtest::ConsoleCapture console;
  // A shell with no callbacks at all counts as having no world model, and the call reports failure
  // through its result.
  EditorUndoManager none(nullptr, {});
  EXPECT_FALSE(none.undo_snapshot_now(QStringLiteral("begin"), QStringLiteral("x")));
  EXPECT_TRUE(console.has(QStringLiteral("⚠️ undo: GameMain not found (kind=begin)")));
  EditorUndoManager::Shell s;
  // Here a world model exists but offers no snapshot callback, which gets a message of its own.
  s.has_world_model = [] { return true; };
  EditorUndoManager mute(nullptr, s);
  EXPECT_FALSE(mute.undo_snapshot_now(QStringLiteral("end"), QString()));
  EXPECT_TRUE(console.has(QStringLiteral("⚠️ undo: GameMain has no get_world_snapshot")));
  none.undo_last();  // no world model: nothing at all
  EXPECT_TRUE(none.current_world_snapshot().isEmpty());

  world.blocks = blocks_of(1);
  // The kind picks the half of the step: "begin" opens it under the label, "end" closes it with
  // the changed world and needs no label.
  EXPECT_TRUE(manager->undo_snapshot_now(QStringLiteral("begin"), QStringLiteral("tool")));
  world.blocks.append(QVariantMap{{"id", "n"}});
  EXPECT_TRUE(manager->undo_snapshot_now(QStringLiteral("end"), QString()));
  EXPECT_EQ(UndoHistory::debug_info(), QStringLiteral("steps=1 cursor=1"));
}

TEST_F(Manager, CrashBackupHoldsTheWorldAfterTheLastEdit) {
  world.blocks = blocks_of(2);
  world.project_path = QStringLiteral("/p/w.zvproj");
  // The pause is measured in real time, so it is kept short; the interval between backups follows
  // the clock in now instead.
  manager->backup_idle_ms = 30;
  const QString file = EditorUndoManager::backup_path();
  auto name_of = [](const QString& path) { return read_json(path).value("meta").toMap().value("name").toString(); };

  // The first edit is on disk at once, with the edit in it.
  now = 10000;
  edit(QStringLiteral("first"), [&] { world.blocks.append(QVariantMap{{"id", "x"}}); });
  // The file is written apart from the edit, so it may be read only after this wait.
  manager->wait_for_backup();
  ASSERT_TRUE(QFileInfo::exists(file));
  EXPECT_FALSE(manager->backup_pending());
  QVariantMap doc = read_json(file);
  EXPECT_EQ(doc.value("meta").toMap().value("name").toString(), QStringLiteral("undo_backup (first)"));
  EXPECT_EQ(doc.value("project_path").toString(), QStringLiteral("/p/w.zvproj"));
  EXPECT_EQ(doc.value("blocks").toList().size(), 3);
  EXPECT_TRUE(doc.contains("entities") && doc.contains("scripts"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Checks the start of the indented form: a brace, a line break and two spaces before the first
  // key.
  EXPECT_TRUE(f.readAll().startsWith("{\n  \""));
  f.close();

  // Inside the interval the next edit waits, and the pause writes it.
  now = 11000;
  edit(QStringLiteral("second"), [&] { world.blocks.append(QVariantMap{{"id", "y"}}); });
  EXPECT_TRUE(manager->backup_pending());
  // Only 1000 ms have passed on the manager's clock, so the file still holds the 3 blocks of the
  // first edit.
  EXPECT_EQ(read_json(file).value("blocks").toList().size(), 3);
  // Waits in real time for the pause to run out; the owed backup then goes to the writer, which
  // the next call waits for.
  zvtest::wait_until([&] { return !manager->backup_pending(); }, 2000);
  manager->wait_for_backup();
  EXPECT_EQ(name_of(file), QStringLiteral("undo_backup (second)"));
  EXPECT_EQ(read_json(file).value("blocks").toList().size(), 4);
  // Before a new backup takes its place, the last one is kept under the second path, so a good
  // older state remains.
  EXPECT_EQ(name_of(EditorUndoManager::backup_prev_path()), QStringLiteral("undo_backup (first)"));

  // An empty world writes nothing; nor does a world that matches its file.
  now = 30000;
  world.blocks.clear();
  // The clock is far past the interval, so a world with blocks would be written at once. An empty
  // one must not replace the last useful backup.
  manager->world_edited(QStringLiteral("empty"));
  EXPECT_EQ(name_of(file), QStringLiteral("undo_backup (second)"));
  world.blocks = blocks_of(5);
  bool unsaved = false;
  EditorUndoManager::Shell shell = world.shell();
  // Reads the local flag by reference, so the test can switch between a saved and an unsaved world
  // without a new manager.
  shell.has_unsaved_changes = [&] { return unsaved; };
  EditorUndoManager saved_world(nullptr, shell);
  saved_world.now_msec = [this] { return now; };
  // With nothing unsaved, the project file already holds this world, so the five new blocks do not
  // reach the backup.
  saved_world.world_edited(QStringLiteral("loaded"));
  EXPECT_EQ(name_of(file), QStringLiteral("undo_backup (second)"));

  // An end before the pause still writes the owed backup; a discard owes none.
  unsaved = true;
  now = 30500;
  // This manager has written nothing yet, so its first unsaved edit goes out at once. The second
  // falls inside the interval and stays owed.
  saved_world.world_edited(QStringLiteral("moved"));
  saved_world.world_edited(QStringLiteral("last"));
  EXPECT_TRUE(saved_world.backup_pending());
  // Writes the owed backup before it returns: the file is read right after it with no further
  // wait.
  saved_world.exit_tree();
  EXPECT_EQ(name_of(file), QStringLiteral("undo_backup (last)"));
  EXPECT_EQ(read_json(file).value("blocks").toList().size(), 5);
  now = 31000;
  // Half a second after the last write this backup is only owed. The discard has to cancel it and
  // also delete the file already there.
  saved_world.world_edited(QStringLiteral("thrown away"));
  saved_world.discard_world_backup();
  EXPECT_FALSE(saved_world.backup_pending());
  EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(Manager, ProjectBackupOnlyFromAProjectWithBlocks) {
  QTemporaryDir dir;
  ProjectManager pm;
  world.pm = &pm;
  EXPECT_FALSE(manager->backup_project_file());  // no project open
  EXPECT_EQ(manager->project_blocks_for_guard(), 0);

  const QString file = dir.path() + QStringLiteral("/w.zvproj");
  const QString bak = file + QStringLiteral(".bak");
  // The helper returns void because ASSERT_TRUE needs that; a failed open leaves only the helper.
  auto write = [](const QString& p, const QByteArray& t) {
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(t);
  };
  write(file, R"({"blocks":[{"id":"a"},{"id":"b"}]})");
  ASSERT_TRUE(pm.load_project(file));
  // The count comes from the file on disk: further down the file is rewritten without loading it
  // again, and the count follows.
  EXPECT_EQ(manager->project_blocks_for_guard(), 2);
  ASSERT_TRUE(manager->backup_project_file());
  QFile b(bak);
  ASSERT_TRUE(b.open(QIODevice::ReadOnly));
  EXPECT_EQ(b.readAll(), QByteArray(R"({"blocks":[{"id":"a"},{"id":"b"}]})"));
  b.close();
  // No temporary file may be left next to the finished copy.
  EXPECT_FALSE(QFileInfo::exists(bak + QStringLiteral(".tmp")));

  // An empty list, an array at the top, blocks that are no list, and broken JSON all count as 0
  // blocks. Copying any of them would overwrite the last good .bak.
  for (const QByteArray& text : {QByteArray(R"({"blocks":[]})"), QByteArray("[{\"id\":\"a\"}]"),
                                 QByteArray(R"({"blocks":{}})"), QByteArray("{broken")}) {
    write(file, text);
    EXPECT_EQ(manager->project_blocks_for_guard(), 0) << text.constData();
    EXPECT_FALSE(manager->backup_project_file());
  }
  ASSERT_TRUE(b.open(QIODevice::ReadOnly));
  EXPECT_EQ(b.readAll(), QByteArray(R"({"blocks":[{"id":"a"},{"id":"b"}]})"));
}

TEST(UndoCrashGuard, UsesTheSharedRootGuard) {
  engine::Node* root = zvtest::tree().root();
  // A plain node is enough here, because the shared guard is only compared by pointer.
  auto* guard = new engine::Node(QStringLiteral("CrashGuard"));
  root->add_child(guard);
  auto* shell_root = new engine::Node(QStringLiteral("StudioRoot"));
  root->add_child(shell_root);
  const int children_before = shell_root->child_count();
  EditorUndoManager::Shell shell;
  shell.crash_guard = guard;
  // A factory is offered as well, to show that the shared guard wins: the unchanged child count
  // proves that no second guard was added.
  shell.make_crash_guard = [] { return new CrashGuard(); };
  EditorUndoManager m(shell_root, shell);
  zvtest::ConsoleCapture console;
  m.setup_crash_guard();
  EXPECT_EQ(m.crash_guard(), guard);
  EXPECT_EQ(shell_root->child_count(), children_before);
  EXPECT_TRUE(console.has(QStringLiteral("shared root guard active")));
  root->remove_child(shell_root);
  delete shell_root;
  root->remove_child(guard);
  delete guard;
}

TEST(UndoCrashGuard, MakesItsOwnGuardUnderTheShellWithoutASharedOne) {
  engine::Node* root = zvtest::tree().root();
  // A guard left under the root by another test would spoil this case, so the test checks for one
  // first.
  ASSERT_EQ(root->find_child(QStringLiteral("CrashGuard"), false), nullptr);
  auto* shell_root = new engine::Node(QStringLiteral("StudioRoot"));
  root->add_child(shell_root);
  EditorUndoManager::Shell shell;
  shell.make_crash_guard = [] { return new CrashGuard(); };
  EditorUndoManager m(shell_root, shell);
  zvtest::ConsoleCapture console;
  m.setup_crash_guard();
  ASSERT_NE(m.crash_guard(), nullptr);
  EXPECT_EQ(m.crash_guard()->parent_node(), shell_root);
  EXPECT_TRUE(console.has(QStringLiteral("🛡️ CrashGuard: using CrashGuard")));
  auto* guard = qobject_cast<CrashGuard*>(m.crash_guard());
  ASSERT_NE(guard, nullptr);
  // The guard made here has to be running already, not merely added to the tree.
  EXPECT_TRUE(guard->is_started());
  root->remove_child(shell_root);
  delete shell_root;
}

TEST(UndoCrashGuard, WithoutAGuardOrAWayToMakeOneTheStudioRunsOn) {
  auto* shell_root = new engine::Node(QStringLiteral("StudioRoot"));
  // Neither a guard nor a factory is given. The setup logs a warning, leaves the guard null and
  // adds no node.
  EditorUndoManager m(shell_root, {});
  zvtest::ConsoleCapture console;
  m.setup_crash_guard();
  EXPECT_EQ(m.crash_guard(), nullptr);
  EXPECT_EQ(shell_root->child_count(), 0);
  EXPECT_TRUE(console.has(QStringLiteral("⚠️ CrashGuard: no crash guard could be loaded")));
  delete shell_root;
}

namespace {
// Puts a real GameMain in the place of the fake world, so snapshots and restores run through the
// actual block records.
class WithGameMain : public History {
protected:
  void SetUp() override {
    History::SetUp();
    hub = new engine::Node(QStringLiteral("Hub"));
    zvtest::tree().root()->add_child(hub);
    gm = new GameMain();
    hub->add_child(gm);
    gm->init(hub, nullptr, nullptr, nullptr);
    EditorUndoManager::Shell shell;
    EditorUndoManager::bind_world_model(shell, gm);
    // Set by hand after the binding, since this fixture has no hub that could count the blocks.
    shell.hub_block_count = [this] { return int(gm->block_count()); };
    manager = std::make_unique<EditorUndoManager>(nullptr, shell);
    // The clock stands still at 0, so no backup interval ever runs out by itself in these tests.
    manager->now_msec = [] { return qint64(0); };
  }
  void TearDown() override {
    // The manager goes first, because its callbacks reach into the world model. The hub is freed
    // only when a frame runs, hence the pump.
    manager.reset();
    hub->queue_free();
    zvtest::pump_frames(1);
    History::TearDown();
  }
  // The ids come in the order of the world, so comparing two lists also checks the order of the
  // blocks.
  QStringList ids() const {
    QStringList out;
    for (const QVariant& b : gm->get_all_blocks_data()) out << b.toMap().value("Id").toString();
    return out;
  }
  engine::Node* hub = nullptr;
  GameMain* gm = nullptr;
  std::unique_ptr<EditorUndoManager> manager;
};
}  // namespace

TEST_F(WithGameMain, UndoAndRedoGoThroughTheWorldModel) {
  for (int i = 0; i < 3; ++i) gm->add_block(QStringLiteral("Cube"), engine::vec3(float(i), 0.0f, 0.0f));
  const QStringList all = ids();
  ASSERT_EQ(all.size(), 3);

  manager->push_undo(QStringLiteral("delete"));
  // The middle block goes, so the undo has to bring it back with its old id and between its old
  // neighbours, not just at the end.
  gm->remove_block_by_id(all[1]);
  manager->finish_undo();
  zvtest::pump_frames(1);
  EXPECT_EQ(ids(), (QStringList{all[0], all[2]}));

  manager->undo_last();
  zvtest::pump_frames(1);
  EXPECT_EQ(ids(), all);
  manager->redo_last();
  zvtest::pump_frames(1);
  EXPECT_EQ(ids(), (QStringList{all[0], all[2]}));
  EXPECT_EQ(UndoHistory::debug_info(), QStringLiteral("steps=1 cursor=1"));

  // Gone world model: nothing is taken or restored any more.
  delete gm;
  // The node deleted itself from the hub's children; teardown uses only the hub, so it still
  // works.
  gm = nullptr;
  // The bound callbacks notice that the model is gone and give an empty snapshot, and the undo
  // leaves the cursor where it was.
  EXPECT_TRUE(manager->current_world_snapshot().isEmpty());
  EXPECT_FALSE(manager->undo_snapshot_now(QStringLiteral("begin"), QStringLiteral("x")));
  manager->undo_last();
  EXPECT_EQ(UndoHistory::debug_info(), QStringLiteral("steps=1 cursor=1"));
}

TEST_F(WithGameMain, CrashBackupHoldsTheWorldOfWhenItWasTaken) {
  const QString file = EditorUndoManager::backup_path();
  QFile::remove(file);
  QFile::remove(EditorUndoManager::backup_prev_path());
  for (int i = 0; i < 4; ++i) gm->add_block(QStringLiteral("Cube"), engine::vec3(float(i), 0.5f, -2.25f));
  engine::MeshNode* first = gm->get_block_by_id(ids().first());
  ASSERT_NE(first, nullptr);
  gm->update_block_property(first, QStringLiteral("color"), QStringLiteral("#12ab34"));
  first->set_position(engine::vec3(7.125f, 1.0f, 3.0f));
  zvtest::pump_frames(1);

  // The bytes a backup has always had: the snapshot's entries, two-space JSON.
  const QVariantMap taken = gm->get_world_snapshot();
  // A QVariantMap sorts its keys, so the order written here does not affect the bytes.
  const QByteArray expected = engine::Json::write(
      QVariantMap{{"meta", QVariantMap{{"name", "undo_backup (paint)"}}},
                  {"project_path", gm->get_project_path()},
                  {"blocks", taken.value("blocks")},
                  {"entities", taken.value("entities")},
                  {"scripts", taken.value("scripts")}},
      engine::Json::Indent::TwoSpaces);

  // The next edits land while the writer may still be encoding.
  ASSERT_TRUE(manager->dump_world_backup(QStringLiteral("paint")));
  first->set_position(engine::vec3(-50.0f, 0.0f, 0.0f));
  gm->update_block_property(first, QStringLiteral("color"), QStringLiteral("#000000"));
  gm->add_block(QStringLiteral("Cube"), engine::vec3(9.0f, 9.0f, 9.0f));
  gm->remove_block_by_id(ids().last());
  manager->wait_for_backup();
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Comparing every byte shows that neither the move, the new colour, nor the added and removed
  // block slipped into the backup.
  EXPECT_EQ(f.readAll(), expected);
  f.close();

  // Backups handed in one after another end with the newest on disk, and a
  // discard drops any still owed.
  manager->backup_interval_ms = 0;
  // Nothing waits between the rounds, so a new backup may arrive while the last is being written.
  // Whatever happens in between, "add 4" must be the final content.
  for (int i = 0; i < 5; ++i) {
    gm->add_block(QStringLiteral("Cube"), engine::vec3(0.0f, float(i), 0.0f));
    ASSERT_TRUE(manager->dump_world_backup(QStringLiteral("add %1").arg(i)));
  }
  manager->wait_for_backup();
  EXPECT_EQ(read_json(file).value("meta").toMap().value("name").toString(), QStringLiteral("undo_backup (add 4)"));
  EXPECT_EQ(read_json(file).value("blocks").toList().size(), gm->get_all_blocks_data().size());
  ASSERT_TRUE(manager->dump_world_backup(QStringLiteral("saved")));
  manager->discard_world_backup();
  // Waiting after the discard shows that no late write brings the file back.
  manager->wait_for_backup();
  EXPECT_FALSE(QFileInfo::exists(file));
}
