// Every source of a world change reaches the Studio's listeners through the
// edits door, in the Studio's root without its 3D view: the unsaved-changes
// question, the outlines and the properties page follow a drag as it runs
// and its write, an undo, a co-editing partner's change and a script edit.
// (An undo selects again, so the outline is drawn anew after it.)

#include "editor_model/editor_undo_manager.h"
#include "editor_model/game_main.h"
#include "editor_model/undo_history.h"
#include "engine/core/file_util.h"
#include "engine/core/json.h"
#include "engine/scene/mesh_node.h"
#include "shell/units.h"
#include "studio/online/team_create.h"
#include "studio/panels/scene_explorer.h"
#include "studio/panels/properties_panel.h"
#include "studio/project_controller.h"
#include "studio/script_editor.h"
#include "studio/root_rig.h"
#include "studio/viewport/outline_selection.h"
#include "world/block_record.h"

#include <QApplication>
#include <QTreeWidgetItem>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The tests start from two of these, "a" at x 0 and "b" at x 3. The expected outline edges count
// half a unit to either side of x, so "b" ends at 3.5.
QVariantMap cube(const QString& id, double x) {
  return {{"Id", id}, {"Name", id}, {"Type", "Cube"}, {"X", x}, {"Y", 0.5}, {"Z", 0.0}, {"Anchored", true}};
}

class EditListeners : public RootRig {
protected:
  void SetUp() override {
    UndoHistory::clear();
    RootRig::SetUp();
    const QString path = zvtest::temp_home() + QStringLiteral("/listen.zvproj");
    const QVariantList scripts{QVariantMap{{"Id", "S"}, {"Name", "S"}, {"Source", "print(1)"}, {"ParentId", ""}}};
    ASSERT_TRUE(engine::write_file_atomic(
        path, engine::Json::write(QVariantMap{{"blocks", QVariantList{cube("a", 0.0), cube("b", 3.0)}},
                                              {"entities", QVariantList()},
                                              {"scripts", scripts}})));
    studio = open(true, {path});
    zvtest::pump_frames(3);
    ASSERT_TRUE(studio && gm() && hub());
    team = qobject_cast<TeamCreate*>(studio->team_create.data());
    ASSERT_NE(team, nullptr);
    // Whatever the opening recorded is dropped, so undo_last() in a test meets the test's own
    // steps.
    UndoHistory::clear();
  }
  void TearDown() override {
    // team is still null when SetUp stopped at an earlier assertion. The role is cleared before
    // the root is taken down.
    if (team) team->_role.clear();
    RootRig::TearDown();
    UndoHistory::clear();
  }
  GameMain* gm() { return studio->_get_game_main(); }
  Connector* hub() { return studio->connector_ref.data(); }
  // Looks the block up by id on each call, so the tests hold no node pointer across an undo or a
  // partner's change.
  engine::MeshNode* block(const char* id) { return gm()->get_block_by_id(QString::fromLatin1(id)); }

  // The changes a user meets, each made the way its source makes it.
  void drag_a_to(double x) {
    // The node moves first, because keep_transforms() is given only the block and no position:
    // what it writes is where the node stands by then.
    block("a")->set_position(engine::vec3(float(x), 0.5f, 0.0f));
    hub()->edits().keep_transforms({block("a")});
  }
  void partner_moves_a_to(double x, const QString& color = QString()) {
    // The message carries a whole record, so it starts from the block's present data and changes
    // X, and the colour if one is given. The other fields arrive as they were.
    QVariantMap record = gm()->get_block_data("a");
    record["X"] = x;
    if (!color.isEmpty()) record["Color"] = color;
    // The role is "guest" only while the message is handled. Clearing it afterwards keeps the
    // test's later edits from being made as a guest.
    team->_role = "guest";
    team->_on_message(1, "tc_blocks", {{"blocks", QVariantList{record}}, {"ids", QVariantList()}});
    team->_role.clear();
  }
  // The world is marked clean between the move and its undo. Without that, the move itself would
  // already have left unsaved changes and the undo would prove nothing.
  void undo_a_move() {
    studio->_push_undo("move");
    drag_a_to(9.0);
    studio->_finish_undo();
    studio->project_controller()->mark_clean();
    studio->undo_manager->undo_last();
  }
  // Types into the editor's own text field and then expects the world's script to hold the new
  // text at once, with no save in between. "S" has to be open first, since the text field does not
  // say which script it belongs to.
  void edit_script() {
    auto* editor = qobject_cast<ZolLuaScriptEditor*>(studio->script_editor.object());
    ASSERT_NE(editor, nullptr);
    editor->open_script("S");
    editor->code()->setPlainText("print(2)");
    const QVariantMap* script = gm()->get_script_by_id("S");
    ASSERT_NE(script, nullptr);
    ASSERT_EQ(script->value("Source").toString(), "print(2)");
  }

  EditorUIBuilder* studio = nullptr;
  TeamCreate* team = nullptr;
};

}  // namespace

TEST_F(EditListeners, EverySourceOfAChangeLeavesTheWorldUnsaved) {
  const struct {
    const char* what;
    std::function<void()> change;
  } sources[] = {
      {"a drag's write", [&] { drag_a_to(1.0); }},
      {"an undo", [&] { undo_a_move(); }},
      {"a partner's change", [&] { partner_moves_a_to(2.0); }},
      {"a script edit", [&] { edit_script(); }},
  };
  for (const auto& source : sources) {
    // Marked clean before each source, so no source can pass on the change of the one before it.
    // Block "a" goes from 0 to 1, to 9 and back to 1, then to 2, so each move is a real one.
    studio->project_controller()->mark_clean();
    ASSERT_FALSE(studio->unsaved.has_changes()) << source.what;
    source.change();
    EXPECT_TRUE(studio->unsaved.has_changes()) << source.what;
  }
}

TEST_F(EditListeners, AGroupsOutlineFollowsEverySourceThatMovesItsBlocks) {
  auto* sel = qobject_cast<Selection*>(hub()->get_selection());
  ASSERT_NE(sel, nullptr);
  // right_edge is where the box around both blocks ends. With "a" at -4 and "b" at 3 the box runs
  // from -4.5 to 3.5; with "a" at 6 it runs from 2.5 to 6.5.
  const struct {
    const char* what;
    std::function<void()> change;
    float right_edge;
  } sources[] = {
      {"a drag's write", [&] { drag_a_to(-4.0); }, 3.5f},
      {"a partner's change", [&] { partner_moves_a_to(6.0); }, 6.5f},
  };
  for (const auto& source : sources) {
    sel->select_blocks_unified({block("a"), block("b")}, nullptr, std::nullopt);
    zvtest::pump_frames(2);
    // The edge alone cannot prove the first case: it is 3.5 before the drag too, as "b" is the
    // rightmost block both times. The count of measurements must therefore grow as well.
    const int measured = sel->measurements;
    source.change();
    zvtest::pump_frames(2);
    // Two selected blocks share one outline. The assertion also guards the access to outlines[0].
    ASSERT_EQ(sel->get_outline_count(), 1) << source.what;
    const Selection::Entry& box = sel->outlines[0];
    EXPECT_GT(sel->measurements, measured) << source.what;
    // The frame's origin is its centre, so half the width is added. In the first case that is -0.5
    // + 8 * 0.5 = 3.5.
    EXPECT_NEAR(box.frame.xf.origin.x + box.frame.size.x * 0.5f, source.right_edge, 1e-3f) << source.what;
  }
}

TEST_F(EditListeners, ThePropertiesPageShowsAPartnersColourAndAnUndonesColour) {
  auto* panel = qobject_cast<PropertiesPanel*>(studio->properties_panel.object());
  ASSERT_NE(panel, nullptr);
  hub()->select_block("a", false);
  zvtest::pump_frames(2);
  if (QWidget* f = QApplication::focusWidget()) f->clearFocus();

  // The x is the one "a" already has, so only the colour differs. to_hex() gives lower case
  // without the hash sign, hence "ff0000" for "#FF0000".
  partner_moves_a_to(0.0, "#FF0000");
  zvtest::pump_frames(2);
  EXPECT_EQ(panel->_current_color.to_hex(), "ff0000");

  {
    studio->_push_undo("color");
    ASSERT_TRUE(studio->edits->set_field({"a"}, BlockRecord::Color, QStringLiteral("#00FF00")));
    studio->_finish_undo();
  }
  zvtest::pump_frames(2);
  EXPECT_EQ(panel->_current_color.to_hex(), "00ff00");
  // The step was opened after the partner's change, so undoing it leads back to the partner's red
  // and not to the colour the block had at the start.
  studio->undo_manager->undo_last();
  zvtest::pump_frames(2);
  EXPECT_EQ(panel->_current_color.to_hex(), "ff0000");
}

// A partner's blocks, added and removed and then renamed at once, and its
// models and scripts show in the explorer, by id: the rows it did not name
// stay the rows they were.
TEST_F(EditListeners, ThePartnersBlocksShowInTheExplorer) {
  auto* tree = qobject_cast<SceneExplorer*>(studio->my_explorer.object());
  ASSERT_NE(tree, nullptr);
  // The tree fills over several frames. The row of "S" is taken only once no rebuild is running,
  // because the pointer is compared again at the end.
  ASSERT_TRUE(zvtest::pump_until([&] { return tree->row_of("b") && !tree->is_rebuilding(); }, 120));
  QTreeWidgetItem* const script_row = tree->row_of("S");
  ASSERT_NE(script_row, nullptr);
  // A copy of "a" under a new id. One message adds it and removes "a", so both have to show from
  // the same change.
  QVariantMap fresh = gm()->get_block_data("a");
  fresh["Id"] = "fresh";
  fresh["Name"] = "Fresh";
  QVariantMap renamed = gm()->get_block_data("b");
  renamed["Name"] = "Renamed";
  team->_role = "guest";
  team->_on_message(1, "tc_blocks", {{"blocks", QVariantList{fresh}}, {"ids", QVariantList{"a"}}});
  ASSERT_TRUE(zvtest::pump_until([&] { return tree->row_of("fresh") && !tree->row_of("a"); }, 120));
  EXPECT_EQ(tree->row_of("fresh")->text(0), "Fresh");
  // Here the id stays "b" and only the name differs, so the row is found by id and its text is
  // what must change.
  team->_on_message(1, "tc_blocks", {{"blocks", QVariantList{renamed}}, {"ids", QVariantList()}});
  ASSERT_TRUE(zvtest::pump_until([&] { return tree->row_of("b") && tree->row_of("b")->text(0) == "Renamed"; }, 120));
  const QVariantList models{QVariantMap{{"Id", "m"}, {"Type", "Model"}, {"Name", "Shed"}, {"ParentId", ""}}};
  // The scripts are sent just as the world has them. Only the model is new, which gives the row of
  // "S" no reason to be replaced.
  team->_on_message(1, "tc_world_meta", {{"entities", models}, {"scripts", gm()->_duplicate_scripts()}});
  ASSERT_TRUE(zvtest::pump_until([&] { return tree->row_of("m") && !tree->is_rebuilding(); }, 120));
  EXPECT_EQ(tree->row_of("m")->text(0), "Shed");
  EXPECT_EQ(tree->row_of("S"), script_row) << "the tree was listed anew";
  team->_role.clear();
}

// The properties page and the selected block's outline follow a drag while
// it runs, without the work becoming unsaved, and then its release, its
// undo and a partner's move.
TEST_F(EditListeners, ThePageAndTheOutlineFollowADragAsItRunsAndWhatComesAfter) {
  auto* panel = qobject_cast<PropertiesPanel*>(studio->properties_panel.object());
  auto* sel = qobject_cast<Selection*>(hub()->get_selection());
  ASSERT_TRUE(panel && sel);
  hub()->select_block("a", false);
  zvtest::pump_frames(2);
  if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
  // True only when page and outline agree on x. The page shows display units, so the metres are
  // converted for it, while the outline is compared in metres. Without exactly one outline it
  // returns false before touching outlines[0].
  const auto shows = [&](double x) {
    if (sel->get_outline_count() != 1) return false;
    return std::abs(panel->pos_spin[0]->value() - Units::from_meters(x)) < 1e-3 &&
           std::abs(sel->outlines[0].frame.xf.origin.x - float(x)) < 1e-3f;
  };
  ASSERT_TRUE(shows(0.0));
  studio->project_controller()->mark_clean();

  ASSERT_TRUE(hub()->edits().open_step(QStringLiteral("move")));
  for (double x : {1.0, 2.5}) {
    block("a")->set_position(engine::vec3(float(x), 0.5f, 0.0f));
    // tell_moving() informs the listeners without writing the move to the world, so page and
    // outline follow while unsaved stays false. keep_transforms() below is the write.
    hub()->edits().tell_moving({block("a")});
    zvtest::pump_frames(1);
    EXPECT_TRUE(shows(x)) << x;
  }
  EXPECT_FALSE(studio->unsaved.has_changes());
  // The write comes before close_step(), so that it belongs to the step opened before the drag.
  hub()->edits().keep_transforms({block("a")});
  hub()->edits().close_step();
  zvtest::pump_frames(2);
  EXPECT_TRUE(shows(2.5));
  EXPECT_TRUE(studio->unsaved.has_changes());

  // The undo goes to 0.0 and not to 1.0: the whole drag is one step, however many positions it
  // passed through.
  studio->undo_manager->undo_last();
  zvtest::pump_frames(2);
  EXPECT_TRUE(shows(0.0)) << "undo";
  partner_moves_a_to(6.0);
  zvtest::pump_frames(2);
  EXPECT_TRUE(shows(6.0)) << "partner";
}
