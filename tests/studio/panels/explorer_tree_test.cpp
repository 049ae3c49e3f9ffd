// Which rows the explorer builds from its lists, in which order, and that the
// rebuild over frames gives the same tree with Lighting first.

#include "support/console_capture.h"
#include "explorer_fixture.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

namespace {

// Builds small worlds in memory, hands their lists to SceneExplorer and compares the resulting
// tree, flattened to text, with an expected outline. The first test takes every entry of
// tree_cases() through two rebuilds: show_in(), whose result is read at once, and
// update_all_chunked(), which reports its end by callback while the test pumps frames. Both use
// the same row string; lighting_first() moves one row in it for the chunked result. The other
// tests look at what is visible during a rebuild, how single-list updates combine, and what data,
// icons and log line come with the rows.
struct TreeCase {
  const char* name;
  std::function<void(ExplorerWorld&)> fill;
  const char* rows;  // synchronous rebuild, '|' between rows
};

// The chunked rebuild places Lighting first under World.
QString lighting_first(const QString& rows) {
  // "World|  Fine|  Lighting" becomes "World|  Lighting|  Fine". The two leading spaces are part
  // of the match, so a deeper row with the same text would stay where it is. Index 1 is the place
  // right after World.
  QStringList list = rows.split(QLatin1Char('|'));
  list.removeOne(QStringLiteral("  Lighting"));
  list.insert(1, QStringLiteral("  Lighting"));
  return list.join(QLatin1Char('|'));
}

// Built on the first call and then shared. The fill functions capture nothing, so a case can be
// run again on a fresh world. In the row strings two spaces stand for one level of depth.
const std::vector<TreeCase>& tree_cases() {
  static const std::vector<TreeCase> cases = {
      {"empty lists", [](ExplorerWorld&) {}, "World|  Lighting"},
      {"world order: entities, orphans, blocks, scripts",
       [](ExplorerWorld& w) {
         // The calls run against the expected order: the script comes first here and last among
         // the filled rows. The order must therefore come from the kind of record. Lost is listed
         // before House but follows it, because its parent "gone" does not exist.
         w.script("s1", "Boot");
         w.block("b1", "Floor");
         w.entity("o1", "Model", "Lost", "gone");
         w.entity("m1", "Model", "House");
       },
       "World|  House|  Lost|  Floor|  Boot|  Lighting"},
      {"entity holds blocks, then scripts, then entities of every type",
       [](ExplorerWorld& w) {
         // The children are added as folder, light, script, block, block and come out as blocks,
         // script, entities. Within one kind the order of the list is kept: Wall before Roof,
         // Stuff before Lamp.
         w.entity("m1", "Model", "House");
         w.entity("f1", "Folder", "Stuff", "m1");
         w.entity("l1", "Light", "Lamp", "m1");
         w.script("s1", "Door script", "m1");
         w.block("b1", "Wall", "m1");
         w.block("b2", "Roof", "m1");
       },
       "World|  House|    Wall|    Roof|    Door script|    Stuff|    Lamp|  Lighting"},
      {"block holds blocks, scripts and components only",
       [](ExplorerWorld& w) {
         // Base is the parent of one record of each sort. The Light gets a row, the Model and the
         // Folder get none, and b3 vanishes with the Model that holds it although its parent id
         // exists.
         w.block("b1", "Base");
         w.block("b2", "Knob", "b1");
         w.script("s1", "Spin", "b1");
         w.entity("l1", "Light", "Glow", "b1");
         w.entity("m1", "Model", "Hidden model", "b1");
         w.entity("f1", "Folder", "Hidden folder", "b1");
         w.block("b3", "Inside hidden", "m1");
       },
       "World|  Base|    Knob|    Spin|    Glow|  Lighting"},
      {"parent naming a script or nothing: entity at top level, block and script without row",
       [](ExplorerWorld& w) {
         // "s1" is a real id, but of a script, which holds no rows. Score therefore lands directly
         // under World, just like an entity whose parent is missing, while the block and the
         // second script with a missing parent are left out.
         w.script("s1", "Main");
         w.entity("v1", "Value", "Score", "s1");
         w.entity("e2", "Model", "Left over", "deleted-model");
         w.block("b1", "Orphan block", "deleted-model");
         w.script("s2", "Orphan script", "deleted-model");
       },
       "World|  Score|  Left over|  Main|  Lighting"},
      {"an entity listed twice gets one row",
       [](ExplorerWorld& w) {
         // Both records carry the id m1. Part hangs under the one row that is built and must not
         // be repeated either.
         w.entity("m1", "Model", "Twin");
         w.entity("m1", "Model", "Twin");
         w.block("b1", "Part", "m1");
       },
       "World|  Twin|    Part|  Lighting"},
      {"cycles and what they hold have no rows",
       [](ExplorerWorld& w) {
         // A and B name each other as parent, so neither can be reached from World, and "In cycle"
         // goes with them. X and Y do the same with blocks. Fine shows that the rest of the tree
         // is still built.
         w.entity("a", "Model", "A", "b");
         w.entity("b", "Model", "B", "a");
         w.block("k1", "In cycle", "a");
         w.block("x", "X", "y");
         w.block("y", "Y", "x");
         w.block("z", "Under Y", "y");
         w.entity("ok", "Model", "Fine");
       },
       "World|  Fine|  Lighting"},
      {"defaults, freed nodes, entries that are not records, empty ids",
       [](ExplorerWorld& w) {
         // An empty name falls back to the type for an entity and to "Block" or "Script" for the
         // others. An empty id gives no row, and numbers or text in the lists are passed over.
         w.entity("m1", "", "");
         w.entity("", "Model", "No id");
         w.entities << QVariant(42) << QVariant(QStringLiteral("text"));
         w.scripts << QVariant(7);
         w.script("s1", "");
         w.block("b1", "");
         w.block("b2", "Freed");
         // Must directly follow the call that adds b2, because back() has to be that block's node.
         // The list entry stays, so the rebuild meets a record whose node is gone.
         w.nodes.back().reset();
       },
       "World|  Model|  Block|  Script|  Lighting"},
  };
  return cases;
}

TEST(SceneExplorerTree, RowsAndOrderOfBothRebuilds) {
  for (const TreeCase& c : tree_cases()) {
    SCOPED_TRACE(c.name);
    ExplorerWorld w;
    c.fill(w);
    SceneExplorer sync;
    w.show_in(sync);
    EXPECT_EQ(outline(sync), QString::fromUtf8(c.rows));
    // Compares the row itself, not its text, so another row that happens to be called Lighting
    // cannot pass.
    EXPECT_EQ(sync.world_row()->child(sync.world_row()->childCount() - 1), sync.lighting_row());

    SceneExplorer chunked;
    bool done = false;
    chunked.update_all_chunked(w.entities, w.scripts, w.blocks, [&] { done = true; });
    // Stops the test on failure, since the outline of a half-built tree would say nothing about
    // the final order.
    ASSERT_TRUE(zvtest::pump_until([&] { return done; }, 20));
    EXPECT_EQ(outline(chunked), lighting_first(QString::fromUtf8(c.rows)));
    EXPECT_EQ(chunked.world_row()->child(0), chunked.lighting_row());
  }
}

TEST(SceneExplorerTree, AChunkedRebuildNeverShowsALoneFoldedWorldRow) {
  ExplorerWorld w;
  for (int i = 0; i < 3000; ++i) w.block(QStringLiteral("b%1").arg(i), QStringLiteral("Part %1").arg(i));
  SceneExplorer x;
  x.resize(300, 400);
  x.show();
  bool done = false;
  x.update_all_chunked(w.entities, w.scripts, w.blocks, [&] { done = true; });
  // Every frame of the rebuild, the first included, shows World open over at least its Lighting row.
  int frames = 0;
  // The checks come before the first pump, so the state right after update_all_chunked() returns
  // counts as frame 0. The counter moves only while the rebuild is unfinished: if the third pump
  // completes it, frames is 2. The limit of 200 ends the loop when the callback never comes.
  do {
    ASSERT_NE(x.world_row(), nullptr);
    EXPECT_TRUE(x.world_row()->isExpanded()) << "frame " << frames;
    EXPECT_GE(x.world_row()->childCount(), 1) << "frame " << frames;
    zvtest::pump_frames(1);
  } while (!done && ++frames < 200);
  EXPECT_TRUE(done);
  EXPECT_GT(frames, 1) << "large enough to take several frames";
}

TEST(SceneExplorerTree, EachUpdateReplacesOneListAndRebuildsWithAll) {
  ExplorerWorld w;
  w.entity("m1", "Model", "House");
  w.block("b1", "Wall", "m1");
  w.script("s1", "Run");
  SceneExplorer x;
  x.entities = w.entities;  // assigned directly, shown by the next rebuild
  // Wall can only appear under House if this rebuild also reads the entities assigned above; a
  // block with an unknown parent has no row.
  x.update_blocks(w.blocks);
  EXPECT_EQ(outline(x), "World|  House|    Wall|  Lighting");
  x.update_scripts(w.scripts);
  EXPECT_EQ(outline(x), "World|  House|    Wall|  Run|  Lighting");
  // Emptying the entities removes House and, with it, Wall, whose parent no longer exists. Run
  // stays because the scripts of the earlier update are kept.
  x.update_entities({});
  EXPECT_EQ(outline(x), "World|  Run|  Lighting");
}

TEST(SceneExplorerTree, RowMetadataAndIcons) {
  ExplorerWorld w;
  w.entity("m1", "Model", "House");
  w.entity("t1", "TouchDetector", "Pad", "m1");
  w.entity("q1", "Mystery", "Odd", "m1");
  w.block("b1", "Roof", "m1", QStringLiteral("Pyramid"));
  w.block("b2", "Ball", "", QStringLiteral("Sphere"));
  w.script("s1", "Open", "b2");
  SceneExplorer x;
  w.show_in(x);

  // A null key_value means that the row has no extra role to compare; key is then ignored.
  struct RowCase {
    const char* text;
    const char* type;
    const char* row_id;
    int key;
    const char* key_value;
  };
  const RowCase rows[] = {
      {"World", "root", "", 0, nullptr},
      {"House", "entity", "m1", SceneExplorer::ROLE_ENTITY_TYPE, "Model"},
      {"Pad", "entity", "t1", SceneExplorer::ROLE_ENTITY_ID, "t1"},
      {"Roof", "block", "b1", SceneExplorer::ROLE_BLOCK_ID, "b1"},
      {"Open", "script", "s1", SceneExplorer::ROLE_PARENT_BLOCK_ID, "b2"},
      {"Lighting", "lighting", "", 0, nullptr},
  };
  for (const RowCase& r : rows) {
    SCOPED_TRACE(r.text);
    // World is the root that row_named() searches from, so it is taken directly. The QLatin1String
    // wrappers compare the text, where plain char pointers would compare addresses.
    QTreeWidgetItem* row = QLatin1String(r.text) == QLatin1String("World") ? x.world_row()
                                                                           : row_named(x.world_row(), r.text);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(SceneExplorer::row_kind(row), r.type);
    EXPECT_EQ(SceneExplorer::row_id(row), r.row_id);
    if (r.key_value) {
      EXPECT_EQ(row->data(0, r.key).toString(), r.key_value);
    }
    if (QLatin1String(r.type) != QLatin1String("root")) {
      // One check for both directions: the raw name is empty for Lighting and filled for entity,
      // block and script rows.
      EXPECT_EQ(row->data(0, SceneExplorer::ROLE_RAW_NAME).toString().isEmpty(),
                QLatin1String(r.type) == QLatin1String("lighting"));
    }
  }

  // Some types borrow the icon of another, as Pyramid does from cube; others use their own name in
  // lower case.
  EXPECT_EQ(SceneExplorer::shape_icon_name("Pyramid"), "cube");
  EXPECT_EQ(SceneExplorer::shape_icon_name("SpawnBlock"), "spawnblock");
  EXPECT_EQ(SceneExplorer::entity_icon_name("TouchDetector"), "clickdetector");
  EXPECT_EQ(SceneExplorer::entity_icon_name("PhysicsMove"), "physicsmove");
  // A shipped icon is drawn at most 16 px; a type without a file has none.
  const QIcon pad = row_named(x.world_row(), "Pad")->icon(0);
  ASSERT_FALSE(pad.isNull());
  EXPECT_LE(pad.actualSize(QSize(64, 64)).width(), 16);
  EXPECT_FALSE(row_named(x.world_row(), "Roof")->icon(0).isNull());
  EXPECT_TRUE(row_named(x.world_row(), "Odd")->icon(0).isNull());
  EXPECT_TRUE(x.world_row()->icon(0).isNull());
  EXPECT_FALSE(x.lighting_row()->icon(0).isNull());
}

TEST(SceneExplorerTree, SynchronousRebuildReportsItsCounts) {
  ExplorerWorld w;
  w.block("b1", "A");
  w.block("b2", "B");
  w.entity("m1", "Model", "M");
  // Must exist before the rebuild, because the line is printed while the rebuild runs. The time
  // after "ms=" is left out of the comparison since it differs from run to run.
  zvtest::ConsoleCapture console;
  SceneExplorer x;
  w.show_in(x);
  EXPECT_TRUE(console.first("[PERF] SceneExplorer._rebuild_tree:").contains("blocks=2 entities=1 scripts=0 ms="))
      << console.lines.join('\n').toStdString();
}

}  // namespace
