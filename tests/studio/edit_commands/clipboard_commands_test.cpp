#include "studio/edit_commands/commands_fixture.h"
#include "engine/core/json.h"
#include "engine/scene/camera3d.h"
#include "support/console_capture.h"
#include "support/test_util.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using engine::vec2;
using engine::vec3;

class ClipboardCommandsTest : public CommandsFixture {
protected:
  // Takes the addresses of root and edits. As base-class members they are built before clip and
  // destroyed after it, so both pointers stay valid for its whole life.
  EditorClipboardOps clip{&root, &edits};
};

TEST_F(ClipboardCommandsTest, PastesLandOnTheBlockUnderTheMouseOrOnTheGround) {
  block("box", 0, 2, 0);
  auto* cam = new engine::Camera3D();
  world->add_child(cam);
  cam->set_position(vec3(0, 10, 0.001f));
  // The view is almost parallel to the usual y-up vector, so -z is passed as up to keep the
  // camera's orientation well defined.
  cam->look_at(vec3(0), vec3(0, 0, -1));
  cam->set_viewport_size(vec2(800, 600));
  root.camera = cam;
  zvtest::pump_frames(1);
  // World point to screen point. The spot is on the box's top face, at y 2 + 0.5 = 2.5, and a
  // little off centre, so this hit can be told from the one through the panel's centre.
  const vec2 over_box = cam->unproject_position(vec3(0.1f, 2.5f, 0.1f));
  const vec2 over_sky(5.0f, 5.0f);
  const vec3 sky_dir = cam->project_ray_normal(over_sky);
  // With no block under the ray, the expected point lies 12 units along it from the camera, with x
  // and z kept and y set to 0.
  const vec3 sky_at(cam->global_position().x + 12.0f * sky_dir.x, 0.0f, cam->global_position().z + 12.0f * sky_dir.z);
  // A straight-down view: the ray through any point of the panel's centre hits the box.
  const struct {
    const char* what;
    bool over_view;
    std::optional<vec2> mouse;
    std::optional<QRectF> panel;
    bool hits;
    vec3 want;
  } cases[] = {
      {"over the top of the box", true, over_box, std::nullopt, true, vec3(0.1f, 2.5f, 0.1f)},
      {"over the sky", true, over_sky, std::nullopt, false, sky_at},
      {"outside the view: its centre", false, vec2(-50, -50), QRectF(0, 0, 800, 600), true, vec3(0.0f, 2.5f, 0.0f)},
  };
  // All three inputs are set for each case, so none carries over. In the last one the mouse is
  // outside the view, and the aim goes through the panel's centre, (400, 300), instead.
  for (const auto& c : cases) {
    root.over_view = c.over_view;
    root.mouse = c.mouse;
    root.panel_rect = c.panel;
    const vec3 p = clip.paste_target();
    EXPECT_NEAR(p.x, c.want.x, 0.01f) << c.what;
    EXPECT_NEAR(p.y, c.want.y, 0.001f) << c.what;
    EXPECT_NEAR(p.z, c.want.z, 0.01f) << c.what;
  }
  // The copy lands on the last target, its bottom on the box's top.
  edits.copy_blocks({"box"});
  clip.on_block_paste();
  const QStringList pasted = edits.selection().ids;
  ASSERT_EQ(pasted.size(), 1);
  const BlockRecord* copy = gm->block_record(gm->get_block_by_id(pasted.first()));
  ASSERT_NE(copy, nullptr);
  EXPECT_NEAR(copy->x, 0.0, 0.01);
  // A block's position is its centre and the copy is one unit high, so resting on y 2.5 puts it at
  // 2.5 + 0.5 = 3.0.
  EXPECT_NEAR(copy->y, 3.0, 0.001);
  EXPECT_NEAR(copy->z, 0.0, 0.01);
  // Without a camera there is no ray to cast, and the target falls back to the world origin.
  root.camera = nullptr;
  EXPECT_EQ(clip.paste_target(), vec3(0.0f));
}

TEST_F(ClipboardCommandsTest, GroupingTakesOneUndoStepOrSaysWhyNot) {
  block("a", 0, 0, 0);
  block("b", 1, 0, 0);
  zvtest::ConsoleCapture console;
  // group_ids is still empty here, so the command answers on the console and opens no step.
  clip.on_group_pressed();
  EXPECT_TRUE(console.has("No blocks to group — select blocks first"));
  EXPECT_EQ(UndoHistory::step_count(), 0);

  root.group_ids = {"a", "b"};
  clip.on_group_pressed();
  EXPECT_EQ(UndoHistory::step_count(), 1);
  EXPECT_EQ(root.undo_labels.last(), "group");
  ASSERT_EQ(root.selected_entities.size(), 1);
  // takeFirst empties the list again, so the next check for a size of 1 counts just what the
  // folder command selects.
  const QString model = root.selected_entities.takeFirst();
  EXPECT_EQ(gm->get_entity_member_ids(model), (QStringList{"a", "b"}));

  // No model meant: an empty top-level folder, selected.
  clip.on_group_to_folder();
  ASSERT_EQ(root.selected_entities.size(), 1);
  const QVariantMap folder = gm->get_entity(root.selected_entities.takeFirst());
  EXPECT_EQ(folder.value("Type").toString(), "Folder");
  EXPECT_EQ(folder.value("ParentId").toString(), "");
  EXPECT_EQ(UndoHistory::step_count(), 2);
  // The meant model goes in; the menu's other ids do nothing.
  explorer.rows = {{"entity", model}};
  clip.on_group_menu_pressed(0);
  EXPECT_EQ(UndoHistory::step_count(), 2);
  clip.on_group_menu_pressed(1);
  // The list was emptied above, so entry 0 is the folder that menu id 1 has just selected.
  EXPECT_EQ(gm->get_entity(model).value("ParentId").toString(), root.selected_entities.value(0));

  // Ungroup is the door's, and so is letting go of the picked model's blocks.
  QList<QStringList> asked;
  // Context object for the connection. It is declared after asked and so destroyed before it,
  // which cuts the connection while the list that the lambda writes to still exists.
  QObject listening;
  QObject::connect(&edits, &Edits::select_requested, &listening, [&](const QStringList& ids, bool) { asked << ids; });
  edits.selection().set("a", {"a", "b"});
  // Read before ungrouping: the model's record is gone afterwards, and its blocks are expected to
  // move up into this folder.
  const QString folder_id = gm->get_entity(model).value("ParentId").toString();
  clip.on_ungroup_pressed();
  EXPECT_EQ(gm->get_entity_by_id(model), nullptr);
  EXPECT_EQ(gm->block_record(gm->get_block_by_id("a"))->parent(), folder_id);
  // Exactly one request, for an empty list of ids: that is how the selection is let go.
  EXPECT_EQ(asked, QList<QStringList>{QStringList()});
  EXPECT_TRUE(edits.selection().primary.isEmpty());
  EXPECT_TRUE(edits.selection().ids.isEmpty());
  EXPECT_EQ(root.undo_labels.last(), "ungroup");
  explorer.rows.clear();
  const int steps = UndoHistory::step_count();
  clip.on_ungroup_pressed();
  EXPECT_TRUE(console.has("No model selected to ungroup"));
  EXPECT_EQ(UndoHistory::step_count(), steps);

  // One block duplicated and removed, each in its own step.
  clip.on_block_duplicate("a", false);
  EXPECT_EQ(root.undo_labels.last(), "duplicate");
  const QString copy = edits.selection().primary;
  ASSERT_FALSE(copy.isEmpty());
  EXPECT_NE(copy, "a");
  EXPECT_EQ(explorer.focused, QStringList{copy});
  // Block a stands at the origin, so the copy's position is the offset itself, one unit on x and
  // one on z.
  EXPECT_EQ(gm->get_block_by_id(copy)->global_position(), vec3(1, 0, 1));
  clip.on_block_remove(copy);
  EXPECT_EQ(root.undo_labels.last(), "delete");
  EXPECT_EQ(gm->block_count(), 2);
}

TEST_F(ClipboardCommandsTest, PicksRunOneAtATimeAndAnswerWithTheChosenObject) {
  entity("M", "Model", "");
  block("m1", 0, 0, 0, "M");
  // m2 hangs under block m1 rather than directly under M, so the picks below have to climb past a
  // block to find the model.
  block("m2", 0, 1, 0, "m1");
  block("loose", 5, 0, 0);
  block("other", 7, 0, 0);
  entity("Empty", "Model", "");
  entity("W", "Weld", "m1", {{"C0", ""}, {"C1", ""}});
  zvtest::ConsoleCapture console;

  QList<EditChange> told;
  QObject listening;
  QObject::connect(&edits, &Edits::changed, &listening, [&](const EditChange& c) { told << c; });
  clip.start_parent_pick("loose");
  EXPECT_TRUE(console.has("👆 Click the object to become the parent (Esc — cancel)"));
  // The root mirrors the running pick: the block awaiting a parent, the model awaiting a
  // PrimaryPart, then the Weld and the name of its side being set.
  EXPECT_EQ(root.mirror, (PickState{"loose", "", "", ""}));
  // The click is on m2, but the parent assigned is its model M, not the block.
  clip.finish_parent_pick("m2");
  EXPECT_EQ(gm->block_record(gm->get_block_by_id("loose"))->parent(), "M");
  EXPECT_TRUE(console.has("🔗 Parent assigned: loose -> M"));
  EXPECT_EQ(root.mirror, PickState());
  // No undo step, and told by id: the explorer moves that row alone.
  EXPECT_TRUE(root.undo_labels.isEmpty());
  ASSERT_EQ(told.size(), 1);
  EXPECT_EQ(told[0].changed, QStringList{"loose"});
  EXPECT_TRUE(told[0].has_field(BlockRecord::ParentId));
  EXPECT_EQ(told[0].untold, 0);

  // A PrimaryPart pick replaces a parent pick without a word.
  clip.start_parent_pick("other");
  // Dropping the parent pick's start line first lets the exact comparison below prove that
  // switching picks logs no cancellation.
  console.lines.clear();
  clip.start_primary_pick("M");
  EXPECT_EQ(console.lines, QStringList{"👆 Click a block of THIS model to make it the PrimaryPart (Esc - cancel)"});
  EXPECT_EQ(clip.picking_parent_for, "");
  EXPECT_EQ(root.mirror, (PickState{"", "M", "", ""}));
  // The parent pick has been replaced, so finishing it now changes nothing and other keeps its
  // empty parent.
  clip.finish_parent_pick("m1");
  EXPECT_EQ(gm->block_record(gm->get_block_by_id("other"))->parent(), "");
  // other lies outside M: PrimaryPart stays empty, yet the pick is over and has to be started
  // again.
  clip.finish_primary_pick("other");
  EXPECT_EQ(gm->get_entity("M").value("PrimaryPart").toString(), "");
  EXPECT_EQ(clip.picking_primary_for, "");
  clip.start_primary_pick("M");
  clip.finish_primary_pick("m2");
  EXPECT_EQ(gm->get_entity("M").value("PrimaryPart").toString(), "m2");
  EXPECT_TRUE(console.has("🎯 PrimaryPart: M -> m2"));
  zvtest::pump_frames(1);
  EXPECT_EQ(panel.refreshes, 2);

  // A Weld pick waits for something with blocks in it.
  clip.start_weld_pick("W", "C1");
  EXPECT_TRUE(console.has("👆 Click a block to set Weld C1 (Esc — cancel)"));
  // Unlike the PrimaryPart pick that ended on a wrong block, this one keeps running after the
  // warning, as the mirror shows, and the next click completes it.
  clip.finish_weld_pick("Empty");
  EXPECT_TRUE(console.has("⚠️ Weld: choose a block or a model that contains blocks"));
  EXPECT_EQ(root.mirror, (PickState{"", "", "W", "C1"}));
  // Counted after the refused click, so the one extra step belongs to the accepted click on M.
  const int steps = UndoHistory::step_count();
  clip.finish_weld_pick("M");
  EXPECT_EQ(gm->get_entity("W").value("C1").toString(), "M");
  EXPECT_EQ(UndoHistory::step_count(), steps + 1);
  EXPECT_EQ(root.undo_labels.last(), "weld");
  // The panel sets it when it offers to.
  panel.offers_weld = true;
  clip.start_weld_pick("W", "C0");
  clip.finish_weld_pick("loose");
  EXPECT_EQ(panel.weld_picks, QStringList{"C0=loose"});

  const struct {
    std::function<void()> start;
    const char* line;
  } cancels[] = {{[&] { clip.start_parent_pick("loose"); }, "🚫 Parent pick cancelled"},
                 {[&] { clip.start_primary_pick("M"); }, "🚫 PrimaryPart pick cancelled"},
                 {[&] { clip.start_weld_pick("W", "C0"); }, "🚫 Weld pick cancelled"}};
  // Clearing the start line after each start leaves the cancel message as the single line to
  // compare, and the mirror must be back to its default.
  for (const auto& c : cancels) {
    c.start();
    console.lines.clear();
    clip.cancel_picks();
    EXPECT_EQ(console.lines, QStringList{QString::fromUtf8(c.line)});
    EXPECT_EQ(root.mirror, PickState());
  }
}

TEST_F(ClipboardCommandsTest, WithoutTheModelOpsTheForwardsFallBack) {
  // With no ops on the root the queries give neutral answers: no entity, no model on the
  // clipboard, the passed id alone and a fixed offset of (1, 0, 1).
  root.ops = nullptr;
  EXPECT_EQ(clip.selected_entity_id(), "");
  EXPECT_FALSE(clip.has_model_in_clipboard());
  EXPECT_EQ(clip.selection_ids("x"), QStringList{"x"});
  EXPECT_EQ(clip.duplicate_offset({"x"}), vec3(1, 0, 1));
  clip.paste_model();
  root.ops = &ops;
  block("a", 0, 0, 0);
  // With ops back, an empty id stands for the block selected in the hub.
  hub.selected = "a";
  EXPECT_EQ(clip.selection_ids(""), QStringList{"a"});
  clip.copy_selection("a");
  EXPECT_TRUE(clip.has_block_in_clipboard());
}

// The real world model, undo history and project store: a project loaded,
// two blocks grouped and saved, the grouping undone and saved again.
TEST_F(ClipboardCommandsTest, GroupingAndItsUndoReachTheProjectFile) {
  const QString path = QDir(zvtest::temp_home()).filePath("grouping.zvproj");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(engine::Json::write(QVariantMap{{"meta", QVariantMap{{"name", "Grouping"}}},
                                          {"blocks", QVariantList{QVariantMap{{"Id", "a"}, {"X", 0}, {"ParentId", ""}},
                                                                  QVariantMap{{"Id", "b"}, {"X", 2}, {"ParentId", ""}}}},
                                          {"entities", QVariantList{}},
                                          {"scripts", QVariantList{}}}));
  // Closing flushes the text to disk before load_project opens the same path.
  f.close();
  ASSERT_TRUE(pm->load_project(path));
  // As the hub hands a loaded project to the world model.
  gm->load_blocks_from_data(pm->current_project_data);
  gm->load_scripts_from_data(pm->current_project_data);
  ASSERT_EQ(gm->block_count(), 2);

  // Saves, then parses the file from disk, so the checks see what was written and not what the
  // model holds in memory.
  auto saved = [&] {
    EXPECT_TRUE(gm->save_project());
    QFile in(path);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    return engine::Json::parse(in.readAll()).value.toMap();
  };
  auto parents = [](const QVariantMap& doc) {
    QStringList out;
    for (const QVariant& b : doc.value("blocks").toList()) out << b.toMap().value("ParentId").toString();
    return out;
  };

  root.group_ids = {"a", "b"};
  clip.on_group_pressed();
  ASSERT_EQ(root.selected_entities.size(), 1);
  const QString model = root.selected_entities.first();
  QVariantMap doc = saved();
  ASSERT_EQ(doc.value("entities").toList().size(), 1);
  EXPECT_EQ(doc.value("entities").toList().first().toMap().value("Type").toString(), "Model");
  EXPECT_EQ(parents(doc), (QStringList{model, model}));

  ASSERT_TRUE(UndoHistory::can_undo());
  EXPECT_EQ(root.undo_labels.last(), "group");
  // undo() hands back the snapshot from before the grouping; the world changes when that snapshot
  // is restored.
  gm->restore_world_snapshot(UndoHistory::undo());
  zvtest::pump_frames(1);
  doc = saved();
  EXPECT_TRUE(doc.value("entities").toList().isEmpty());
  EXPECT_EQ(parents(doc), (QStringList{"", ""}));
}

// The context menu's cut and paste of one block are a step each, and the
// cut one comes back with its undo.
TEST_F(ClipboardCommandsTest, ContextMenuCutAndPasteAreOneStepEach) {
  block("a", 0, 0, 0);
  block("b", 1, 0, 0);
  const QVariantMap start = gm->get_world_snapshot();
  clip.on_block_cut("a");
  EXPECT_EQ(root.undo_labels, QStringList{"cut"});
  EXPECT_EQ(gm->get_block_by_id("a"), nullptr);
  clip.on_block_paste();
  EXPECT_EQ(root.undo_labels, (QStringList{"cut", "paste"}));
  EXPECT_EQ(UndoHistory::step_count(), 2);
  // The first undo's snapshot, the world between cut and paste, is dropped. The second one, from
  // before the cut, is restored.
  UndoHistory::undo();
  gm->restore_world_snapshot(UndoHistory::undo());
  EXPECT_EQ(gm->get_world_snapshot(), start);
}
