// Trees of any shape: a chain of models nested far deeper than the tree
// control can lay out unfolded is built, searched, focused and freed again,
// and unfolds only to the depth the control can take.

#include "explorer_fixture.h"
#include "support/test_util.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

constexpr int DEPTH = SceneExplorer::MAX_UNFOLDED_DEPTH + 500;

// Models m0 .. m(DEPTH-1), each inside the one before, and the block Bottom in the last.
ExplorerWorld chain() {
  ExplorerWorld w;
  for (int i = 0; i < DEPTH; ++i)
    w.entity(QStringLiteral("m%1").arg(i), "Model", QStringLiteral("M%1").arg(i),
             i ? QStringLiteral("m%1").arg(i - 1) : QString());
  w.block("b0", "Bottom", QStringLiteral("m%1").arg(DEPTH - 1));
  return w;
}

QTreeWidgetItem* first_child_model(QTreeWidgetItem* row) {
  for (int i = 0; i < row->childCount(); ++i) {
    if (row->child(i)->text(0).startsWith('M')) return row->child(i);
  }
  return nullptr;
}

// Depth of the deepest unfolded row below World, walking the chain.
int unfolded_depth(const SceneExplorer& x) {
  int depth = 0;
  for (QTreeWidgetItem* row = first_child_model(x.world_row()); row && row->isExpanded();
       row = first_child_model(row))
    ++depth;
  return depth;
}

}  // namespace

TEST(SceneExplorerDeepTree, ChainsBuildUnfoldToTheLimitSearchFocusAndFree) {
  const ExplorerWorld w = chain();
  SceneExplorer x;
  x.resize(300, 400);
  x.show();
  for (const char* how : {"at once", "spread", "at once again"}) {
    SCOPED_TRACE(how);
    if (QByteArray(how) == "spread") {
      bool done = false;
      x.update_all_chunked(w.entities, w.scripts, w.blocks, [&] { done = true; });
      ASSERT_TRUE(zvtest::pump_until([&] { return done; }, 100000));
    } else {
      w.show_in(x);
    }
    QApplication::processEvents();  // the control lays its rows out
    ASSERT_TRUE(x.row_of("b0")) << "the bottom block has a row";
    EXPECT_EQ(unfolded_depth(x), SceneExplorer::MAX_UNFOLDED_DEPTH - 1);
  }

  x.set_search_query("bottom");
  QApplication::processEvents();
  EXPECT_FALSE(x.row_of("b0")->isHidden());
  EXPECT_TRUE(x.row_of("m1")->isExpanded());
  EXPECT_FALSE(x.row_of(QStringLiteral("m%1").arg(DEPTH - 2))->isExpanded()) << "unfolded past the limit";
  x.set_search_query("");

  ASSERT_TRUE(x.focus_object("b0"));
  QApplication::processEvents();
  EXPECT_TRUE(x.row_of("b0")->isSelected());
  EXPECT_EQ(x.selected_id, "b0");

  // The old rows go over the following frames.
  bool done = false;
  x.update_all_chunked({}, {}, {}, [&] { done = true; });
  ASSERT_TRUE(zvtest::pump_until([&] { return done && !x.is_freeing_rows(); }, 100000));
  EXPECT_EQ(x.topLevelItemCount(), 1);
  EXPECT_EQ(outline(x), "World|  Lighting");
}
