// The parent, PrimaryPart and weld picks' own rules over the world model,
// without a window: what a pick takes, when it ends, and what it says.

#include "studio/edit_commands/commands_fixture.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

// Runs parent and PrimaryPart picks over a row of five blocks, b0 to b4. A pick takes two calls:
// start names the object it is for, finish names the block picked. In between, a picking field
// holds the object's id; it is empty again once the pick has finished or been cancelled.
class PickRules : public CommandsFixture {
protected:
  void SetUp() override {
    CommandsFixture::SetUp();
    for (int i = 0; i < 5; ++i) block(QStringLiteral("b%1").arg(i), 3.0 * i, 0, 0);
    // Drops whatever steps placing the blocks may have left.
    UndoHistory::clear();
  }
  EditorClipboardOps clip{&root, &edits};
};

TEST_F(PickRules, AParentPickTakesTheOutermostModelAndOpensNoStep) {
  const QString c = gm->group_blocks({"b1", "b2"});
  // D wraps C, so the outermost model of b1 is D and not C.
  const QString d = gm->group_blocks({"E:" + c});
  ASSERT_EQ(gm->get_root_entity_id("b1"), d);
  UndoHistory::clear();
  zvtest::ConsoleCapture console;
  clip.start_parent_pick("b0");
  clip.finish_parent_pick("b1");
  EXPECT_TRUE(console.has(QStringLiteral("🔗 Parent assigned: b0 -> %1").arg(d)));
  EXPECT_EQ(gm->get_root_entity_id("b0"), d);
  EXPECT_TRUE(root.undo_labels.isEmpty());
  EXPECT_EQ(UndoHistory::step_count(), 0);
  EXPECT_TRUE(clip.picking_parent_for.isEmpty());

  // A top-level model and one of its own blocks: nothing changes, the pick ends.
  const QString parent_before = gm->get_entity(d).value("ParentId").toString();
  console.lines.clear();
  clip.start_parent_pick(d);
  // The block lies inside D, so D would become its own parent.
  clip.finish_parent_pick("b2");
  EXPECT_EQ(gm->get_entity(d).value("ParentId").toString(), parent_before);
  EXPECT_FALSE(console.has(QStringLiteral("🔗")));
  EXPECT_TRUE(clip.picking_parent_for.isEmpty());
  zvtest::pump_frames(1);
}

TEST_F(PickRules, APrimaryPartPickOutsideTheModelEndsAndCancelSpeaksOnlyForAPick) {
  const QString m = gm->group_blocks({"b1", "b2"});
  const QString other = gm->group_blocks({"b3", "b4"});
  ASSERT_FALSE(other.isEmpty());
  const QVariant before = gm->get_entity(m).value("PrimaryPart");
  zvtest::ConsoleCapture console;
  clip.start_primary_pick(m);
  // The block belongs to the other model: the PrimaryPart stays, yet the pick still ends.
  clip.finish_primary_pick("b3");
  EXPECT_EQ(gm->get_entity(m).value("PrimaryPart"), before);
  EXPECT_TRUE(clip.picking_primary_for.isEmpty());
  EXPECT_FALSE(console.has(QStringLiteral("🎯 PrimaryPart:")));

  console.lines.clear();
  // No pick is open, so nothing is said.
  clip.cancel_picks();
  EXPECT_TRUE(console.lines.isEmpty());
  clip.start_parent_pick("b0");
  clip.cancel_picks();
  EXPECT_EQ(console.count(QStringLiteral("🚫 Parent pick cancelled")), 1);
  EXPECT_TRUE(clip.picking_parent_for.isEmpty());
  zvtest::pump_frames(1);
}
