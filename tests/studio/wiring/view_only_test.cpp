// A co-editing guest who may only look: every command that would change the
// world refuses, says so once, and leaves the world model as it was.

#include "editor_model/game_main.h"
#include "editor_model/undo_history.h"
#include "studio/asset_box_mount.h"
#include "studio/curve_maker_mount.h"
#include "studio/panels/asset_box.h"
#include "studio/panels/properties_panel.h"
#include "studio/panels/scene_explorer.h"
#include "studio/script_editor.h"
#include "studio/root_rig.h"
#include "world/component_kinds.h"
#include "studio/viewport/curve_maker.h"

#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <gtest/gtest.h>
#include <functional>

namespace {

// A snapshot of the world model. The revisions reveal edits that leave the counts alone, such as a
// rename; the defaulted comparison covers all six fields.
struct Revisions {
  qint64 blocks, entities, scripts;
  int block_count, entity_count, script_count;
  bool operator==(const Revisions&) const = default;
};

// The casts are there because a braced list rejects narrowing a wider size to int.
Revisions revisions(GameMain* gm) {
  return {gm->blocks_revision(),         gm->entities_revision(),        gm->scripts_revision(),
          gm->block_count(),             int(gm->get_entities().size()), int(gm->get_scripts().size())};
}

}  // namespace

// Opens a root that may still edit; the test takes the right away itself, once it has prepared
// what the commands need.
class ViewOnly : public RootRig {
protected:
  void SetUp() override {
    UndoHistory::clear();
    RootRig::SetUp();
    studio = open();
    ASSERT_NE(studio, nullptr);
    hub = studio->connector_ref.data();
    gm = studio->_get_game_main();
    ASSERT_TRUE(hub && gm);
    for (const auto& b : hub->get_blocks()) ids << b->get_meta(QStringLiteral("id")).toString();
    ASSERT_GE(ids.size(), 2);
  }
  void TearDown() override {
    RootRig::TearDown();
    UndoHistory::clear();
  }

  EditorUIBuilder* studio = nullptr;
  Connector* hub = nullptr;
  GameMain* gm = nullptr;
  QStringList ids;
};

TEST_F(ViewOnly, EveryEditingCommandRefusesAndSaysItOnce) {
  // Made while the guest could still edit: a clipboard, an undo step, a script.
  studio->_on_block_copy(ids[0]);
  studio->_add_block("Cube");
  const QString script = gm->add_script("Spin", ids[0], "print(1)").value("Id").toString();
  auto* editor = qobject_cast<ZolLuaScriptEditor*>(studio->script_editor.object());
  ASSERT_NE(editor, nullptr);
  editor->open_script(script);
  auto* curve = dynamic_cast<CurveMaker*>(curve_maker_mount::ensure(studio));
  ASSERT_NE(curve, nullptr);
  AssetBox* box = mount_asset_box(*studio);
  ASSERT_NE(box, nullptr);
  auto* panel = dynamic_cast<PropertiesPanel*>(studio->properties_panel.get());
  ASSERT_NE(panel, nullptr);
  zvtest::pump_frames(1);

  // Switched on only after the preparation, so that paste, undo and the script commands have
  // something to act on and their refusal means something.
  studio->set_team_view_only(true);
  QStringList said;
  qint64 now = 0;
  studio->view_only.say = [&](const QString& text) { said << text; };
  // The guard reads this hand-moved clock instead of real time, so the test decides when its quiet
  // period has passed.
  studio->view_only.now_msec = [&] { return now; };
  hub->select_block(ids[0], false);

  const struct {
    const char* what;
    std::function<void()> press;
  } commands[] = {
      {"ribbon Add", [&] { studio->_on_add_cube_pressed(); }},
      {"ribbon Add shape", [&] { studio->_on_add_shape_selected(1); }},
      {"Add Element > Light", [&] { studio->_on_add_element_selected(component_kinds::find("Light")->menu_id); }},
      {"Add Element > Model", [&] { studio->_on_add_element_selected(EditorUIBuilder::AE_MODEL); }},
      {"paste", [&] { studio->_on_block_paste(); }},
      {"duplicate", [&] { studio->_on_block_duplicate(ids[0], false); }},
      {"delete", [&] { studio->_on_block_remove(ids[0]); }},
      {"group", [&] {
         // Selects two blocks first, so the refusal cannot come from having too little to group.
         hub->set_multi_selection({ids[0], ids[1]});
         studio->_on_group_pressed();
       }},
      {"Union", [&] {
         hub->set_multi_selection({ids[0], ids[1]});
         if (auto* tree = qobject_cast<SceneExplorer*>(studio->my_explorer.object())) tree->select_ids({ids[0], ids[1]});
         studio->_sculpt_union();
       }},
      {"Negate", [&] { studio->_sculpt_negate(); }},
      {"undo", [&] { studio->undo_last(); }},
      {"explorer add", [&] { studio->_on_block_add_from_explorer("Cube", ids[0]); }},
      {"explorer rename", [&] { studio->_on_block_rename_inline(ids[0], "Renamed"); }},
      {"explorer drop", [&] { studio->_on_reparent({ids[1]}, ids[0]); }},
      {"explorer new script", [&] { studio->_on_script_new(ids[0]); }},
      {"explorer delete script", [&] { studio->_on_script_delete(script); }},
      {"properties panel", [&] {
         hub->select_block(ids[0], false);
         panel->_on_transparency_changed(0.5);
       }},
      {"properties panel hour", [&] {
         panel->show_lighting_props(hub->get_time_of_day());
         // Picks an hour from the other half of the day, because a spin box signals only a real
         // change: at 14 it sets 3, at 8 it sets 20.
         panel->time_of_day_spin->setValue(hub->get_time_of_day() < 12 ? 20.0 : 3.0);
       }},
      {"curve maker", [&] {
         hub->select_block(ids[0], false);
         curve->_build_one();
       }},
      {"asset box", [&] {
         hub->select_block(ids[0], false);
         box->use_asset(AssetRecord{1, "/s/rain.ogg", "Rain", "astid:1"}, "sound");
       }},
      {"script editing", [&] { editor->code()->insertPlainText("-- more"); }},
  };
  const Revisions before = revisions(gm);
  const QString name = gm->get_object_name(ids[0]);
  const double hour = hub->get_time_of_day();
  const int steps = UndoHistory::step_count();
  for (const auto& c : commands) {
    SCOPED_TRACE(c.what);
    said.clear();
    // Moves past the quiet period, so each command has to give its own message and cannot hide
    // behind the one before.
    now += ViewOnlyGuard::QUIET_MS;
    c.press();
    // Long enough for a bake or a deferred step to land, were it let through.
    zvtest::pump_until([&] { return !(revisions(gm) == before); }, 20);
    EXPECT_EQ(said, QStringList{ViewOnlyGuard::MESSAGE});
    EXPECT_TRUE(revisions(gm) == before);
  }
  EXPECT_EQ(UndoHistory::step_count(), steps);
  // The lighting page stays up and shows the hour the world still has.
  EXPECT_EQ(hub->get_time_of_day(), hour);
  EXPECT_TRUE(panel->lighting_section->isVisible());
  // The spin box was set to another hour above, so this shows it was put back to the world's
  // value.
  EXPECT_EQ(panel->time_of_day_spin->value(), hour);
  EXPECT_EQ(gm->get_script_by_id(script)->value("Source").toString(), "print(1)");
  // The typed text must be gone from the editor too, not just kept out of the stored script.
  EXPECT_EQ(editor->code()->toPlainText(), "print(1)");
  EXPECT_EQ(gm->get_object_name(ids[0]), name);

  // One press that reaches several guarded steps says it once; so does a run of keys.
  said.clear();
  now += ViewOnlyGuard::QUIET_MS;
  // The clock stands still from here on, so this command and the five insertions fall into one
  // quiet period and share a single message.
  studio->_on_add_element_selected(EditorUIBuilder::AE_BASE);
  for (int i = 0; i < 5; ++i) editor->code()->insertPlainText("x");
  EXPECT_EQ(said.size(), 1);

  // Edit rights back: the same press adds.
  studio->set_team_view_only(false);
  // Counted after the rights return; one more block proves that the refusals came from the
  // view-only state and not from a command that does nothing.
  const int blocks = gm->block_count();
  studio->_on_add_cube_pressed();
  EXPECT_EQ(gm->block_count(), blocks + 1);
}
