// What changes below the door reaches its listeners: the watched model's
// own change notices are told as their moved parts, once, and never twice
// for a change a door command or a Below holder tells itself.

#include "edits_fixture.h"
#include "studio/edit/edit_step.h"

// Covers world changes made straight on the model instead of through a door command. Once
// Edits::watch is given the model, its change notices are passed on as parts marked untold. While
// a command, a step or a Below holder is at work they are held back, so that its own announcement
// stands for them. Setup adds the blocks before watching and then clears heard, so the tests count
// from zero.
class EditsBelow : public EditsFixture {
protected:
  void SetUp() override {
    EditsFixture::SetUp();
    block("a");
    block("b");
    edits->watch(gm);
    heard.clear();
  }
};

TEST_F(EditsBelow, ModelChangesOutsideTheDoorAreToldAsTheirPartsUntold) {
  struct Case {
    const char* what;
    std::function<void(GameMain*)> edit;
    quint8 parts;
  };
  const Case cases[] = {
      {"a drag's write", [](GameMain* m) { m->save_block_to_json(m->get_block_by_id("a")); }, EditChange::Blocks},
      {"a property typed into the hub",
       [](GameMain* m) { m->update_block_property(m->get_block_by_id("b"), "x", 5.0); }, EditChange::Blocks},
      {"a new script", [](GameMain* m) { m->add_script("S", QString()); }, EditChange::Scripts},
  };
  for (const Case& c : cases) {
    heard.clear();
    c.edit(gm);
    ASSERT_FALSE(heard.isEmpty()) << c.what;
    // One edit may raise several notices, so each announcement is checked and no exact count is
    // asked for.
    for (const EditChange& h : heard) {
      // Equality is stricter than touches: a new script must not report Blocks as well.
      EXPECT_EQ(h.parts, c.parts) << c.what;
      EXPECT_EQ(h.untold, c.parts) << c.what;
      EXPECT_FALSE(h.from_partner) << c.what;
    }
  }
}

TEST_F(EditsBelow, AnUndoPlaybackReachesTheListeners) {
  // This edit lies outside the step, so red is the state the step starts from and the one the undo
  // must bring back, not the fixture's white.
  ASSERT_TRUE(edits->set_field({"a"}, BlockRecord::Color, QStringLiteral("#FF0000")));
  {
    EditStep step(*edits, QStringLiteral("color"));
    edits->set_field({"a"}, BlockRecord::Color, QStringLiteral("#00FF00"));
  }
  heard.clear();
  undo->undo_last();
  EXPECT_EQ(color_of("a"), "#FF0000");
  ASSERT_FALSE(heard.isEmpty());
  EXPECT_TRUE(heard.last().touches(EditChange::Blocks));
}

TEST_F(EditsBelow, WhatTheDoorOrAHolderTellsIsToldOnce) {
  // A field edit takes no step, yet its model notices are not told again.
  ASSERT_TRUE(edits->set_field({"a"}, BlockRecord::Color, QStringLiteral("#FF0000")));
  // A second entry here would be the model's own notice getting through beside the command's
  // announcement.
  ASSERT_EQ(heard.size(), 1);
  EXPECT_EQ(heard[0].changed, QStringList{"a"});
  EXPECT_FALSE(heard[0].all_of(EditChange::Blocks));

  // A step: one announcement at its end.
  heard.clear();
  ASSERT_TRUE(edits->remove_block("b"));
  ASSERT_EQ(heard.size(), 1);
  EXPECT_EQ(heard[0].removed, QStringList{"b"});

  // A holder below the door tells its own change; later notices go on.
  heard.clear();
  {
    // The holder works by its lifetime: notices are held back until the scope closes, so the
    // announcement has to be made inside it.
    const Edits::Below below(*edits);
    gm->save_block_to_json(gm->get_block_by_id("a"));
    EXPECT_TRUE(heard.isEmpty());
    EditChange told;
    told.changed = {"a"};
    told.parts = EditChange::Blocks;
    told.from_partner = true;
    edits->announce(told);
  }
  ASSERT_EQ(heard.size(), 1);
  EXPECT_TRUE(heard[0].from_partner);
  // The same write after the holder is gone is told as untold and local, so neither the silence
  // nor the partner mark outlives the holder.
  gm->save_block_to_json(gm->get_block_by_id("a"));
  ASSERT_EQ(heard.size(), 2);
  EXPECT_TRUE(heard[1].all_of(EditChange::Blocks));
  EXPECT_FALSE(heard[1].from_partner);
}

TEST_F(EditsBelow, AHolderThatTellsNothingLeavesItsChangeForTheNextNotice) {
  {
    const Edits::Below below(*edits);
    gm->add_script("S", QString());
  }
  EXPECT_TRUE(heard.isEmpty());
  gm->save_block_to_json(gm->get_block_by_id("a"));
  ASSERT_EQ(heard.size(), 1);
  // The script part was kept when the holder ended in silence, and the block write's notice
  // carries both parts in one announcement.
  EXPECT_TRUE(heard[0].all_of(EditChange::Scripts));
  EXPECT_TRUE(heard[0].all_of(EditChange::Blocks));
}

TEST_F(EditsBelow, AnotherModelOrNoneIsWatchedInstead) {
  edits->watch(nullptr);
  gm->save_block_to_json(gm->get_block_by_id("a"));
  EXPECT_TRUE(heard.isEmpty());
  edits->watch(gm);
  gm->save_block_to_json(gm->get_block_by_id("a"));
  // Exactly one entry shows that watching the same model again does not leave it connected twice.
  EXPECT_EQ(heard.size(), 1);
}

TEST_F(EditsBelow, WhatElseAHolderMovedIsToldWithItsChangeAndNothingIsNotTold) {
  {
    const Edits::Below below(*edits);
    gm->save_block_to_json(gm->get_block_by_id("a"));
    gm->add_script("S", QString());
    EditChange told;
    told.changed = {"a"};
    told.parts = EditChange::Blocks;
    edits->announce(told);
  }
  ASSERT_EQ(heard.size(), 1);
  EXPECT_EQ(heard[0].changed, QStringList{"a"});
  // Two parts moved and the holder spoke for one: Blocks has its ids, so only Scripts is added as
  // untold.
  EXPECT_FALSE(heard[0].all_of(EditChange::Blocks));
  EXPECT_TRUE(heard[0].all_of(EditChange::Scripts));

  heard.clear();
  {
    const Edits::Below below(*edits);
    // Nothing moved in the model under this holder, so an empty change has nothing to add and is
    // dropped.
    edits->announce(EditChange());
  }
  EXPECT_TRUE(heard.isEmpty());
}
