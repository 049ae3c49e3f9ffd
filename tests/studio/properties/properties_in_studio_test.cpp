/*
 * Drives a whole Studio, opened by the rig, and checks that an edit made in a Properties widget
 * reaches the model's record and that stepping through the history brings record and page back
 * together. Both tests take the same path: select through the hub, act on the panel's widget, read
 * the record from GameMain, step the history, pump frames, then read record and page again. The
 * undo history is static, so each edit is preceded by a clear, which leaves that edit as the step
 * to be undone.
 */
#include "editor_model/game_main.h"
#include "editor_model/undo_history.h"
#include "studio/editor_ui_builder.h"
#include "shell/snap_check.h"
#include "studio/layout.h"
#include "studio/panels/properties_panel.h"
#include "studio/panels/scene_explorer.h"
#include "studio/root_rig.h"
#include "world/block_record.h"
#include "world/component_kinds.h"
#include "world/materials.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QScrollArea>

namespace {

using PropertiesInStudio = RootRig;

// The panel the Studio makes sits in its Properties area, follows the hub's
// selection, and an edit there is one undo step that Ctrl+Z takes back
// without leaving the page showing the undone value.
TEST_F(PropertiesInStudio, PanelEditsTheSelectedBlockAndUndoTakesItBack) {
  EditorUIBuilder* studio = open();
  ASSERT_TRUE(studio);
  auto* panel = dynamic_cast<PropertiesPanel*>(studio->properties_panel.get());
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(studio->layout && studio->layout->props_container);
  EXPECT_TRUE(studio->layout->props_container->isAncestorOf(panel->scroll));
  EXPECT_FALSE(panel->object_section->isVisible());

  Connector* hub = studio->connector_ref.data();
  GameMain* gm = studio->_get_game_main();
  ASSERT_TRUE(hub && gm && !gm->blocks.isEmpty());
  engine::MeshNode* block = gm->blocks.first();
  // The id is kept because the block is looked up by it again after the edit and after the undo,
  // instead of trusting that the node taken here is still the one in use.
  const QString id = gm->block_record(block)->id;
  hub->select_block(id, false);
  // The page is refreshed by a direct call, as no frame is pumped between the selection and the
  // checks below.
  studio->_refresh_properties_for_selection();
  EXPECT_TRUE(panel->object_section->isVisible());
  EXPECT_EQ(panel->name_edit->text(), gm->block_record(block)->name);

  UndoHistory::clear();
  const QString before = gm->block_record(block)->material_name();
  // Picks an index that differs from the present material, so the edit is a real change: index 3
  // becomes 4, and anything else, even a name not in the list (-1), becomes 3.
  const int pick = Materials::LIST.indexOf(before) == 3 ? 4 : 3;
  // Emitting activated stands for a choice made by the user. The signal does not itself move the
  // box's current index.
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

// A component's page is no block page: after Ctrl+Z and Ctrl+Y the component
// stays picked and its page shows the record as the step left it.
TEST_F(PropertiesInStudio, UndoAndRedoRefillTheShownComponentsPage) {
  EditorUIBuilder* studio = open();
  ASSERT_TRUE(studio);
  auto* panel = dynamic_cast<PropertiesPanel*>(studio->properties_panel.get());
  Connector* hub = studio->connector_ref.data();
  GameMain* gm = studio->_get_game_main();
  ASSERT_TRUE(panel && hub && gm && !gm->blocks.isEmpty());
  const QString block_id = gm->block_record(gm->blocks.first())->id;
  auto* explorer = qobject_cast<SceneExplorer*>(studio->my_explorer.object());
  ASSERT_NE(explorer, nullptr);
  // True only when exactly one row is selected and it is the given object. The ending is compared
  // so that a row id may carry a prefix before the object's own id.
  auto explorer_picks = [&](const QString& id) {
    const QStringList rows = explorer->get_raw_selected_ids();
    return rows.size() == 1 && rows.first().endsWith(id);
  };

  struct Case {
    const char* type;
    const char* key;
    QVariant value;  // a double for a number field, a bool for a flag
  };
  const Case cases[] = {
      {"PhysicsMove", "Force", 75.0},      {"PhysicsMove", "Enabled", false}, {"Light", "Brightness", 5.0},
      {"ClickDetector", "MaxDistance", 120.0}, {"Sound", "Looped", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1.%2").arg(c.type, c.key).toStdString());
    const ComponentKind* kind = component_kinds::find(QString::fromLatin1(c.type));
    ASSERT_NE(kind, nullptr);
    // The previous round left its component selected, so the block is selected again before the
    // next one is added.
    hub->select_block(block_id, false);
    studio->_on_add_element_selected(kind->menu_id);
    zvtest::pump_frames(2);
    ComponentPage* page = panel->component_page(kind->type);
    ASSERT_TRUE(page && !page->current_id.isEmpty());
    // The page that opens for the added component is the source of its id, hence the check above
    // that current_id is not empty.
    const QString id = page->current_id;
    ComponentEditor* ed = page->editor(QString::fromLatin1(c.key));
    ASSERT_NE(ed, nullptr);
    const bool flag = c.value.typeId() == QMetaType::Bool;
    auto shown = [&]() -> QVariant { return flag ? QVariant(ed->check->checked()) : QVariant(ed->spin()->value()); };
    const QVariant before = gm->get_entity(id).value(QString::fromLatin1(c.key));
    // The default must differ from the case's value: toggle only flips what is there, and setValue
    // with an equal number signals nothing. Text is compared so that an integer 5 and a double 5.0
    // count as the same.
    ASSERT_NE(shown().toString(), c.value.toString());

    UndoHistory::clear();
    if (flag) ed->check->toggle();
    else ed->spin()->setValue(c.value.toDouble());
    ASSERT_EQ(gm->get_entity(id).value(QString::fromLatin1(c.key)), c.value);

    studio->undo_last();
    zvtest::pump_frames(4);
    EXPECT_EQ(gm->get_entity(id).value(QString::fromLatin1(c.key)), before);
    EXPECT_EQ(page->current_id, id);
    EXPECT_TRUE(page->section->isVisible());
    EXPECT_EQ(shown().toString(), before.toString());
    EXPECT_TRUE(explorer_picks(id));

    studio->redo_last();
    zvtest::pump_frames(4);
    EXPECT_EQ(gm->get_entity(id).value(QString::fromLatin1(c.key)), c.value);
    EXPECT_EQ(page->current_id, id);
    EXPECT_TRUE(page->section->isVisible());
    EXPECT_EQ(shown().toString(), c.value.toString());
    EXPECT_TRUE(explorer_picks(id));
  }
}

}  // namespace
