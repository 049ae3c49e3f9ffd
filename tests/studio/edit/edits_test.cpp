// The edits door against the world model: typed field edits on sets of ids,
// the undo bracket and what it announces.

#include "edits_fixture.h"
#include "studio/edit/edit_step.h"

// Drives the edits door over a real world model and undo manager and compares the world, the undo
// history, the selection and the announcements after each command. Field edits are all or nothing
// and take no undo step unless one is open. Commands that add, remove or regroup objects open
// their own step, which gives one undo entry and one announcement when it ends. Several tests take
// a world snapshot first and compare it with the world after undoing, so that leftovers of a
// command show up.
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
  // The rows are an empty set, an unknown id, an empty id, and an entity's id bare and with the
  // "E:" prefix. "a" comes first in every row that has ids, so writing before all ids were checked
  // would recolour it.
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
      // A step opened inside another joins it: it adds no undo entry or announcement of its own,
      // and its label gives way to the outer "color".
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
  // The same single undo also takes back the edit made in the inner step.
  EXPECT_DOUBLE_EQ(gm->block_record(gm->get_block_by_id("b"))->transparency_value(), 0.0);
}

TEST_F(EditsFixture, StepThatTellsNothingAnnouncesEveryPartAsUntold) {
  block("a");
  {
    EditStep step(*edits, QStringLiteral("remove"));
    // This goes straight to the model and the step is never told about it, so the step has no ids
    // to pass on.
    gm->remove_block_by_id("a");
  }
  ASSERT_EQ(heard.size(), 1);
  // Only a block was removed, yet all three parts are reported: a step that was told nothing does
  // not narrow down what moved.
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
    // The told change comes before the entity is added below, so the search for moved but
    // unmentioned parts has to wait until the step ends.
    step.told(told);
    const QVariantList entities{QVariantMap{{"Id", "m"}, {"Type", "Model"}, {"Name", "m"}, {"ParentId", ""}}};
    gm->apply_entities_and_scripts(entities, {});
  }
  ASSERT_EQ(heard.size(), 1);
  EXPECT_EQ(heard[0].added, (QStringList{"b"}));
  EXPECT_FALSE(heard[0].all_of(EditChange::Blocks));
  EXPECT_TRUE(heard[0].all_of(EditChange::Entities));
  // The three parts end up in three states: Blocks is told by id, Entities moved without being
  // mentioned, and Scripts did not move and is left out.
  EXPECT_FALSE(heard[0].touches(EditChange::Scripts));
}

// The clipboard commands: each world change one step and one announcement,
// the copies selected and asked to be shown, nothing meant no step.
TEST_F(EditsFixture, CutAndPasteAreAStepEachAndTellWhatCameAndWent) {
  block("a", "#112233");
  block("b");
  QList<QStringList> asked;
  // The signal's second argument, the group flag, is ignored here; the duplicate test below checks
  // it.
  QObject::connect(edits.get(), &Edits::select_requested, [&](const QStringList& ids, bool) { asked.append(ids); });
  edits->selection().set("a");
  const int steps = UndoHistory::step_count();

  // Unlike a field edit, a cut skips the unknown id and goes ahead with the rest.
  ASSERT_TRUE(edits->cut_blocks({"a", "ghost"}));
  EXPECT_EQ(gm->get_block_by_id("a"), nullptr);
  EXPECT_EQ(edits->clipboard().records.size(), 1);
  ASSERT_EQ(heard.size(), 1);
  EXPECT_EQ(heard[0].removed, QStringList{"a"});
  EXPECT_TRUE(edits->selection().empty()) << "the cut block's selection goes with it";
  ASSERT_EQ(asked.size(), 1);
  // An empty list asks listeners to show no selection, which keeps the view in line with the
  // selection just cleared.
  EXPECT_TRUE(asked[0].isEmpty());

  const QStringList made = edits->paste_blocks(engine::vec3(10.0f, 0.0f, 0.0f));
  ASSERT_EQ(made.size(), 1);
  EXPECT_EQ(color_of(made.first()), "#112233");
  EXPECT_NEAR(gm->block_record(gm->get_block_by_id(made.first()))->x, 10.0, 1e-4);
  ASSERT_EQ(heard.size(), 2);
  EXPECT_EQ(heard[1].added, made);
  EXPECT_EQ(edits->selection().ids, made);
  ASSERT_EQ(asked.size(), 2);
  EXPECT_EQ(asked[1], made);
  // One step for the cut and one for the paste; changing the selection adds none.
  EXPECT_EQ(UndoHistory::step_count(), steps + 2);

  // Ghosts only: the clipboard empties, and nothing is pasted or stepped.
  EXPECT_FALSE(edits->cut_blocks({"ghost"}));
  // The record left by the earlier cut of "a" is gone too, so the paste below cannot bring it
  // back.
  EXPECT_TRUE(edits->clipboard().empty());
  EXPECT_TRUE(edits->paste_blocks(std::nullopt).isEmpty());
  EXPECT_EQ(UndoHistory::step_count(), steps + 2);
  EXPECT_EQ(heard.size(), 2);
}

TEST_F(EditsFixture, ARefusedEditChangesNothing) {
  block("a");
  // The copy is made while editing is still allowed, so the empty paste below is due to the
  // refusal and not to an empty clipboard.
  edits->copy_blocks({"a"});
  edits->may_edit = [] { return false; };
  EXPECT_TRUE(edits->paste_blocks(std::nullopt).isEmpty());
  EXPECT_FALSE(edits->cut_blocks({"a"}));
  EXPECT_NE(gm->get_block_by_id("a"), nullptr);
  // Neither adding the block in the fixture nor copying it takes a step, so the count can be
  // compared with zero.
  EXPECT_EQ(UndoHistory::step_count(), 0);
  EXPECT_TRUE(heard.isEmpty());
}

TEST_F(EditsFixture, PasteHereLandsOnTheHandedInPoint) {
  gm->add_block_from_metadata(QVariantMap{{"id", "a"}, {"x", 1.0}, {"y", 0.5}, {"z", 1.0}});
  edits->copy_blocks({"a"});
  edits->paste_point = [] { return std::optional<engine::vec3>(engine::vec3(5.0f, 2.0f, -3.0f)); };
  const QStringList made = edits->paste_here();
  ASSERT_EQ(made.size(), 1);
  const BlockRecord* r = gm->block_record(gm->get_block_by_id(made.first()));
  EXPECT_NEAR(r->x, 5.0, 1e-4);
  // The copy ends up 0.5 above the point's height of 2.0, while x and z land on the point itself.
  EXPECT_NEAR(r->y, 2.5, 1e-4);
  EXPECT_NEAR(r->z, -3.0, 1e-4);
}

TEST_F(EditsFixture, DuplicateAndRemoveOfOneBlockAreAStepEach) {
  block("a", "#445566");
  QList<std::pair<QStringList, bool>> asked;
  QObject::connect(edits.get(), &Edits::select_requested,
                   [&](const QStringList& ids, bool group) { asked.append({ids, group}); });
  const QString copy = edits->duplicate_block("a", false);
  ASSERT_FALSE(copy.isEmpty());
  EXPECT_EQ(color_of(copy), "#445566");
  EXPECT_EQ(edits->selection().primary, copy);
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].first, QStringList{copy});
  EXPECT_FALSE(asked[0].second) << "a copy is picked alone, not as a group";
  ASSERT_EQ(heard.size(), 1);
  EXPECT_EQ(heard[0].added, QStringList{copy});

  EXPECT_TRUE(edits->remove_block(copy));
  EXPECT_EQ(gm->get_block_by_id(copy), nullptr);
  // The copy was the selected block, so removing it must also clear the selection, or primary
  // would name a block that no longer exists.
  EXPECT_TRUE(edits->selection().empty());
  ASSERT_EQ(heard.size(), 2);
  EXPECT_EQ(heard[1].removed, QStringList{copy});
  EXPECT_EQ(UndoHistory::step_count(), 2);

  // An unknown id is turned down before a step is opened, so the history stays at two entries.
  EXPECT_TRUE(edits->duplicate_block("ghost", false).isEmpty());
  EXPECT_FALSE(edits->remove_block("ghost"));
  EXPECT_EQ(UndoHistory::step_count(), 2);
}

TEST_F(EditsFixture, RemovingSeveralBlocksIsOneStepAndOneAnnouncement) {
  block("a");
  block("b");
  block("c");
  edits->selection().set("b", {"a", "b"});
  // Four ids go in and two blocks go out: "ghost" is unknown and the second "a" is a repeat, so
  // removed lists "a" and "b" once each.
  ASSERT_TRUE(edits->remove_blocks({"a", "ghost", "b", "a"}));
  EXPECT_EQ(gm->get_block_by_id("a"), nullptr);
  EXPECT_EQ(gm->get_block_by_id("b"), nullptr);
  EXPECT_NE(gm->get_block_by_id("c"), nullptr);
  EXPECT_EQ(UndoHistory::step_count(), 1);
  ASSERT_EQ(heard.size(), 1);
  EXPECT_EQ(heard[0].removed, (QStringList{"a", "b"}));
  EXPECT_TRUE(edits->selection().empty());
  // With no usable id left the command returns false and leaves no empty step behind.
  EXPECT_FALSE(edits->remove_blocks({"ghost", ""}));
  EXPECT_EQ(UndoHistory::step_count(), 1);
}

TEST_F(EditsFixture, DuplicatingSeveralBlocksIsOneStepInPlaceAndUndoesWhole) {
  gm->add_block_from_metadata(QVariantMap{{"id", "a"}, {"x", 1.0}, {"color", "#102030"}});
  gm->add_block_from_metadata(QVariantMap{{"id", "b"}, {"x", 4.0}});
  const QVariantMap before = gm->get_world_snapshot();
  // The copies come back in the order in which their originals are first named, so made[0] belongs
  // to "a" and made[1] to "b".
  const QStringList made = edits->duplicate_blocks({"a", "ghost", "b", "a", ""});
  ASSERT_EQ(made.size(), 2) << "unknown and repeated ids make no copy";
  EXPECT_EQ(gm->block_count(), 4);
  const BlockRecord* first = gm->block_record(gm->get_block_by_id(made[0]));
  const BlockRecord* second = gm->block_record(gm->get_block_by_id(made[1]));
  EXPECT_NEAR(first->x, 1.0, 1e-4) << "copies stay in place";
  EXPECT_EQ(color_of(made[0]), "#102030");
  EXPECT_NEAR(second->x, 4.0, 1e-4);
  EXPECT_EQ(UndoHistory::step_count(), 1);
  ASSERT_EQ(heard.size(), 1);
  EXPECT_EQ(heard[0].added, made);
  EXPECT_EQ(heard[0].label, "duplicate");
  // UndoHistory::undo hands back the stored snapshot and the test applies it itself, without going
  // through the undo manager.
  gm->restore_world_snapshot(UndoHistory::undo());
  EXPECT_EQ(gm->get_world_snapshot(), before);

  // Nothing meant, or editing refused: no step, no copy, nothing told.
  UndoHistory::clear();
  heard.clear();
  // Editing is still allowed at this point, so the empty result comes from the ids alone; the
  // refusal is tried separately below.
  EXPECT_TRUE(edits->duplicate_blocks({"ghost", ""}).isEmpty());
  edits->may_edit = [] { return false; };
  EXPECT_TRUE(edits->duplicate_blocks({"a"}).isEmpty());
  // Two blocks, because the undo above already took both copies away.
  EXPECT_EQ(gm->block_count(), 2);
  EXPECT_EQ(UndoHistory::step_count(), 0);
  EXPECT_TRUE(heard.isEmpty());
}

TEST_F(EditsFixture, RemovingBlocksModelsAndScriptsTogetherIsOneStep) {
  for (const char* id : {"a", "b", "c", "d"}) block(id);
  const QString model = gm->group_blocks({"b", "c"});
  ASSERT_FALSE(model.isEmpty());
  const QString script = gm->add_script(QStringLiteral("S")).value(QStringLiteral("Id")).toString();
  ASSERT_FALSE(script.isEmpty());
  // The grouping and the new script are only setup; clearing both records lets the checks below
  // count just the one removal.
  UndoHistory::clear();
  heard.clear();
  edits->selection().set("d");
  const QVariantMap before = gm->get_world_snapshot();
  // The model takes "b" with it; the row of "b" still counts as removed.
  ASSERT_TRUE(edits->remove_objects({{EditTarget::Entity, model},
                                     {EditTarget::Block, "b"},
                                     {EditTarget::Block, "d"},
                                     {EditTarget::Script, script},
                                     {EditTarget::Block, ""}}));
  EXPECT_FALSE(gm->_is_entity_id(model));
  for (const char* id : {"b", "c", "d"}) EXPECT_EQ(gm->get_block_by_id(id), nullptr) << id;
  // "a" is neither listed nor a member of the model, so it has to survive.
  EXPECT_NE(gm->get_block_by_id("a"), nullptr);
  EXPECT_TRUE(gm->get_scripts().isEmpty());
  EXPECT_TRUE(edits->selection().empty()) << "the selected block went";
  EXPECT_EQ(UndoHistory::step_count(), 1);
  ASSERT_EQ(heard.size(), 1);
  // The model's blocks are named with it.
  EXPECT_EQ(heard[0].removed, (QStringList{model, "b", "c", "d", script}));
  EXPECT_TRUE(heard[0].touches(EditChange::Scripts));
  // Blocks, entities and scripts all moved, and each is covered by the ids in removed, so no part
  // is left for listeners to reload whole.
  EXPECT_EQ(heard[0].untold, 0);
  gm->restore_world_snapshot(UndoHistory::undo());
  EXPECT_EQ(gm->get_world_snapshot(), before);

  UndoHistory::clear();
  EXPECT_FALSE(edits->remove_objects({}));
  // A target with an empty id counts as nothing, so this list is treated like the empty one above.
  EXPECT_FALSE(edits->remove_objects({{EditTarget::Script, ""}}));
  edits->may_edit = [] { return false; };
  EXPECT_FALSE(edits->remove_objects({{EditTarget::Block, "a"}}));
  EXPECT_NE(gm->get_block_by_id("a"), nullptr);
  EXPECT_EQ(UndoHistory::step_count(), 0);
}

TEST_F(EditsFixture, GroupingAndUngroupingAreAStepEachAndTellTheModel) {
  for (const char* id : {"a", "b", "c"}) block(id);
  const QVariantMap before = gm->get_world_snapshot();
  const QString model = edits->group_blocks({"a", "b"});
  ASSERT_TRUE(gm->_is_entity_id(model));
  EXPECT_EQ(gm->block_record(gm->get_block_by_id("a"))->parent(), model);
  ASSERT_EQ(heard.size(), 1);
  EXPECT_EQ(heard[0].added, QStringList{model});
  // The blocks count as changed because their ParentId now names the new model.
  EXPECT_EQ(heard[0].changed, (QStringList{"a", "b"}));
  EXPECT_TRUE(heard[0].has_field(BlockRecord::ParentId));

  const QString folder = edits->group_to_folder(model);
  ASSERT_TRUE(gm->_is_entity_id(folder));
  ASSERT_EQ(heard.size(), 2);
  EXPECT_EQ(heard[1].added, QStringList{folder});
  // Only the model gets a new parent; its blocks still point at the model and are therefore not
  // listed.
  EXPECT_EQ(heard[1].changed, QStringList{model});
  EXPECT_TRUE(heard[1].has_field(BlockRecord::ParentId));
  EXPECT_EQ(heard[1].untold, 0);

  // The folder goes first, so the model survives this call and is told as changed; the next call
  // removes the model itself.
  EXPECT_TRUE(edits->ungroup(folder));
  EXPECT_TRUE(edits->ungroup(model));
  EXPECT_FALSE(gm->_is_entity_id(model));
  // The model was back at the top level by then, so its children move up to an empty parent.
  EXPECT_TRUE(gm->block_record(gm->get_block_by_id("a"))->parent().isEmpty());
  ASSERT_EQ(heard.size(), 4);
  EXPECT_EQ(heard[2].changed, QStringList{model});
  EXPECT_EQ(heard[3].removed, QStringList{model});
  EXPECT_EQ(heard[3].changed, (QStringList{"a", "b"})) << "the children that moved up";
  EXPECT_TRUE(heard[3].has_field(BlockRecord::ParentId));
  EXPECT_EQ(heard[3].untold, 0);
  EXPECT_EQ(UndoHistory::step_count(), 4);
  // The four steps, two groupings and two ungroupings, are undone from the newest to the oldest.
  for (int i = 0; i < 4; ++i) gm->restore_world_snapshot(UndoHistory::undo());
  EXPECT_EQ(gm->get_world_snapshot(), before);

  // Nothing to ungroup, or editing refused: no step.
  UndoHistory::clear();
  // A plain block is no group, so it is refused like the empty id.
  EXPECT_FALSE(edits->ungroup("a"));
  EXPECT_FALSE(edits->ungroup(""));
  edits->may_edit = [] { return false; };
  EXPECT_TRUE(edits->group_blocks({"a", "b"}).isEmpty());
  EXPECT_EQ(UndoHistory::step_count(), 0);
}

TEST_F(EditsFixture, ModelCopyPasteCutAndDeleteAreAStepEachAndTellTheModel) {
  for (const char* id : {"a", "b"}) block(id);
  const QString model = gm->group_blocks({"a", "b"});
  ASSERT_FALSE(model.isEmpty());
  UndoHistory::clear();
  heard.clear();
  const QVariantMap before = gm->get_world_snapshot();

  edits->copy_model(model);
  EXPECT_EQ(UndoHistory::step_count(), 0) << "a copy changes no world";
  const QString pasted = edits->paste_model(QString());
  ASSERT_TRUE(gm->_is_entity_id(pasted));
  EXPECT_EQ(gm->block_count(), 4);
  ASSERT_EQ(heard.size(), 1);
  // The copy's blocks are named with it.
  const QStringList copy_blocks = gm->get_entity_member_ids(pasted);
  ASSERT_EQ(copy_blocks.size(), 2);
  EXPECT_EQ(heard[0].added, QStringList{pasted} + copy_blocks);
  EXPECT_EQ(heard[0].untold, 0);

  // The cut also replaces the clipboard's content, and the later paste relies on that, since both
  // models are gone by then.
  EXPECT_TRUE(edits->cut_model(pasted));
  EXPECT_FALSE(gm->_is_entity_id(pasted));
  EXPECT_TRUE(edits->delete_model(model));
  EXPECT_EQ(gm->block_count(), 0);
  ASSERT_EQ(heard.size(), 3);
  EXPECT_EQ(heard[1].removed, QStringList{pasted} + copy_blocks);
  EXPECT_EQ(heard[1].label, "cut");
  EXPECT_EQ(heard[2].removed, (QStringList{model, "a", "b"}));
  EXPECT_EQ(heard[2].untold, 0);
  EXPECT_EQ(UndoHistory::step_count(), 3);

  // The cut filled the clipboard: a paste brings the model back.
  const QString again = edits->paste_model(QString());
  EXPECT_TRUE(gm->_is_entity_id(again));
  // The cut and the delete left no blocks, so these two come from the paste alone.
  EXPECT_EQ(gm->block_count(), 2);
  // Paste, cut, delete and the second paste make four steps; copying the model added none.
  for (int i = 0; i < 4; ++i) gm->restore_world_snapshot(UndoHistory::undo());
  EXPECT_EQ(gm->get_world_snapshot(), before);

  UndoHistory::clear();
  heard.clear();
  edits->may_edit = [] { return false; };
  EXPECT_TRUE(edits->paste_model(QString()).isEmpty());
  // The undos above restored this model, so the false is due to the refusal and not to a missing
  // id.
  EXPECT_FALSE(edits->delete_model(model));
  EXPECT_TRUE(gm->_is_entity_id(model));
  EXPECT_EQ(UndoHistory::step_count(), 0);
  EXPECT_TRUE(heard.isEmpty());
}

TEST_F(EditsFixture, DuplicatingModelsWithLooseBlocksIsOneStep) {
  for (const char* id : {"a", "b", "c"}) block(id);
  const QString model = gm->group_blocks({"a", "b"});
  UndoHistory::clear();
  heard.clear();
  const QVariantMap before = gm->get_world_snapshot();
  // The empty model id and the unknown block are skipped without stopping the rest.
  const Edits::Copies made = edits->duplicate_objects({model, ""}, {"c", "ghost"});
  ASSERT_EQ(made.models.size(), 1);
  EXPECT_NE(made.models[0], model);
  EXPECT_EQ(gm->get_entity_member_ids(made.models[0]).size(), 2);
  ASSERT_EQ(made.blocks.size(), 1);
  // Three blocks at the start, two more inside the model's copy and one copy of the loose "c" make
  // six.
  EXPECT_EQ(gm->block_count(), 6);
  EXPECT_EQ(UndoHistory::step_count(), 1);
  ASSERT_EQ(heard.size(), 1);
  // The model copy's blocks are named with it.
  EXPECT_EQ(heard[0].added,
            (QStringList{made.models[0], made.blocks[0]} + gm->get_entity_member_ids(made.models[0])));
  gm->restore_world_snapshot(UndoHistory::undo());
  EXPECT_EQ(gm->get_world_snapshot(), before);
  UndoHistory::clear();
  EXPECT_TRUE(edits->duplicate_objects({""}, {"ghost"}).models.isEmpty());
  EXPECT_EQ(UndoHistory::step_count(), 0);
}

// A step whose writes all go through the door and tell themselves: refused
// writes leave nothing to announce, while a write past the door still shows
// as untold from the revisions.
TEST_F(EditsFixture, StepThatTellsAllIsSilentWhenNothingChanged) {
  block("a");
  {
    EditStep step(*edits, QStringLiteral("transparency"));
    // Without this call a step that was told nothing would announce every part as untold, even
    // though the refused edit wrote nothing.
    step.tells_all();
    // "ghost" makes the door refuse the whole set, so "a" is not written either.
    EXPECT_FALSE(edits->set_field({"a", "ghost"}, BlockRecord::Transparency, 0.5));
  }
  EXPECT_TRUE(heard.isEmpty());
  {
    EditStep step(*edits, QStringLiteral("color"));
    step.tells_all();
    gm->update_block_property(gm->get_block_by_id("a"), QStringLiteral("color"), QStringLiteral("#00FF00"));
  }
  ASSERT_EQ(heard.size(), 1);
  EXPECT_TRUE(heard[0].all_of(EditChange::Blocks));
  // Only the part whose revision moved is named, unlike the step without tells_all, which reports
  // Scripts as well.
  EXPECT_FALSE(heard[0].touches(EditChange::Scripts));
}
