/*
 * Covers copying, cutting and pasting blocks through the hub. A copy fills the clipboard with
 * block records, and a paste makes new blocks from them with fresh ids, either stepped away from
 * the originals or centred over a target point. Since the new ids are not known beforehand, the
 * tests take the list of ids before a paste and compare it with the list afterwards. The clipboard
 * keeps its state between pastes, so the results depend on what was copied or pasted earlier.
 */
#include "studio/commands/commands_fixture.h"

namespace {

using engine::vec3;

bool near(const vec3& a, const vec3& b) { return engine::is_equal_approx(a, b); }

class ClipboardTest : public CommandsTest {
protected:
  void SetUp() override {
    CommandsTest::SetUp();
    // Model M holds a (and a component); b and c stand alone; c is 2 high.
    load({cube("a", 0, 0.5, 0, "M"), cube("b", 4, 1.5, 6), cube("c", 2, 2.0, 6, QString(), 2.0)},
         {model("M", "a")});
  }
};

TEST_F(ClipboardTest, PastesWithoutTargetStepOneMetreFurtherEachTimeWithFreshIds) {
  zvtest::ConsoleCapture console;
  hub->copy_block_params("b");
  EXPECT_TRUE(hub->has_block_clipboard());
  EXPECT_EQ(console.count("📋 Copied blocks: 1"), 1);
  // The list must be taken right before the paste and again before the second one; otherwise the
  // first copy would count as new twice.
  QStringList before = ids();
  engine::MeshNode* first = hub->paste_block_from_clipboard();
  const QStringList one = new_ids(before);
  ASSERT_EQ(one.size(), 1);
  EXPECT_EQ(block_lookup::block_id(first), one.first());
  before = ids();
  hub->paste_block_from_clipboard();
  const QStringList two = new_ids(before);
  ASSERT_EQ(two.size(), 1);
  EXPECT_NE(one.first(), two.first());
  // b is at (4, 1.5, 6). The first paste adds 1 to x and z, the second adds 2, and the height
  // stays.
  EXPECT_TRUE(near(pos(one.first()), vec3(5.0f, 1.5f, 7.0f)));
  EXPECT_TRUE(near(pos(two.first()), vec3(6.0f, 1.5f, 8.0f)));
  // The copy carries the original's other fields.
  EXPECT_EQ(rec(two.first()).name, "b");
  EXPECT_EQ(console.count("📋 Pasted blocks: 1"), 2);
  // A new copy starts the steps again.
  hub->copy_block_params("b");
  before = ids();
  hub->paste_block_from_clipboard();
  EXPECT_TRUE(near(pos(new_ids(before).first()), vec3(5.0f, 1.5f, 7.0f)));
}

TEST_F(ClipboardTest, PasteAtTargetKeepsTheLayoutCentredOverItOnItsHeight) {
  // Centres average x 2, z 4; the lowest bottom is at 1.0 (c: 2.0 - 2/2).
  load({cube("p", 0, 1.5, 2), cube("q", 2, 3.0, 4), cube("r", 4, 2.0, 6, QString(), 2.0)});
  hub->copy_blocks_params({"p", "q", "r"});
  const QStringList before = ids();
  hub->paste_block_from_clipboard(vec3(10.0f, 0.0f, 10.0f));
  const QStringList made = new_ids(before);
  ASSERT_EQ(made.size(), 3);
  // The shift is the target minus the centre in x and z, and the target's height minus the lowest
  // bottom: (10 - 2, 0 - 1, 10 - 4) = (8, -1, 6). So (0, 1.5, 2) lands on (8, 0.5, 8). The same
  // shift for the three blocks keeps their layout, and the lowest ones rest on the target's
  // height.
  EXPECT_TRUE(near(pos(made[0]), vec3(8.0f, 0.5f, 8.0f)));
  EXPECT_TRUE(near(pos(made[1]), vec3(10.0f, 2.0f, 10.0f)));
  EXPECT_TRUE(near(pos(made[2]), vec3(12.0f, 1.0f, 12.0f)));
  // The copies become the multi-selection, the tool handles follow them.
  EXPECT_EQ(hub->get_multi_selection(), made);
  EXPECT_EQ(hub->get_selected_id(), made.first());
}

TEST_F(ClipboardTest, TargetOffsetReadsMissingFieldsAsTheirDefaults) {
  struct Case {
    const char* what;
    QList<QVariantMap> records;
    vec3 target;
    vec3 offset;
  };
  // A missing position reads as 0 and a missing size as 1. In the first case the bottom is 0 -
  // 0.5, so the y offset is 2 + 0.5 = 2.5. In the last the bottoms are 5 - 0.5 = 4.5 and 1 - 2 =
  // -1; the lower one counts and gives an offset of 1.
  const Case cases[] = {
      {"no fields: centre 0, bottom -0.5", {QVariantMap{}}, vec3(1, 2, 3), vec3(1, 2.5f, 3)},
      {"rotation is not considered",
       {QVariantMap{{"x", 2.0}, {"y", 1.0}, {"z", 0.0}, {"size_y", 2.0}, {"rot_z", 1.57}}},
       vec3(0, 0, 0),
       vec3(-2, 0, 0)},
      {"lowest bottom of two", {QVariantMap{{"y", 5.0}}, QVariantMap{{"y", 1.0}, {"size_y", 4.0}}}, vec3(0, 0, 0),
       vec3(0, 1, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(near(BlockClipboard::target_offset(c.records, c.target), c.offset));
  }
}

TEST_F(ClipboardTest, CutThenPasteGivesANewBlockAndTheOldIdNamesNone) {
  hub->select_block("b");
  hub->cut_block("b");
  EXPECT_EQ(node("b"), nullptr);
  EXPECT_EQ(hub->get_selected_id(), "");  // the cut block was the primary one
  const QStringList before = ids();
  engine::MeshNode* pasted = hub->paste_block_from_clipboard();
  ASSERT_NE(pasted, nullptr);
  // The old id is free again after the cut, yet the paste does not take it back. Anything that
  // still holds "b" therefore finds no block instead of the pasted one.
  EXPECT_NE(block_lookup::block_id(pasted), "b");
  EXPECT_EQ(new_ids(before).size(), 1);
  EXPECT_EQ(node("b"), nullptr);
}

TEST_F(ClipboardTest, PastedBlocksJoinTheirModelOnlyWhileItLives) {
  hub->copy_blocks_params({"a"});
  QStringList before = ids();
  hub->paste_block_from_clipboard();
  EXPECT_EQ(rec(new_ids(before).first()).parent(), "M");
  // Once the model is gone the copy goes to the top level rather than point at nothing.
  gm()->remove_entity("M");
  ASSERT_FALSE(gm()->_is_entity_id("M"));
  before = ids();
  // The same clipboard contents are pasted a second time without a new copy, so the parent must be
  // checked when pasting, not when copying.
  hub->paste_block_from_clipboard();
  EXPECT_EQ(rec(new_ids(before).first()).parent(), "");
}

TEST_F(ClipboardTest, EmptyOrUnmatchedCopiesLeaveNothingToPaste) {
  zvtest::ConsoleCapture console;
  EXPECT_EQ(hub->paste_block_from_clipboard(), nullptr);
  EXPECT_EQ(console.count("📋 Clipboard has no block params"), 1);
  hub->copy_block_params("b");
  // A copy replaces the clipboard even when it finds no block, so the earlier copy of b is lost
  // rather than pasted by surprise.
  hub->copy_blocks_params({"ghost", "E:M"});  // names no block: the clipboard empties
  EXPECT_FALSE(hub->has_block_clipboard());
  EXPECT_EQ(console.count("📋 Copied blocks: 0"), 1);
  const QStringList before = ids();
  EXPECT_EQ(hub->paste_block_from_clipboard(vec3(0.0f)), nullptr);
  EXPECT_EQ(ids(), before);
}

TEST_F(ClipboardTest, ClipboardSurvivesAProjectLoadAndPastesInOneProjectWrite) {
  hub->copy_blocks_params({"b", "c"});
  // Replaces the blocks and sets the rebuild count back to 0, so the single rebuild below belongs
  // to the paste of two blocks.
  load({cube("z", 0, 0.5, 0)});
  ASSERT_TRUE(hub->has_block_clipboard());
  const QStringList before = ids();
  hub->paste_block_from_clipboard();
  EXPECT_EQ(new_ids(before).size(), 2);
  EXPECT_EQ(counting.rebuilds, 1);
  zvtest::pump_frames(1);
  // Both copies reach the project document together.
  const QVariantList saved = pm->get_blocks();
  // The loaded block z and the two copies make three.
  EXPECT_EQ(saved.size(), 3);
}

TEST_F(ClipboardTest, CutBlocksCopiesInIdOrderThenRemovesEach) {
  // The unknown id in the middle is skipped without stopping the cut. The records follow the order
  // of the given ids, c before b, although b was loaded first.
  hub->cut_blocks({"c", "ghost", "b"});
  EXPECT_EQ(node("b"), nullptr);
  EXPECT_EQ(node("c"), nullptr);
  EXPECT_EQ(hub->edits().clipboard().records.size(), 2);
  EXPECT_EQ(hub->edits().clipboard().records.first().value("id").toString(), "c");
  EXPECT_EQ(hub->edits().clipboard().records.last().value("id").toString(), "b");
}

}  // namespace
