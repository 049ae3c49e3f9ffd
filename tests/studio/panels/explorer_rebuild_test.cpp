// The rebuild over frames (its pacing, dropped requests, interruptions) and
// fold state kept across rebuilds of either kind.

#include "support/console_capture.h"
#include "explorer_fixture.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

namespace {

// The blocks have no parent, so each gets a row directly under World, and the expected child count
// is n plus one for Lighting.
ExplorerWorld flat_blocks(int n) {
  ExplorerWorld w;
  for (int i = 0; i < n; ++i) w.block(QStringLiteral("b%1").arg(i), QStringLiteral("Block %1").arg(i));
  return w;
}

// 100 blocks in groups of 40 take three steps, 40, 80 and 100 rows, which is where frames=3 in the
// log line comes from.
TEST(SceneExplorerChunked, FortyEntriesAFrameAndOneDoneAtTheEnd) {
  ExplorerWorld w = flat_blocks(100);
  zvtest::ConsoleCapture console;
  SceneExplorer x;
  int done = 0;
  x.update_all_chunked(w.entities, w.scripts, w.blocks, [&] { ++done; });
  EXPECT_TRUE(console.has("[PERF] SceneExplorer.update_all_chunked: entities=0 scripts=0 blocks=100"));
  EXPECT_TRUE(x._updating && x._tree_chunking);
  // The first group is listed inside the call itself, before any frame has passed.
  EXPECT_EQ(x.world_row()->childCount(), 1 + SceneExplorer::TREE_CHUNK);  // Lighting and one group
  zvtest::pump_frames(1);
  EXPECT_EQ(x.world_row()->childCount(), 1 + 2 * SceneExplorer::TREE_CHUNK);
  ASSERT_TRUE(zvtest::pump_until([&] { return done > 0; }, 10));
  // Runs on past the end, so that a second call of the callback would be counted.
  zvtest::pump_frames(3);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(x._updating || x._tree_chunking);
  EXPECT_EQ(x.world_row()->childCount(), 101);
  const QString line = console.first("[PERF] SceneExplorer._rebuild_tree_chunked:");
  EXPECT_TRUE(line.startsWith("[PERF] SceneExplorer._rebuild_tree_chunked: jobs=100 frames=3 post_ms="))
      << line.toStdString();
  EXPECT_TRUE(line.contains(" total_ms="));
}

TEST(SceneExplorerChunked, RowsAppearLevelByLevel) {
  ExplorerWorld w;
  w.entity("m1", "Model", "Outer");
  w.entity("m2", "Model", "Inner", "m1");
  w.block("deep", "Deep", "m2");
  // With Outer this makes 46 top-level entries, more than one group of 40, so Inner and Deep have
  // to wait for a later frame even though Inner was added before these blocks.
  for (int i = 0; i < 45; ++i) w.block(QStringLiteral("t%1").arg(i), QStringLiteral("Top %1").arg(i));
  SceneExplorer x;
  bool done = false;
  x.update_all_chunked(w.entities, w.scripts, w.blocks, [&] { done = true; });
  // The first 40 entries are top-level ones: nothing below Outer yet.
  EXPECT_EQ(row_named(x.world_row(), "Outer")->childCount(), 0);
  ASSERT_TRUE(zvtest::pump_until([&] { return done; }, 10));
  // Looks for Deep below Inner rather than anywhere in the tree, so a row hung under the wrong
  // parent would fail.
  EXPECT_NE(row_named(row_named(x.world_row(), "Inner"), "Deep"), nullptr);
}

// The first request is still listing its 60 blocks when two more arrive. They replace the stored
// lists at once, but the rows follow only in a second rebuild, and the first caller is told after
// that one as well.
TEST(SceneExplorerChunked, RequestsDuringARebuildAreListedOnceItEnds) {
  ExplorerWorld w = flat_blocks(60);
  ExplorerWorld later = flat_blocks(3);
  zvtest::ConsoleCapture console;
  SceneExplorer x;
  int first_done = 0, later_done = 0;
  x.update_all_chunked(w.entities, w.scripts, w.blocks, [&] { ++first_done; });
  x.update_all_chunked({}, {}, later.blocks, [&] { ++later_done; });
  x.update_blocks(later.blocks);
  EXPECT_EQ(x.blocks.size(), 3);  // stored
  // One more rebuild over the latest lists; everyone waiting hears once it shows them.
  ASSERT_TRUE(zvtest::pump_until([&] { return first_done > 0; }, 20));
  EXPECT_EQ(later_done, 1);
  // Three blocks and Lighting. The first callback has run by now, so it did not fire while the 60
  // old rows were showing.
  EXPECT_EQ(x.world_row()->childCount(), 4);
  zvtest::pump_frames(3);
  EXPECT_EQ(first_done, 1);
  // The colon keeps the chunked log lines out of this count. Zero means that update_blocks()
  // started no synchronous rebuild of its own while the other was running.
  EXPECT_EQ(console.count("[PERF] SceneExplorer._rebuild_tree:"), 0);
  EXPECT_EQ(console.count("[PERF] SceneExplorer._rebuild_tree_chunked:"), 2);

  // The same lists asked for again while they are listed take no second rebuild.
  x.update_all_chunked(w.entities, w.scripts, w.blocks, [&] { ++first_done; });
  // Asks for the lists already being shown, so the running rebuild answers both callbacks and the
  // log count goes from 2 to 3, not 4.
  x.update_all_chunked(w.entities, w.scripts, w.blocks, [&] { ++later_done; });
  ASSERT_TRUE(zvtest::pump_until([&] { return first_done > 1; }, 20));
  EXPECT_EQ(later_done, 2);
  EXPECT_EQ(console.count("[PERF] SceneExplorer._rebuild_tree_chunked:"), 3);
  EXPECT_EQ(x.world_row()->childCount(), 61);
}

// One world of 120 blocks serves all three parts. The part that frees a block comes last, because
// it leaves 119 for whatever follows.
TEST(SceneExplorerChunked, InterruptedRebuildsStopSafely) {
  ExplorerWorld w = flat_blocks(120);
  {
    // Rows cleared under it once its flags were reset: it stops, never done.
    SceneExplorer x;
    bool done = false;
    x.update_all_chunked(w.entities, w.scripts, w.blocks, [&] { done = true; });
    // With the flags still set, update_blocks() would only store its list and wait, as in the test
    // above. Clearing them lets it rebuild at once, while the frames of the first rebuild are
    // still to come.
    x._updating = x._tree_chunking = false;
    x.update_blocks(flat_blocks(0).blocks);
    // 120 blocks need three groups, so six frames leave room for any leftover step to show itself.
    zvtest::pump_frames(6);
    EXPECT_FALSE(done);
    EXPECT_EQ(outline(x), "World|  Lighting");
  }
  {
    // The explorer closed mid-way.
    auto* x = new SceneExplorer();
    bool done = false;
    x->update_all_chunked(w.entities, w.scripts, w.blocks, [&] { done = true; });
    delete x;
    zvtest::pump_frames(6);
    EXPECT_FALSE(done);
  }
  {
    // A block freed between frames gets no row.
    SceneExplorer x;
    bool done = false;
    x.update_all_chunked(w.entities, w.scripts, w.blocks, [&] { done = true; });
    // Only the first 40 blocks are listed so far, so number 100, in the third group, is freed
    // before its turn comes.
    w.nodes[100].reset();
    ASSERT_TRUE(zvtest::pump_until([&] { return done; }, 10));
    EXPECT_EQ(x.world_row()->childCount(), 120);  // 119 blocks and Lighting
    EXPECT_EQ(row_named(x.world_row(), "Block 100"), nullptr);
  }
}

// House holds Wall and the model Attic, which holds Beam.
ExplorerWorld house() {
  // Attic is a model inside a model with a single child, so its fold can be tested apart from
  // House, and it becomes childless when Beam is left out. Empty never has children.
  ExplorerWorld w;
  w.entity("m1", "Model", "House");
  w.entity("m2", "Model", "Attic", "m1");
  w.block("b1", "Wall", "m1");
  w.block("b2", "Beam", "m2");
  w.entity("e1", "Model", "Empty");
  return w;
}

TEST(SceneExplorerFold, FoldedRowsStayFoldedAcrossRebuildsOfEitherKind) {
  ExplorerWorld w = house();
  SceneExplorer x;
  w.show_in(x);
  EXPECT_TRUE(x.world_row()->isExpanded());
  EXPECT_TRUE(row_named(x.world_row(), "House")->isExpanded());
  row_named(x.world_row(), "Attic")->setExpanded(false);

  // Rounds 0 and 2 rebuild synchronously and round 1 over frames, so the fold is handed from each
  // kind of rebuild to the other.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    if (round == 1) {
      bool done = false;
      x.update_all_chunked(w.entities, w.scripts, w.blocks, [&] { done = true; });
      ASSERT_TRUE(zvtest::pump_until([&] { return done; }, 10));
    } else {
      w.show_in(x);
    }
    EXPECT_FALSE(row_named(x.world_row(), "Attic")->isExpanded());
    EXPECT_TRUE(row_named(x.world_row(), "House")->isExpanded());
    EXPECT_TRUE(x.world_row()->isExpanded());
  }
  // Folds are stored by id, not by row, since a rebuild replaces the rows; "m2" is Attic.
  EXPECT_EQ(x._collapsed_persist, QSet<QString>{"m2"});

  // Unfolded by the user: stays unfolded.
  row_named(x.world_row(), "Attic")->setExpanded(true);
  // The rebuild reads the fold state from the old rows, so Attic's id leaves the set here.
  w.show_in(x);
  EXPECT_TRUE(row_named(x.world_row(), "Attic")->isExpanded());
  EXPECT_TRUE(x._collapsed_persist.isEmpty());
}

TEST(SceneExplorerFold, AModelThatLosesItsLastChildIsFoldedAgainWhenItGainsOne) {
  ExplorerWorld w = house();
  SceneExplorer x;
  w.show_in(x);
  row_named(x.world_row(), "Attic")->setExpanded(false);
  const QVariantList all_blocks_but_beam = {};
  // Only Wall, the first block added; Beam is missing, and with it Attic's one child.
  SceneExplorer::BlockList without_beam = {w.blocks[0]};
  // Attic still has Beam when this rebuild reads the folds, so "m2" is stored now. By the last
  // update its row has had no children for a while, and the fold can come only from the stored
  // set.
  x.update_blocks(without_beam);
  EXPECT_EQ(row_named(x.world_row(), "Attic")->childCount(), 0);
  x.update_blocks(without_beam);  // a childless row leaves the set alone
  x.update_blocks(w.blocks);
  EXPECT_FALSE(row_named(x.world_row(), "Attic")->isExpanded());
}

TEST(SceneExplorerFold, RebuildReselectsRememberedRowsOnly) {
  ExplorerWorld w = house();
  w.script("s1", "Run", "b1");
  SceneExplorer x;
  w.show_in(x);
  // Selected in the tree but not named by any of the three remembered ids, so it must not come
  // back after the rebuild.
  row_named(x.world_row(), "Empty")->setSelected(true);  // part of a multiple selection
  // One id for each kind of row, assigned after the selection above so that nothing it triggers
  // can overwrite them. The rebuild has to select all three rows together.
  x.selected_id = "b2";
  x.set_selected_entity_id("m2");
  x.selected_script_id = "s1";
  int signals_outside_quiet = 0;
  // Gone before the explorer, which clears its selection again when it goes.
  QObject counting;
  QObject::connect(&x, &QTreeWidget::itemSelectionChanged, &counting,
                   [&] { signals_outside_quiet += !x.selection_quiet(); });
  w.show_in(x);
  QStringList selected;
  for (QTreeWidgetItem* row : x.selectedItems()) selected << row->text(0);
  // Sorted, so the check does not depend on the order in which selectedItems() lists the rows.
  selected.sort();
  EXPECT_EQ(selected, (QStringList{"Attic", "Beam", "Run"}));
  EXPECT_EQ(signals_outside_quiet, 0);
}

}  // namespace
