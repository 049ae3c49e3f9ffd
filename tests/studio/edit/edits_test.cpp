// The edits door against the world model: typed field edits on sets of ids,
// the undo bracket and what it announces.

#include "edits_fixture.h"
#include "studio/edit/edit_step.h"

TEST_F(EditsFixture, FieldEditWritesEveryIdAndAnnouncesIdsAndField) {
  block("a");
  block("b");
  block("c");
  ASSERT_TRUE(edits->set_field({"a", "b"}, BlockRecord::Color, QStringLiteral("#FF0000")));
  EXPECT_EQ(color_of("a"), "#FF0000");
  EXPECT_EQ(color_of("b"), "#FF0000");
  EXPECT_EQ(color_of("c"), "#FFFFFF");
  ASSERT_EQ(heard.size(), 1);
  EXPECT_EQ(heard[0].changed, (QStringList{"a", "b"}));
  EXPECT_TRUE(heard[0].has_field(BlockRecord::Color));
  EXPECT_FALSE(heard[0].has_field(BlockRecord::Transparency));
  EXPECT_TRUE(heard[0].touches(EditChange::Blocks));
  EXPECT_FALSE(heard[0].all_of(EditChange::Blocks));
}

TEST_F(EditsFixture, FieldEditIsAllOrNothing) {
  block("a");
  block("b");
  const QVariantList entities{QVariantMap{{"Id", "m"}, {"Type", "Model"}, {"Name", "m"}, {"ParentId", ""}}};
  gm->apply_entities_and_scripts(entities, {});
  const QStringList refused[] = {{}, {"a", "ghost"}, {"a", ""}, {"a", "m"}, {"a", "E:m"}};
  for (const QStringList& ids : refused) {
    EXPECT_FALSE(edits->set_field(ids, BlockRecord::Color, QStringLiteral("#00FF00"))) << ids.join(',').toStdString();
    EXPECT_EQ(color_of("a"), "#FFFFFF") << ids.join(',').toStdString();
  }
  EXPECT_TRUE(heard.isEmpty());
}

TEST_F(EditsFixture, StepIsOneUndoStepAndOneAnnouncementAtItsEnd) {
  block("a");
  block("b");
  const int steps = UndoHistory::step_count();
  {
    EditStep step(*edits, QStringLiteral("color"));
    EXPECT_TRUE(edits->step_open());
    edits->set_field({"a"}, BlockRecord::Color, QStringLiteral("#FF0000"));
    {
      EditStep inner(*edits, QStringLiteral("inner"));
      edits->set_field({"b"}, BlockRecord::Transparency, 0.5);
    }
    EXPECT_TRUE(heard.isEmpty()) << "nothing is told before the step ends";
  }
  EXPECT_FALSE(edits->step_open());
  EXPECT_EQ(UndoHistory::step_count(), steps + 1);
  ASSERT_EQ(heard.size(), 1);
  EXPECT_EQ(heard[0].label, "color");
  EXPECT_EQ(heard[0].changed, (QStringList{"a", "b"}));
  EXPECT_TRUE(heard[0].has_field(BlockRecord::Color));
  EXPECT_TRUE(heard[0].has_field(BlockRecord::Transparency));

  undo->undo_last();
  EXPECT_EQ(color_of("a"), "#FFFFFF");
  EXPECT_DOUBLE_EQ(gm->block_record(gm->get_block_by_id("b"))->transparency_value(), 0.0);
}

TEST_F(EditsFixture, StepThatTellsNothingAnnouncesEveryPartAsUntold) {
  block("a");
  {
    EditStep step(*edits, QStringLiteral("remove"));
    gm->remove_block_by_id("a");
  }
  ASSERT_EQ(heard.size(), 1);
  for (EditChange::Part p : {EditChange::Blocks, EditChange::Entities, EditChange::Scripts}) {
    EXPECT_TRUE(heard[0].touches(p));
    EXPECT_TRUE(heard[0].all_of(p));
  }
}

TEST_F(EditsFixture, StepTellsTheIdsItKnowsAndMarksOtherMovedPartsUntold) {
  block("a");
  {
    EditStep step(*edits, QStringLiteral("paste"));
    block("b");
    EditChange told;
    told.added = {"b"};
    told.parts = EditChange::Blocks;
    step.told(told);
    const QVariantList entities{QVariantMap{{"Id", "m"}, {"Type", "Model"}, {"Name", "m"}, {"ParentId", ""}}};
    gm->apply_entities_and_scripts(entities, {});
  }
  ASSERT_EQ(heard.size(), 1);
  EXPECT_EQ(heard[0].added, (QStringList{"b"}));
  EXPECT_FALSE(heard[0].all_of(EditChange::Blocks));
  EXPECT_TRUE(heard[0].all_of(EditChange::Entities));
  EXPECT_FALSE(heard[0].touches(EditChange::Scripts));
}
