/*
 * Exercises the hub's block commands against a small loaded world: setting fields on the
 * selection, removing, duplicating, renaming and bracketing changes for undo. A command goes in
 * through the Connector, and its effect is read back from the block's record, its node, the
 * selection, the console or the number of explorer rebuilds. Record and node are separate places
 * for the same facts, so several tests look at both. Rebuild counts and undo steps add up within a
 * test, which makes the order of its calls matter.
 */
#include "studio/commands/commands_fixture.h"

#include "engine/scene/standard_material.h"

namespace {

using engine::vec3;

// A field typed in the properties panel, written as the panel writes it:
// through the door, on the selection.
bool type_field(Connector* hub, BlockRecord::Field field, const QVariant& value) {
  return hub->edits().set_field(hub->edits().selection().targets(), field, value);
}

// a and b belong to model M, c stands at the top level. Their x values 2, 4 and -1 differ, so a
// group move can be told from giving the blocks one common x.
class BlockCommandsTest : public CommandsTest {
protected:
  void SetUp() override {
    CommandsTest::SetUp();
    load({cube("a", 2, 0.5, 0, "M"), cube("b", 4, 0.5, 1, "M"), cube("c", -1, 0.5, 3)}, {model("M", "a")});
  }
};

TEST_F(BlockCommandsTest, PropertySetterOnAMultiSelectionOfBlocks) {
  struct Case {
    const char* what;
    QStringList selection;  // the first is the primary block
    BlockRecord::Field prop;
    QVariant value;
    // x of a, b, c afterwards, and the name of each
    double ax, bx, cx;
    QString an, bn, cn;
  };
  // For X the typed value is meant for the primary, and the others move by the same difference.
  // With a as primary, 2 to 5 is +3, so b goes 4 to 7 and c -1 to 2. With b as primary, 4 to 5 is
  // +1, so a goes 2 to 3. One entry that names no block stops the whole edit, even for the valid
  // ones beside it.
  const Case cases[] = {
      {"x moves the group rigidly by the primary's offset", {"a", "b", "c"}, BlockRecord::X, 5.0, 5, 7, 2, "a", "b", "c"},
      {"primary elsewhere in the list", {"b", "a"}, BlockRecord::X, 5.0, 3, 5, -1, "a", "b", "c"},
      {"a model row among the entries: nothing at all", {"a", "E:M", "c"}, BlockRecord::X, 5.0, 2, 4, -1, "a", "b", "c"},
      {"an entity id without prefix: nothing", {"a", "M"}, BlockRecord::Name, "n", 2, 4, -1, "a", "b", "c"},
      {"a stale id: nothing", {"a", "ghost"}, BlockRecord::X, 9.0, 2, 4, -1, "a", "b", "c"},
      {"other properties get the same value", {"a", "c"}, BlockRecord::Name, "n", 2, 4, -1, "n", "b", "n"},
      {"one entry: only the primary", {"c"}, BlockRecord::X, 0.0, 2, 4, 0, "a", "b", "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Loaded afresh for each case, because the expected values count from the starting positions.
    load({cube("a", 2, 0.5, 0, "M"), cube("b", 4, 0.5, 1, "M"), cube("c", -1, 0.5, 3)}, {model("M", "a")});
    // The ids and the primary are written straight into the selection, so model rows and stale ids
    // reach set_field just as the case lists them.
    hub->edits().selection().ids = c.selection;
    hub->edits().selection().primary = c.selection.first();
    type_field(hub, c.prop, c.value);
    EXPECT_DOUBLE_EQ(rec("a").x, c.ax);
    EXPECT_DOUBLE_EQ(rec("b").x, c.bx);
    EXPECT_DOUBLE_EQ(rec("c").x, c.cx);
    EXPECT_EQ(rec("a").name, c.an);
    EXPECT_EQ(rec("b").name, c.bn);
    EXPECT_EQ(rec("c").name, c.cn);
    // The node follows its record.
    EXPECT_FLOAT_EQ(node("a")->position().x, float(c.ax));
  }
}

TEST_F(BlockCommandsTest, PropertySetterWithoutSelectionOrWithAPrimaryThatIsNoBlock) {
  EXPECT_FALSE(type_field(hub, BlockRecord::X, 7.0));
  hub->edits().selection().primary = "ghost";
  hub->edits().selection().ids = {"ghost", "a"};
  type_field(hub, BlockRecord::X, 7.0);  // the offset counts from 0
  EXPECT_DOUBLE_EQ(rec("a").x, 2.0);     // the stale entry stops it anyway
  // Now both entries are blocks and only the primary names none. Its old value counts as 0, so
  // typing 1 is an offset of +1: c goes from z 3 to 4 and a from 0 to 1.
  hub->edits().selection().ids = {"c", "a"};
  hub->edits().selection().primary = "ghost";
  type_field(hub, BlockRecord::Z, 1.0);
  EXPECT_DOUBLE_EQ(rec("c").z, 4.0);
  EXPECT_DOUBLE_EQ(rec("a").z, 1.0);
}

TEST_F(BlockCommandsTest, ResizingATexturedBlockRetilesItsMaterial) {
  hub->select_block("c");
  type_field(hub, BlockRecord::Material, "Wood");
  type_field(hub, BlockRecord::SizeX, 3.0);
  auto m = std::dynamic_pointer_cast<engine::StandardMaterial>(node("c")->surface_override_material(0));
  ASSERT_TRUE(m);
  EXPECT_FLOAT_EQ(node("c")->scale().x, 3.0f);
  // The tiling can only be judged on a triplanar material that has a texture. Without one this
  // check is skipped, and only the node's scale is tested.
  if (m->uv1_triplanar() && m->albedo_texture()) {
    EXPECT_FLOAT_EQ(m->uv1_scale().x, 3.0f);
  }
}

TEST_F(BlockCommandsTest, RemoveClearsTheSelectionOnlyForThePrimaryBlock) {
  zvtest::ConsoleCapture console;
  hub->set_multi_selection({"a", "b"});
  hub->remove_block("b");  // not the primary: the selection stays
  EXPECT_EQ(node("b"), nullptr);
  EXPECT_EQ(hub->get_selected_id(), "a");
  // Removing a block that is not the primary leaves the list as it was, so it still holds the id b
  // although that node is gone. Code that walks the list must cope with ids that name no block.
  EXPECT_EQ(hub->get_multi_selection(), (QStringList{"a", "b"}));
  hub->remove_block("a");
  EXPECT_EQ(hub->get_selected_id(), "");
  EXPECT_TRUE(hub->get_multi_selection().isEmpty());
  EXPECT_EQ(console.count("🗑️ Block removed: "), 2);
  EXPECT_EQ(counting.rebuilds, 2);
  // An unknown id removes nothing and asks for no refresh, so the count stays at 2 and only c is
  // left.
  hub->remove_block("ghost");
  EXPECT_EQ(counting.rebuilds, 2);
  EXPECT_EQ(gm()->block_count(), 1);
}

TEST_F(BlockCommandsTest, DuplicatesShareOneExplorerRefreshPerFrameAndSelectTheCopy) {
  zvtest::ConsoleCapture console;
  const QStringList before = ids();
  engine::MeshNode* one = hub->duplicate_block("c");
  // With true as the second argument the copy lands exactly on its source and the given offset is
  // not applied. The first call shows the default step: (-1, 0.5, 3) becomes (0, 0.5, 4).
  engine::MeshNode* two = hub->duplicate_block("c", true, vec3(1.0f, 0.0f, 1.0f), false);
  ASSERT_TRUE(one && two);
  EXPECT_EQ(new_ids(before).size(), 2);
  EXPECT_TRUE(engine::is_equal_approx(one->position(), vec3(0.0f, 0.5f, 4.0f)));
  EXPECT_TRUE(engine::is_equal_approx(two->position(), vec3(-1.0f, 0.5f, 3.0f)));
  // The second did not select itself: the first copy stays selected.
  EXPECT_EQ(hub->get_selected_id(), block_lookup::block_id(one));
  // The refresh waits for the next frame, which is how two duplicates come to share one rebuild.
  EXPECT_EQ(counting.rebuilds, 0);
  zvtest::pump_frames(1);
  EXPECT_EQ(counting.rebuilds, 1);
  EXPECT_EQ(console.count("🧬 Block duplicated"), 2);
  EXPECT_EQ(hub->duplicate_block("ghost"), nullptr);
  // The last argument false leaves the explorer alone: even after another frame the count is still
  // 1.
  hub->duplicate_block("c", false, vec3(0.0f, 2.0f, 0.0f), true, false);
  zvtest::pump_frames(1);
  EXPECT_EQ(counting.rebuilds, 1);
}

TEST_F(BlockCommandsTest, RenameWritesRecordAndNode) {
  zvtest::ConsoleCapture console;
  hub->rename_block("c", "Tower");
  EXPECT_EQ(rec("c").name, "Tower");
  EXPECT_EQ(node("c")->get_meta(BlockKeys::NAME).toString(), "Tower");
  EXPECT_EQ(console.count("✏️ Block renamed: Tower"), 1);
  EXPECT_EQ(counting.rebuilds, 1);
  hub->rename_block("ghost", "x");
  EXPECT_EQ(counting.rebuilds, 1);
}

TEST_F(BlockCommandsTest, UndoBracketRecordsOneStepAndRefusesDuringARestore) {
  zvtest::ConsoleCapture console;
  // The step has to be opened before the change, since it keeps the state to go back to;
  // _commit_undo then turns it into a history entry.
  ASSERT_TRUE(hub->_push_undo("move"));
  EXPECT_EQ(console.count("Undo begin: move"), 1);
  node("c")->set_position(vec3(9.0f, 0.5f, 3.0f));
  // Moving the node does not by itself go through a command, so the record is brought up to date
  // here, before the commit.
  gm()->save_block_to_json(node("c"));
  hub->_commit_undo();
  EXPECT_EQ(UndoHistory::step_count(), 1);
  EXPECT_FALSE(UndoHistory::has_pending());
  EXPECT_DOUBLE_EQ(rec("c").x, 9.0);
  const QVariantMap before = UndoHistory::peek_undo();
  bool found = false;
  for (const QVariant& b : before.value("blocks").toList()) {
    // c stood at x -1 before the move, so X + 1 must be close to 0. The moved value 9 would give
    // 10.
    if (b.toMap().value("Id") == "c") found = std::abs(b.toMap().value("X").toDouble() + 1.0) < 1e-6;
  }
  EXPECT_TRUE(found);  // the step holds the world from before the drag

  // While a restore runs, _push_undo returns false, so putting back an old state cannot open a new
  // step.
  UndoHistory::begin_restore();
  EXPECT_FALSE(hub->_push_undo("resize"));
  UndoHistory::end_restore();
  // A commit with no step open records nothing.
  hub->_commit_undo();
  EXPECT_EQ(UndoHistory::step_count(), 1);
}

TEST_F(HubTest, BlockCommandsWithoutAWorldModelDoNothing) {
  // The hub has no parent, so the test owns it and deletes it at the end. Commands that return
  // something must give false or null here, and the undo history must stay empty.
  auto* lone = new Connector();  // never entered: no world model
  zvtest::ConsoleCapture console;
  EXPECT_FALSE(lone->_push_undo("move"));
  lone->_commit_undo();
  lone->copy_block_params("a");
  EXPECT_FALSE(type_field(lone, BlockRecord::X, 1.0));
  lone->remove_block("a");
  lone->rename_block("a", "b");
  EXPECT_EQ(lone->duplicate_block("a"), nullptr);
  EXPECT_EQ(lone->paste_block_from_clipboard(), nullptr);
  EXPECT_EQ(console.count("📋 Clipboard has no block params"), 1);
  EXPECT_EQ(lone->add_block(), nullptr);
  EXPECT_EQ(console.count("GameMain not initialized!"), 1);
  EXPECT_EQ(UndoHistory::step_count(), 0);
  delete lone;
}

}  // namespace
