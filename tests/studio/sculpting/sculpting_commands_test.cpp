/*
 * Runs the sculpting commands in an open studio and judges them by the toast text, the block
 * records and the hub's selection. The fixture opens the studio for each test and keeps pointers
 * to it, its game main and its hub; a test then adds blocks, selects them by id and calls a
 * command. A union ends some frames after the call, so the tests pump until the toast or the
 * rebuild flag tells of the end before they read the result.
 */
#include "editor_model/game_main.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/standard_material.h"
#include "shell/snap_check.h"
#include "studio/editor_ui_builder.h"
#include "studio/panels/properties_panel.h"
#include "studio/root_rig.h"
#include "world/block_keys.h"

#include <gtest/gtest.h>

using engine::MeshNode;
using engine::vec3;

namespace {

class SculptingCommands : public RootRig {
protected:
  void SetUp() override {
    RootRig::SetUp();
    studio = open();
    ASSERT_TRUE(studio);
    gm = studio->_get_game_main();
    hub = studio->_ensure_connector();
    ASSERT_TRUE(gm && hub);
  }
  // Hands out the id and not the node, since an id can be looked up again after a command has
  // removed or remade the block.
  QString add(const QString& shape, const vec3& at) { return gm->block_record(gm->add_block(shape, at))->id; }
  void select(const QStringList& ids) {
    hub->clear_selection();
    hub->set_multi_selection(ids);
    if (!ids.isEmpty()) hub->set_selected_id(ids.first());
  }
  // Empty while there is no toast, so a pumped condition can call this at any moment.
  QString toast() const { return studio->toast() ? studio->toast()->text() : QString(); }
  EditorUIBuilder* studio = nullptr;
  GameMain* gm = nullptr;
  Connector* hub = nullptr;
};

}  // namespace

TEST_F(SculptingCommands, UnionNegateSeparateAndUndo) {
  const int before = gm->block_count();
  const QString a = add("Cube", vec3(20, 0.5f, 0));
  const QString b = add("Sphere", vec3(20.5f, 1.0f, 0));
  select({a});
  studio->_sculpt_union();
  EXPECT_EQ(toast(), "Select 2+ blocks for Union");

  // The list holds b twice and one id that add() did not return, yet the toast must count 1.
  select({b, "E:model", b});
  studio->_sculpt_negate();
  EXPECT_EQ(toast(), "Negate: 1");
  EXPECT_TRUE(gm->block_record(gm->get_block_by_id(b))->sculpt_negate);

  select({a, b});
  studio->_sculpt_union();
  ASSERT_TRUE(zvtest::pump_until([&] { return toast() == "Union applied"; }, 120)) << toast().toStdString();
  EXPECT_EQ(gm->block_record(gm->get_block_by_id(a))->type, "Sculpture");
  EXPECT_FALSE(gm->get_block_by_id(b));
  EXPECT_EQ(hub->get_selected_id(), a);

  // One undo step brings both blocks back as they were.
  studio->undo_last();
  zvtest::pump_frames(2);
  ASSERT_TRUE(gm->get_block_by_id(b));
  EXPECT_EQ(gm->block_record(gm->get_block_by_id(a))->type, "Cube");
  studio->redo_last();
  zvtest::pump_frames(2);
  // The toast cannot mark the end of a redo, as an earlier "Union applied" may still stand there,
  // so the wait is on the rebuild flag.
  ASSERT_TRUE(zvtest::pump_until([&] { return !gm->is_sculpt_rebuild_running(); }, 120));
  EXPECT_EQ(gm->block_record(gm->get_block_by_id(a))->type, "Sculpture");

  select({a});
  studio->_sculpt_separate();
  EXPECT_EQ(toast(), "Separated");
  EXPECT_FALSE(gm->get_block_by_id(a));
  // The union left before + 1 blocks; separating takes the sculpture away and brings two parts,
  // which gives before + 2.
  EXPECT_EQ(gm->block_count(), before + 2);
  // The parts do not come back under the id a, so the restored cube is found through the selection
  // the command leaves behind.
  const QString restored = hub->get_selected_id();
  ASSERT_TRUE(gm->get_block_by_id(restored));
  EXPECT_EQ(gm->block_record(gm->get_block_by_id(restored))->type, "Cube");
  select({restored});
  studio->_sculpt_separate();
  EXPECT_EQ(toast(), "Select a Sculpture to Separate");
}

// A union whose bake carves everything away says so and keeps the blocks.
TEST_F(SculptingCommands, FailedUnionSaysSo) {
  const QString a = add("Cube", vec3(30, 0.5f, 0));
  const QString cutter = add("Cube", vec3(30, 0.5f, 0));
  // Both cubes share one centre, so growing the negated one on all three axes makes it swallow the
  // other and leaves the bake nothing to keep.
  gm->update_block_property(gm->get_block_by_id(cutter), "size_x", 3.0);
  gm->update_block_property(gm->get_block_by_id(cutter), "size_y", 3.0);
  gm->update_block_property(gm->get_block_by_id(cutter), "size_z", 3.0);
  gm->sculpt_negate_selected({cutter});
  select({a, cutter});
  studio->_sculpt_union();
  ASSERT_TRUE(zvtest::pump_until([&] { return toast() == "Union failed"; }, 120)) << toast().toStdString();
  EXPECT_TRUE(gm->get_block_by_id(a) && gm->get_block_by_id(cutter));
}

// The panel's single-colour switch bakes the sculpture again in one look.
TEST_F(SculptingCommands, SingleColourSwitchRebakes) {
  const QString a = add("Cube", vec3(40, 0.5f, 0));
  const QString b = add("Cube", vec3(40.8f, 0.5f, 0));
  gm->update_block_property(gm->get_block_by_id(b), "color", "#3A7BD5");
  select({a, b});
  studio->_sculpt_union();
  ASSERT_TRUE(zvtest::pump_until([&] { return toast() == "Union applied"; }, 120));
  // This pointer is used again after the second bake, so the switch has to change the surfaces of
  // this same node.
  MeshNode* s = gm->get_block_by_id(a);
  EXPECT_EQ(s->surface_count(), 2) << "one part per colour";
  auto* panel = qobject_cast<PropertiesPanel*>(studio->properties_panel.object());
  ASSERT_TRUE(panel);
  panel->show_block_props(s);
  ASSERT_TRUE(panel->single_color_check);
  panel->single_color_check->toggle();
  ASSERT_TRUE(zvtest::pump_until([&] { return s->surface_count() == 1; }, 120));
  EXPECT_TRUE(gm->block_record(s)->sculpture_use_single_color);
  auto look = std::dynamic_pointer_cast<engine::StandardMaterial>(s->surface_override_material(0));
  ASSERT_TRUE(look);
  EXPECT_EQ(look->albedo_color().to_hex().toLower(), "ff8c00") << "the sculpture's own colour";
}
