// Bringing an object's row into view, and the search filter.

#include "support/console_capture.h"
#include "explorer_fixture.h"
#include "shell/stylesheet.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

namespace {

// Outer holds Inner, which holds the block Knob; Lamp lights the block Post.
ExplorerWorld nested() {
  ExplorerWorld w;
  w.entity("m1", "Model", "Outer");
  w.entity("m2", "Model", "Inner", "m1");
  w.block("k1", "Knob", "m2");
  w.block("p1", "Post");
  w.entity("l1", "Light", "Lamp", "p1");
  w.script("s1", "Blink", "p1");
  return w;
}

// Starts from a tree whose folds a rebuild has already stored, so focusing has to open the rows
// and also drop the stored folds.
TEST(SceneExplorerFocus, UnfoldsAncestorsSelectsQuietlyAndRemembers) {
  ExplorerWorld w = nested();
  SceneExplorer x;
  w.show_in(x);
  row_named(x.world_row(), "Outer")->setExpanded(false);
  row_named(x.world_row(), "Inner")->setExpanded(false);
  x.world_row()->setExpanded(false);
  w.show_in(x);  // the folds are now remembered
  // Folded again after the rebuild, so the check below shows that focusing leaves World as it
  // finds it, while Outer and Inner are opened.
  x.world_row()->setExpanded(false);
  int loud = 0;
  // Gone before the explorer, which clears its selection again when it goes.
  QObject counting;
  // Adds 1 for each selection change signalled while selection_quiet() is false, so a count of 0
  // means focusing changed the selection only under that flag.
  QObject::connect(&x, &QTreeWidget::itemSelectionChanged, &counting, [&] { loud += !x.selection_quiet(); });

  zvtest::ConsoleCapture console;
  ASSERT_TRUE(x.focus_object("k1"));
  EXPECT_TRUE(console.has("🎯 focus_object: 'k1' found, scroll=true"));
  EXPECT_TRUE(row_named(x.world_row(), "Outer")->isExpanded());
  EXPECT_TRUE(row_named(x.world_row(), "Inner")->isExpanded());
  EXPECT_FALSE(x.world_row()->isExpanded());
  ASSERT_EQ(x.selectedItems().size(), 1);
  EXPECT_EQ(x.selectedItems()[0]->text(0), "Knob");
  EXPECT_EQ(loud, 0);
  EXPECT_EQ(x.selected_id, "k1");
  // Outer and Inner were both stored as folded. Were their ids still in the set, the next rebuild
  // would fold them again.
  EXPECT_TRUE(x._collapsed_persist.isEmpty());
  w.show_in(x);
  EXPECT_TRUE(row_named(x.world_row(), "Outer")->isExpanded());
  EXPECT_TRUE(row_named(x.world_row(), "Inner")->isExpanded());

  // The remembered id follows the row's kind; the other two are emptied.
  struct Case {
    const char* id;
    const char* block;
    const char* entity;
    const char* script;
  };
  // The cases run in sequence on one explorer, so each must clear what the one before left: l1
  // replaces the block k1, s1 replaces the entity l1, and p1 replaces the script s1.
  for (const Case& c : {Case{"l1", "", "l1", ""}, Case{"s1", "", "", "s1"}, Case{"p1", "p1", "", ""}}) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(x.focus_object(c.id, false));
    EXPECT_EQ(x.selected_id, c.block);
    EXPECT_EQ(x.selected_entity_id(), c.entity);
    EXPECT_EQ(x.selected_script_id, c.script);
    EXPECT_EQ(x.selectedItems().size(), 1);
  }
  EXPECT_TRUE(console.has("🎯 focus_object: 'p1' found, scroll=false"));
}

// Post is focused first, so there is a remembered id and a selected row that a failed lookup could
// disturb.
TEST(SceneExplorerFocus, UnknownOrEmptyIdChangesNothing) {
  ExplorerWorld w = nested();
  SceneExplorer x;
  w.show_in(x);
  ASSERT_TRUE(x.focus_object("p1"));
  zvtest::ConsoleCapture console;
  EXPECT_FALSE(x.focus_object("nope"));
  EXPECT_TRUE(console.has("🎯 focus_object: 'nope' NOT FOUND in the tree"));
  EXPECT_FALSE(x.focus_object(""));
  EXPECT_EQ(x.selected_id, "p1");
  ASSERT_EQ(x.selectedItems().size(), 1);
  EXPECT_EQ(x.selectedItems()[0]->text(0), "Post");
}

// A model House holding the block Front Door and two others.
ExplorerWorld street() {
  // "door" occurs in two models and in different letter case, while Wall, Roof and Tree give the
  // filter rows to hide.
  ExplorerWorld w;
  w.entity("h1", "Model", "House");
  w.block("d1", "Front Door", "h1");
  w.block("w1", "Wall", "h1");
  w.block("r1", "Roof", "h1");
  w.entity("g1", "Model", "Garage");
  w.block("g2", "Garage DOOR", "g1");
  w.block("t1", "Tree");
  return w;
}

TEST(SceneExplorerSearch, FilterShowsMatchesAndTheirAncestorsOnly) {
  struct Case {
    const char* query;
    const char* visible;
  };
  // The query is trimmed and compared without regard to case, and may match any part of a name: "
  // FRONT " finds Front Door and shows House as its ancestor. For "door", Wall, Roof, Tree and
  // Lighting drop out.
  const Case cases[] = {
      {"door", "World|  House|    Front Door|  Garage|    Garage DOOR"},
      {"  FRONT ", "World|  House|    Front Door"},
      {"house", "World|  House"},  // a match's own children are hidden
      {"world", ""},                // World and Lighting never match by their text
      {"lighting", ""},
      {"zzz", ""},
  };
  ExplorerWorld w = street();
  SceneExplorer x;
  w.show_in(x);
  // Folded before the first query, so that finding House unfolded later shows the search opened it
  // to reveal a match.
  row_named(x.world_row(), "House")->setExpanded(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    x.set_search_query(c.query);
    EXPECT_EQ(outline(x, true), c.visible);
  }
  // The last case, "zzz", hid every row, so this query also has to bring rows back.
  x.set_search_query("door");
  EXPECT_TRUE(row_named(x.world_row(), "House")->isExpanded());
  EXPECT_TRUE(x.lighting_row()->isHidden());

  // Cleared: every row again, unfolded rows stay unfolded.
  x.set_search_query("   ");
  // A query of blanks alone is trimmed to nothing and counts as no filter.
  EXPECT_EQ(x.search_query, "");
  // Both outlines are equal only when no row is hidden.
  EXPECT_EQ(outline(x, true), outline(x));
  EXPECT_TRUE(row_named(x.world_row(), "House")->isExpanded());
}

TEST(SceneExplorerSearch, RebuildsKeepTheFilter) {
  ExplorerWorld w = street();
  SceneExplorer x;
  // Set before the explorer has any entries, so the filter has to be applied by the rebuilds
  // themselves, first the synchronous one and then the one over frames.
  x.set_search_query("Roof");
  EXPECT_EQ(x.search_query, "roof");
  w.show_in(x);
  EXPECT_EQ(outline(x, true), "World|  House|    Roof");
  bool done = false;
  x.update_all_chunked(w.entities, w.scripts, w.blocks, [&] { done = true; });
  ASSERT_TRUE(zvtest::pump_until([&] { return done; }, 10));
  EXPECT_EQ(outline(x, true), "World|  House|    Roof");
}

TEST(SceneExplorerLook, OneColumnTreeStyledFromThePalette) {
  SceneExplorer x;
  EXPECT_EQ(x.columnCount(), 1);
  EXPECT_TRUE(x.isHeaderHidden());
  EXPECT_EQ(x.selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_TRUE(x.acceptDrops());
  EXPECT_LE(x.iconSize().width(), 16);
  // The palette entry is static and shared with other tests, so it is put back right after
  // refresh_theme(). The style sheet is already built by then and keeps the green that is checked
  // below.
  const engine::Color saved = Stylesheet::TREE_SELECTED;
  Stylesheet::TREE_SELECTED = engine::Color(0.0f, 1.0f, 0.0f);
  x.refresh_theme();
  Stylesheet::TREE_SELECTED = saved;
  EXPECT_TRUE(x.styleSheet().contains(Stylesheet::css(engine::Color(0.0f, 1.0f, 0.0f))));
  EXPECT_TRUE(x.styleSheet().contains(Stylesheet::css(Stylesheet::TREE_BG)));
  // Typing over the tree does not jump to a row.
  ExplorerWorld w = street();
  w.show_in(x);
  // The street has a block called Tree, which Qt's own keyboard search would make current; staying
  // on World shows that typing is ignored.
  x.setCurrentItem(x.world_row());
  x.keyboardSearch("tree");
  EXPECT_EQ(x.currentItem(), x.world_row());
}

}  // namespace
