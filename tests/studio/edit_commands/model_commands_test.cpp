#include "studio/edit_commands/commands_fixture.h"
#include "engine/core/json.h"
#include "engine/scene/camera3d.h"
#include "support/console_capture.h"
#include "support/test_util.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using engine::vec2;
using engine::vec3;

namespace {

// Compares axis by axis within 1e-4, since offsets computed from a camera's direction need not be
// exact floats; what names the failing case.
void expect_vec(const vec3& got, const vec3& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

}  // namespace

// The commands fixture, with explorer rows and a nested model to select in.
class ModelCommandsTest : public CommandsFixture {
protected:
  // Hides the base helper of the same name: the fourth argument is a PrimaryPart id here, not a
  // map. An empty one leaves the key out instead of storing an empty string.
  void entity(const QString& id, const QString& type, const QString& parent, const QString& primary = QString()) {
    CommandsFixture::entity(id, type, parent, primary.isEmpty() ? QVariantMap() : QVariantMap{{"PrimaryPart", primary}});
  }
  // Replaces the whole explorer selection with pairs of kind and id; an empty list leaves the
  // hub's selection to decide.
  void rows(const QList<QPair<QString, QString>>& list) {
    explorer.rows.clear();
    for (const auto& r : list) explorer.rows.append({r.first, r.second});
  }
  // Model "Top" of five blocks t0..t4, with a nested model "In" holding n0, n1.
  void models() {
    entity("Top", "Model", "");
    for (int i = 0; i < 5; ++i) block(QString("t%1").arg(i), i, 0, 0, "Top");
    entity("In", "Model", "Top");
    block("n0", 0, 3, 0, "In");
    block("n1", 1, 3, 0, "In");
    block("l0", 9, 0, 0);
    block("l1", 9, 0, 2);
  }
};

TEST_F(ModelCommandsTest, TheSelectionMeansTheInnermostOrTheOutermostModel) {
  models();
  const struct {
    const char* what;
    QList<QPair<QString, QString>> rows;
    QString hub_selected;
    QStringList multi;
    bool whole;
    QString one;
    QStringList many;
  } cases[] = {
      {"one model row", {{"entity", "In"}}, "", {}, true, "In", {"In"}},
      {"explorer blocks of a nested model", {{"block", "n0"}, {"block", "n1"}}, "", {}, true, "In", {"In"}},
      {"the same, whole models off", {{"block", "n0"}, {"block", "n1"}}, "", {}, false, "", {}},
      {"two model rows and a block", {{"entity", "Top"}, {"block", "l0"}, {"entity", "In"}}, "", {}, true, "", {"Top", "In"}},
      {"viewport: a whole model", {}, "n0", {"t0", "t1", "t2", "t3", "t4", "n0", "n1"}, true, "Top", {"Top"}},
      {"viewport: part of a model", {}, "t0", {"t0", "t1"}, true, "", {}},
      {"viewport: a loose block", {}, "l0", {}, true, "", {}},
      {"viewport: an entity id", {}, "In", {}, true, "In", {"In"}},
  };
  // Blocks picked in the explorer mean the innermost model: n0 and n1 give In, although Top holds
  // them too. In the viewport, all seven blocks under Top mean Top, while t0 and t1 alone mean no
  // model.
  for (const auto& c : cases) {
    rows(c.rows);
    hub.selected = c.hub_selected;
    hub.multi = c.multi;
    hub.whole = c.whole;
    // The single id is empty as soon as two models are meant, while the list still names both.
    EXPECT_EQ(ops.selected_entity_id(), c.one) << c.what;
    EXPECT_EQ(ops.selected_entity_ids(), c.many) << c.what;
  }
  rows({{"block", "n0"}, {"block", "l0"}});
  EXPECT_EQ(ops.selected_block_ids(), (QStringList{"n0", "l0"}));
  // One row that is not a block empties the whole list; n0 is not returned on its own.
  rows({{"block", "n0"}, {"script", "s"}});
  EXPECT_TRUE(ops.selected_block_ids().isEmpty());

  // Without a hub nothing is meant.
  root.hub = nullptr;
  // The row would mean In if there were a hub, so the empty answers below come from the missing
  // hub.
  rows({{"entity", "In"}});
  EXPECT_EQ(ops.selected_entity_id(), "");
  EXPECT_FALSE(ops.has_block_in_clipboard());
  EXPECT_TRUE(ops.selection_ids("").isEmpty());
}

TEST_F(ModelCommandsTest, AMixedSelectionHoldsWholeRootModelsAndLooseBlocks) {
  entity("M", "Model", "");
  for (int i = 0; i < 5; ++i) block(QString("m%1").arg(i), i, 0, 0, "M");
  block("l0", 9, 0, 0);
  block("l1", 9, 0, 2);
  const QStringList all = {"m0", "m1", "m2", "m3", "m4", "l0", "l1"};
  const struct {
    const char* what;
    QList<QPair<QString, QString>> rows;
    QStringList multi;
    QStringList entities, blocks;
  } cases[] = {
      {"viewport: all five and two loose", {}, all, {"M"}, {"l0", "l1"}},
      {"viewport: four of five", {}, {"m0", "m1", "m2", "m3", "l0", "l1"}, {}, {}},
      {"viewport: one block", {}, {"l0"}, {}, {}},
      {"explorer: a model with its own block", {{"entity", "M"}, {"block", "m2"}}, {}, {}, {}},
      {"explorer: a model and a loose block", {{"entity", "M"}, {"block", "m2"}, {"block", "l1"}, {"script", "s"}}, {}, {"M"}, {"l1"}},
  };
  // Both lists stay empty unless a whole model and a loose block are selected together. With rows
  // M, m2, l1 and a script, m2 is dropped because M covers it and the script is ignored, which
  // leaves M and l1. Four of M's five blocks do not make a whole model.
  for (const auto& c : cases) {
    rows(c.rows);
    hub.multi = c.multi;
    const EditorModelOps::MixedTargets t = ops.selected_mixed_targets();
    EXPECT_EQ(t.entities, c.entities) << c.what;
    EXPECT_EQ(t.blocks, c.blocks) << c.what;
  }

  // Duplicating them selects every copy at once; the project gets them when the bulk sync closes.
  rows({});
  hub.multi = all;
  // Five blocks of M and two loose ones make seven copies, so the world goes from 7 blocks to 14
  // and the project holds two models.
  ops.duplicate_mixed({"M"}, {"l0", "l1"});
  EXPECT_FALSE(gm->is_bulk_syncing());
  EXPECT_EQ(pm->get_entities().size(), 2);
  EXPECT_EQ(hub.multi.size(), 7);
  EXPECT_EQ(panel.multi, hub.multi);
  // The selection has moved to the copies: none of the original ids may be left in it.
  for (const QString& id : hub.multi) EXPECT_FALSE(all.contains(id));
  EXPECT_EQ(gm->block_count(), 14);
}

TEST_F(ModelCommandsTest, CopiesGoBesideTheBlocksAwayFromTheCamera) {
  gm->add_block_from_metadata(QVariantMap{{"id", "wide"}, {"size_x", 2.0}, {"size_z", 4.0}});
  auto* cam = new engine::Camera3D();
  world->add_child(cam);
  const struct {
    const char* what;
    bool camera;
    vec3 look_from;
    QStringList ids;
    vec3 want;
  } cases[] = {
      {"looking along -z", true, vec3(0, 0, 10), {"wide"}, vec3(0, 0, -2.5f)},
      {"looking straight down", true, vec3(0, 10, 0), {"wide"}, vec3(0, 0, 2.5f)},
      {"no camera", false, vec3(0), {"wide"}, vec3(0, 0, 2.5f)},
      {"no block", true, vec3(0, 0, 10), {"nope"}, vec3(1, 0, 1)},
  };
  // The block is 4 deep and the offset is 2.5, half the depth plus 0.5. A camera looking along -z
  // sends the copy to -z; looking straight down, or having no camera, gives +z. Without a known
  // block the offset is (1, 0, 1).
  for (const auto& c : cases) {
    root.camera = c.camera ? cam : nullptr;
    cam->set_position(c.look_from);
    // The position has to be set first, because look_at turns the camera from where it stands. The
    // other branch resets the rotation, so the downward view of an earlier case does not carry
    // over; zero rotation looks along -z.
    if (c.look_from.y > 0) cam->look_at(vec3(0), vec3(0, 0, -1));
    else cam->set_rotation(vec3(0));
    expect_vec(ops.duplicate_offset(c.ids), c.want, c.what);
  }
  // The unknown id is skipped, so the box is that of wide alone. Its position is the minimum
  // corner, half the size below the centre: (-1, -0.5, -2) for a size of (2, 1, 4).
  const engine::AABB box = ops.blocks_aabb({"wide", "nope"});
  expect_vec(box.position, vec3(-1, -0.5f, -2), "box position");
  expect_vec(box.size, vec3(2, 1, 4), "box size");
  EXPECT_EQ(ops.blocks_aabb({}).size, vec3(0));
  EXPECT_EQ(ops.blocks_by_ids({"nope", "wide"}).size(), 1);
}

TEST_F(ModelCommandsTest, ModelClipboardPastesComponentsOnTheMeantBlock) {
  entity("M", "Model", "", "b");
  block("a", 0, 0, 0, "M");
  block("b", 1, 0, 0, "M");
  entity("N", "Model", "");
  block("c", 5, 0, 0, "N");
  block("d", 6, 0, 0, "c");
  block("other", 9, 0, 0);
  entity("D", "Decal", "other");
  // D is a decal, not a model, yet it goes through the same clipboard. It sits on other, which is
  // also where it lands when nothing is selected.
  ops.copy_model("D");
  ASSERT_TRUE(ops.has_model_in_clipboard());
  const struct {
    const char* what;
    QList<QPair<QString, QString>> rows;
    QString hub_selected;
    QString parent;
  } cases[] = {
      {"a model row with a PrimaryPart", {{"entity", "M"}}, "", "b"},
      {"a model row without one", {{"entity", "N"}}, "", "c"},
      {"a block row", {{"block", "d"}}, "", "d"},
      {"the decal's row", {{"entity", "D"}}, "", "other"},
      {"the hub's block", {}, "a", "a"},
      {"nothing", {}, "", "other"},
  };
  // One copy serves all the pastes. A model row means its PrimaryPart, b in M, or else its first
  // block, c in N; the decal's own row means the block that carries it.
  for (const auto& c : cases) {
    rows(c.rows);
    hub.selected = c.hub_selected;
    // Emptied for each case, so the size of 1 below counts this paste alone.
    root.selected_entities.clear();
    ops.paste_model();
    ASSERT_EQ(root.selected_entities.size(), 1) << c.what;
    EXPECT_EQ(gm->get_entity(root.selected_entities.first()).value("ParentId").toString(), c.parent) << c.what;
  }
}

TEST_F(ModelCommandsTest, CutAndPasteBringsTheModelBackFurtherOn) {
  entity("M", "Model", "");
  block("a", 0, 0, 0, "M");
  block("b", 1, 2, 0, "M");
  hub.selected = "a";
  ops.cut_model("M");
  EXPECT_FALSE(gm->_is_entity_id("M"));
  EXPECT_EQ(gm->block_count(), 0);
  // The selected block went with the model, so the hub must not keep its id.
  EXPECT_EQ(hub.selected, "");
  ops.paste_model();
  ASSERT_EQ(root.selected_entities.size(), 1);
  const QString made = root.selected_entities.first();
  EXPECT_NE(made, "M");
  QList<vec3> at;
  for (const QString& id : gm->get_entity_member_ids(made)) {
    EXPECT_FALSE(id == "a" || id == "b");
    at << gm->get_block_by_id(id)->global_position();
  }
  // Each block moves by (1, 0, 1), so the layout inside the model is kept: b goes from (1, 2, 0)
  // to (2, 2, 1).
  EXPECT_EQ(at, (QList<vec3>{vec3(1, 0, 1), vec3(2, 2, 1)}));

  // Two models duplicated: both copies' blocks become one multi-selection.
  entity("N", "Model", "");
  block("c", 5, 0, 0, "N");
  // The empty id is skipped. The pasted model has two blocks and N has one, hence three copies.
  ops.duplicate_models({made, "", "N"});
  ASSERT_EQ(hub.multi.size(), 3);
  for (const QString& id : hub.multi) {
    EXPECT_TRUE(gm->get_block_by_id(id));
    EXPECT_NE(gm->get_root_entity_id(id), made);
    EXPECT_NE(gm->get_root_entity_id(id), "N");
  }
}

TEST_F(ModelCommandsTest, BlockSelectionsGoThroughTheHub) {
  block("a", 0, 0, 0);
  block("b", 3, 0, 0);
  hub.multi = {"a", "b"};
  // One id is passed, but the hub's multi-selection decides, so both a and b are recorded.
  ops.copy_selection("a");
  EXPECT_EQ(edits.clipboard().records.size(), 2);
  EXPECT_TRUE(ops.has_block_in_clipboard());
  ops.duplicate_selection("a");
  EXPECT_EQ(gm->block_count(), 4);
  EXPECT_EQ(panel.multi, hub.multi);
  EXPECT_FALSE(hub.multi.contains("a"));
  // The hub's selection now holds the two copies, so an empty id removes those and leaves a and b.
  ops.remove_selection("");
  EXPECT_EQ(gm->block_count(), 2);
  EXPECT_TRUE(hub.multi.isEmpty());
  EXPECT_EQ(ops.selection_ids("b"), QStringList{"b"});
}

// Every command that changes the world opens exactly one step of its own, and
// undoing that step alone brings back the world from before it.
TEST_F(ModelCommandsTest, EachWorldChangingCommandIsOneUndoStep) {
  const struct {
    const char* what;
    const char* label;
    std::function<void()> run;
  } cases[] = {
      {"cut blocks", "cut", [this] { ops.cut_selection("", {"l0", "l1"}); }},
      {"duplicate blocks", "duplicate", [this] { ops.duplicate_selection("", {"l0"}); }},
      {"delete blocks", "delete", [this] {
         // Set inside the command because the loop clears the hub's selection just before running
         // it.
         hub.multi = {"l0", "l1"};
         ops.remove_selection("");
       }},
      {"cut a model", "cut", [this] { ops.cut_model("In"); }},
      {"delete a model", "delete", [this] { ops.delete_model("Top"); }},
      {"duplicate models", "duplicate", [this] { ops.duplicate_models({"In", "Top"}); }},
      {"duplicate a mixed selection", "duplicate", [this] { ops.duplicate_mixed({"In"}, {"l1"}); }},
      {"paste a model", "paste", [this] {
         // Copying is part of the run, and the single expected label shows that it opens no step.
         ops.copy_model("In");
         ops.paste_model();
       }},
  };
  for (const auto& c : cases) {
    UndoHistory::clear();
    // Replaces what the last case left behind, so models() can build the same ids again.
    gm->restore_world_snapshot(QVariantMap{{"blocks", QVariantList{QVariantMap{{"id", "seed"}}}}});
    models();
    root.undo_labels.clear();
    hub.clear_selection();
    // Taken once the models stand and the selection is cleared, so any difference later comes from
    // the command alone.
    const QVariantMap before = gm->get_world_snapshot();
    c.run();
    EXPECT_EQ(root.undo_labels, QStringList{c.label}) << c.what;
    EXPECT_EQ(UndoHistory::step_count(), 1) << c.what;
    // Guards the undo check below, which would also pass for a command that changed nothing.
    EXPECT_NE(gm->get_world_snapshot(), before) << c.what;
    gm->restore_world_snapshot(UndoHistory::undo());
    EXPECT_EQ(gm->get_world_snapshot(), before) << c.what;
  }
  // Nothing meant: no step.
  UndoHistory::clear();
  // The labels of the last case have to go first, because the final check expects none at all.
  root.undo_labels.clear();
  hub.clear_selection();
  ops.cut_selection("");
  ops.duplicate_selection("");
  ops.remove_selection("");
  ops.duplicate_models({""});
  EXPECT_TRUE(root.undo_labels.isEmpty()) << root.undo_labels.join(',').toStdString();
}
