#include "editor_model/game_main.h"
#include "editor_model/undo_history.h"
#include "studio/editor_ui_builder.h"
#include "studio/layout.h"
#include "studio/panels/properties_panel.h"
#include "studio/studio_fixture.h"
#include "world/block_record.h"
#include "world/materials.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>

namespace {

using PropertiesInStudio = StudioTest;

// The panel the Studio makes sits in its Properties area, follows the hub's
// selection, and an edit there is one undo step that Ctrl+Z takes back
// without leaving the page showing the undone value.
TEST_F(PropertiesInStudio, PanelEditsTheSelectedBlockAndUndoTakesItBack) {
  EditorUIBuilder* studio = open();
  ASSERT_TRUE(studio && studio->is_built());
  auto* panel = dynamic_cast<PropertiesPanel*>(studio->properties_panel.get());
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(studio->layout && studio->layout->props_container);
  EXPECT_TRUE(studio->layout->props_container->isAncestorOf(panel->scroll));
  EXPECT_FALSE(panel->object_section->isVisible());

  Connector* hub = studio->connector_ref.data();
  GameMain* gm = studio->_get_game_main();
  ASSERT_TRUE(hub && gm && !gm->blocks.isEmpty());
  engine::MeshNode* block = gm->blocks.first();
  const QString id = gm->block_record(block)->id;
  hub->select_block(id, false);
  studio->_refresh_properties_for_selection();
  EXPECT_TRUE(panel->object_section->isVisible());
  EXPECT_EQ(panel->name_edit->text(), gm->block_record(block)->name);

  UndoHistory::clear();
  const QString before = gm->block_record(block)->material_name();
  const int pick = Materials::LIST.indexOf(before) == 3 ? 4 : 3;
  panel->material_option->activated(pick);
  EXPECT_EQ(gm->block_record(gm->get_block_by_id(id))->material_name(), Materials::LIST.at(pick));
  EXPECT_EQ(UndoHistory::step_count(), 1);

  studio->undo_last();
  zvtest::pump_frames(4);
  EXPECT_EQ(gm->block_record(gm->get_block_by_id(id))->material_name(), before);
  // The block stays selected, and its page shows the restored fields, not stale ones.
  EXPECT_EQ(hub->get_selected_id(), id);
  EXPECT_TRUE(panel->object_section->isVisible());
  EXPECT_EQ(panel->material_option->currentText(), before);
}

}  // namespace
