// Clicks and keys on the explorer rows: what they select, what they emit and
// what the explorer remembers; the calls through which the rest of the Studio
// selects rows without a signal; and the queries of the selection.

#include "explorer_input_fixture.h"
#include "support/console_capture.h"

#include <QScrollBar>

namespace {

struct ClickCase {
  const char* row;
  const char* emitted;
  const char* console;  // "" for no line
  const char* remembered;
};

TEST_F(ExplorerInput, APlainClickSelectsTheRowAloneAndEmitsByItsKind) {
  const ClickCase cases[] = {
      {"Wall", "block_selected(b1)", "📦 Explorer -> block_selected: b1", "block=b1 entity= script="},
      {"House", "entity_selected(m1)", "🧩 Explorer -> entity_selected: m1", "block= entity=m1 script="},
      {"Lamp", "entity_selected(l1)", "🧩 Explorer -> entity_selected: l1", "block= entity=l1 script="},
      {"Door", "script_selected(s1)", "", "block= entity= script=s1"},
      {"Lighting", "lighting_selected()", "💡 Explorer -> lighting selected", "block= entity= script="},
      {"World", "", "", "block= entity= script="},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.row);
    click("Floor");  // something else remembered and selected first
    zvtest::pump_frames(1);
    log->clear();
    zvtest::ConsoleCapture console;
    click(c.row);
    EXPECT_EQ(log->joined(), QString::fromUtf8(c.emitted));
    EXPECT_EQ(selected(), QString::fromUtf8(c.row));
    EXPECT_EQ(remembered(), QString::fromUtf8(c.remembered));
    if (*c.console) {
      EXPECT_TRUE(console.has(QString::fromUtf8(c.console)));
    }
    EXPECT_EQ(console.lines.filter("Explorer ->").size(), *c.console ? 1 : 0);
    EXPECT_FALSE(x->came_from_explorer_click());
  }
}

TEST_F(ExplorerInput, TheClickFlagIsSetOnlyWhileTheSelectionSignalRuns) {
  bool during = false;
  QObject::connect(x.get(), &SceneExplorer::block_selected, [&] { during = x->came_from_explorer_click(); });
  click("Roof");
  EXPECT_TRUE(during);
  EXPECT_FALSE(x->came_from_explorer_click());
}

TEST_F(ExplorerInput, ShiftAndCtrlToggleSingleRowsWithoutRangesAndLeaveTheRememberedIds) {
  click("Wall");
  zvtest::pump_frames(1);
  log->clear();
  const QString before = remembered();
  zvtest::ConsoleCapture console;
  click("Floor", Qt::ShiftModifier);
  EXPECT_EQ(selected(), "Wall Floor");  // nothing between them
  EXPECT_EQ(log->joined(), "multi_objects_selected(b1 b3)");
  EXPECT_TRUE(console.has("🎯 Explorer -> multi: [b1, b3]"));
  EXPECT_EQ(remembered(), before);

  click("House", Qt::ControlModifier);
  click("Wall", Qt::ControlModifier);  // off again
  EXPECT_EQ(selected(), "House Floor");
  EXPECT_EQ(log->lines.last(), "multi_objects_selected(E:m1 b3)");
  EXPECT_EQ(remembered(), before);
}

TEST_F(ExplorerInput, ScriptRowsNeverReachAMultipleSelection) {
  x->clearSelection();
  click("Door", Qt::ControlModifier);
  EXPECT_EQ(selected(), "Door");
  EXPECT_TRUE(log->lines.isEmpty()) << log->joined().toStdString();
  click("Roof", Qt::ControlModifier);
  EXPECT_EQ(log->joined(), "multi_objects_selected(b2)");
}

TEST_F(ExplorerInput, APressOnAMemberOfSeveralWaitsForTheRelease) {
  click("Wall");
  click("Roof", Qt::ControlModifier);
  click("Floor", Qt::ControlModifier);
  zvtest::pump_frames(1);
  log->clear();

  press("Roof");
  EXPECT_EQ(selected(), "Wall Roof Floor");  // a drag now would take all three
  EXPECT_EQ(x->drag_ids_for(row("Roof")), QStringList({"b1", "b2", "b3"}));
  EXPECT_TRUE(log->lines.isEmpty());
  release("Roof");
  EXPECT_EQ(selected(), "Roof");
  EXPECT_EQ(log->joined(), "block_selected(b2)");

  // A waiting press whose row went away in a rebuild does nothing at release.
  click("Wall", Qt::ControlModifier);
  press("Roof");
  w.show_in(*x);
  log->clear();
  mouse(QEvent::MouseButtonRelease, QPoint(5, 5));
  EXPECT_TRUE(log->lines.isEmpty());
}

TEST_F(ExplorerInput, PressesTheExplorerLeavesToTheTreeControl) {
  // On the fold arrow: House folds, nothing is selected or emitted.
  QTreeWidgetItem* house = row("House");
  ASSERT_TRUE(house->isExpanded());
  const QRect r = x->visualItemRect(house);
  const QPoint arrow(r.left() - x->indentation() / 2, r.center().y());
  mouse(QEvent::MouseButtonPress, arrow);
  mouse(QEvent::MouseButtonRelease, arrow);
  EXPECT_FALSE(house->isExpanded());
  EXPECT_EQ(selected(), "");
  EXPECT_TRUE(log->lines.isEmpty());

  // Below the last row: the selection is cleared and nothing is emitted.
  click("Floor");
  log->clear();
  const QPoint empty(40, x->viewport()->height() - 5);
  mouse(QEvent::MouseButtonPress, empty);
  mouse(QEvent::MouseButtonRelease, empty);
  EXPECT_EQ(selected(), "");
  EXPECT_TRUE(log->lines.isEmpty());
}

TEST_F(ExplorerInput, TheTreeControlsOwnSelectionEmitsTheCurrentRow) {
  click("Floor");
  zvtest::pump_frames(1);
  log->clear();
  key(Qt::Key_Down);  // the control moves to Boot itself
  EXPECT_EQ(selected(), "Boot");
  EXPECT_EQ(log->joined(), "script_selected(s3)");

  // Held back while a click's guard stands (until the frame ends or input comes).
  log->clear();
  x->_suppress_item_selected_signals = true;
  x->setCurrentItem(row("Roof"));
  EXPECT_TRUE(log->lines.isEmpty());
  x->_suppress_item_selected_signals = false;

  // During a rebuild it is skipped with a warning.
  zvtest::ConsoleCapture console;
  x->_updating = true;
  x->setCurrentItem(row("Post"));
  x->_updating = false;
  EXPECT_TRUE(log->lines.isEmpty());
  EXPECT_TRUE(console.has("⚠️ _on_item_selected skipped (_updating stuck?)"));
}

TEST_F(ExplorerInput, AClickResetsARebuildFlagLeftStuckButNotARunningRebuild) {
  zvtest::ConsoleCapture console;
  x->_updating = true;
  click("Roof");
  EXPECT_FALSE(x->_updating);
  EXPECT_TRUE(console.has("⚠️ _updating was stuck — reset on click"));
  EXPECT_EQ(log->joined(), "block_selected(b2)");

  ExplorerWorld big;
  for (int i = 0; i < 200; ++i) big.block(QStringLiteral("k%1").arg(i), QStringLiteral("K%1").arg(i));
  x->update_all_chunked(big.entities, big.scripts, big.blocks, nullptr);
  ASSERT_TRUE(x->_tree_chunking);
  console.lines.clear();
  mouse(QEvent::MouseButtonPress, on(x->world_row()));
  EXPECT_TRUE(x->_updating && x->_tree_chunking);
  EXPECT_FALSE(console.has("⚠️ _updating was stuck — reset on click"));
  ASSERT_TRUE(zvtest::pump_until([&] { return !x->_tree_chunking; }, 20));
}

// --- selection from the rest of the Studio

TEST_F(ExplorerInput, ProgrammaticSelectionNeverEmits) {
  x->select_block("b2");
  EXPECT_EQ(selected(), "Roof");
  EXPECT_EQ(remembered(), "block=b2 entity= script=");
  x->select_entity("m2");
  EXPECT_EQ(selected(), "Hut");
  EXPECT_EQ(remembered(), "block= entity=m2 script=");
  x->select_block("");
  EXPECT_EQ(selected(), "");
  EXPECT_EQ(remembered(), "block= entity= script=");

  x->select_ids({"E:m1", "b3", "S:s1", "nope"});
  EXPECT_EQ(selected(), "House Floor");
  EXPECT_EQ(remembered(), "block= entity=m1 script=");
  EXPECT_TRUE(x->_multi_selecting);
  x->focus_object("b5");
  EXPECT_TRUE(log->lines.isEmpty()) << log->joined().toStdString();

  // The multi guard holds until the frame ends: a single emit meanwhile is dropped.
  x->select_ids({"b1"});
  click("Roof");
  EXPECT_TRUE(log->lines.isEmpty());
  zvtest::pump_frames(1);
  EXPECT_FALSE(x->_multi_selecting);
  click("Roof");
  EXPECT_EQ(log->joined(), "block_selected(b2)");
}

TEST_F(ExplorerInput, ProgrammaticSelectionNeitherUnfoldsNorScrolls) {
  row("House")->setExpanded(false);
  x->resize(360, 60);  // room for a few rows
  QApplication::processEvents();
  x->verticalScrollBar()->setValue(0);
  x->select_block("b1");
  EXPECT_FALSE(row("House")->isExpanded());
  EXPECT_EQ(selected(), "Wall");
  x->select_block("b5");
  EXPECT_EQ(selected(), "Post");
  EXPECT_EQ(x->verticalScrollBar()->value(), 0);
}

TEST_F(ExplorerInput, ProgrammaticSelectionIsIgnoredDuringAChunkedRebuild) {
  x->select_block("b1");
  x->update_all_chunked(w.entities, w.scripts, w.blocks, nullptr);
  ASSERT_TRUE(x->_updating);
  x->select_block("b2");
  x->select_entity("m2");
  x->select_ids({"b3"});
  EXPECT_EQ(x->selected_id, "b1");
  ASSERT_TRUE(zvtest::pump_until([&] { return !x->_updating; }, 20));
  EXPECT_EQ(selected(), "Wall");  // re-selected by the rebuild from what was remembered
  EXPECT_TRUE(log->lines.isEmpty());
}

TEST_F(ExplorerInput, SelectingAWholeLargeWorldIsOneChange) {
  ExplorerWorld big;
  QStringList ids;
  for (int i = 0; i < 3000; ++i) {
    big.block(QStringLiteral("k%1").arg(i), QStringLiteral("K%1").arg(i));
    ids << QStringLiteral("k%1").arg(i);
  }
  big.show_in(*x);
  int changes = 0;
  // Tied to this scope: the explorer clears its selection again when it goes.
  QObject counting;
  QObject::connect(x->selectionModel(), &QItemSelectionModel::selectionChanged, &counting, [&] { ++changes; });
  x->select_ids(ids);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(x->get_raw_selected_ids().size(), 3000);
}

// --- queries

TEST_F(ExplorerInput, QueriesReportSelectedRowsInRowOrder) {
  for (const char* name : {"Boot", "Lighting", "Floor", "Door", "House", "World", "Lamp"}) {
    click(name, Qt::ControlModifier);
  }
  EXPECT_EQ(x->get_raw_selected_ids(), QStringList({"E:m1", "E:l1", "b3"}));
  const QList<DeleteTarget> targets = x->selected_delete_targets();
  const QList<DeleteTarget> want = {{"entity", "m1"}, {"script", "s1"}, {"entity", "l1"}, {"block", "b3"}, {"script", "s3"}};
  EXPECT_EQ(targets, want);
  // The current row is the last one pressed: the Lamp, not a script.
  EXPECT_EQ(x->get_selected_script_id(), "");
  click("Spin");
  EXPECT_EQ(x->get_selected_script_id(), "s2");
  EXPECT_EQ(x->selected_script_id, "s2");
}

TEST_F(ExplorerInput, RowsOfAReplacedTreeAreNeitherSelectedNorCurrent) {
  click("Roof");
  ExplorerWorld other;
  other.block("z1", "Zed");
  x->update_all_chunked(other.entities, other.scripts, other.blocks, nullptr);
  // The old rows still stand hidden in the view for a few frames.
  EXPECT_EQ(x->current_row(), nullptr);
  EXPECT_TRUE(x->get_raw_selected_ids().isEmpty());
  EXPECT_EQ(x->get_selected_script_id(), "");
  ASSERT_TRUE(zvtest::pump_until([&] { return !x->_updating; }, 20));
}

}  // namespace
