/*
 * Drives the ribbon and menus of an opened studio and checks what arrives in the world model and
 * the windows. One test adds blocks by button, menu item, direct slot call and explorer call,
 * counts undo steps on the way and ends with an undo. The other triggers two account menu items,
 * then compares the collected project document with the live world. Widgets are found through meta
 * entries on the studio object, so the string keys must match those the studio sets.
 */
#include "editor_model/game_main.h"
#include "editor_model/undo_history.h"
#include "studio/editor_menu.h"
#include "studio/editor_ui_builder.h"
#include "studio/online/studio_ui.h"
#include "studio/root_rig.h"
#include "support/console_capture.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Gives null when the entry holds no QObject or an object that is not a T.
template <class T> T* meta_widget(EditorUIBuilder* studio, const char* key) {
  return qobject_cast<T*>(studio->get_meta(QString::fromLatin1(key)).value<QObject*>());
}

// Searches the popup's own actions, not those of submenus; the first match wins and null means no
// such id.
QAction* action_with_id(QMenu* popup, int id) {
  for (QAction* a : popup->actions()) {
    if (EditorMenu::item_id(a) == id) return a;
  }
  return nullptr;
}

// The menu bar and ribbon over the root's hub and world model, without the 3D view.
class RibbonOverRoot : public RootRig {
protected:
  RibbonOverRoot() { with_menus = true; }
};

}  // namespace

TEST_F(RibbonOverRoot, AddingBlocksOpensOneUndoStepPerBlock) {
  zvtest::ConsoleCapture console;
  EditorUIBuilder* studio = open();
  ASSERT_TRUE(studio);
  GameMain* gm = studio->_get_game_main();
  ASSERT_NE(gm, nullptr);
  // Clears steps left from opening or from earlier tests; the block count is taken as a baseline
  // instead, since the world need not start empty.
  UndoHistory::clear();
  const int before = gm->blocks.size();

  meta_widget<QAbstractButton>(studio, "add_cube_btn")->click();
  EXPECT_TRUE(console.has("🧊 Add block pressed: Cube parent="));
  ASSERT_EQ(gm->blocks.size(), before + 1);
  EXPECT_EQ(gm->block_record(gm->blocks.last())->type, "Cube");
  EXPECT_EQ(UndoHistory::step_count(), 1);

  // The Insert drop-down: ids 0..7 only.
  QMenu* shapes = meta_widget<QToolButton>(studio, "add_menu_btn")->menu();
  action_with_id(shapes, 7)->trigger();
  ASSERT_EQ(gm->blocks.size(), before + 2);
  EXPECT_EQ(gm->block_record(gm->blocks.last())->type, "Sculpture");
  // 8 and -1 lie just outside the range. The slot is called directly because no menu item carries
  // them, and both counts must stay where the cube and the sculpture left them.
  studio->_on_add_shape_selected(8);
  studio->_on_add_shape_selected(-1);
  EXPECT_EQ(gm->blocks.size(), before + 2);
  EXPECT_EQ(UndoHistory::step_count(), 2);

  // A block stands on what lies under it: above the floor, on the half-metre grid.
  const BlockRecord* cube = gm->block_record(gm->blocks[before]);
  EXPECT_GT(cube->y, 0.0);
  // Doubling turns half metres into whole numbers: 1.5 gives 3.0 with remainder 0, while 1.25
  // gives 2.5 and fails.
  EXPECT_DOUBLE_EQ(std::fmod(cube->x * 2.0, 1.0), 0.0);

  // From the explorer, under a parent.
  const QString parent = gm->add_entity("Model").value("id").toString();
  studio->_on_block_add_from_explorer("Wedge", parent);
  EXPECT_TRUE(console.has("🧊 Add block pressed: Wedge parent=" + parent));
  EXPECT_EQ(gm->block_record(gm->blocks.last())->parent_id.toString(), parent);

  // Undo takes the last one away again.
  const int now = gm->blocks.size();
  studio->undo_last();
  zvtest::pump_frames(1);
  // The model is asked for again, so the check does not depend on gm still being the current one
  // after the undo.
  EXPECT_EQ(studio->_get_game_main()->blocks.size(), now - 1);
}

TEST_F(RibbonOverRoot, PublishingItemsOpenTheWindowAndTheLiveWorldIsPackedWhole) {
  EditorUIBuilder* studio = open();
  ASSERT_TRUE(studio && studio->_get_game_main());
  auto* ui = qobject_cast<StudioUI*>(studio->studio_ui.data());
  ASSERT_NE(ui, nullptr);
  auto* menu = static_cast<EditorMenu*>(studio->menu_manager.object());
  // Signed out: the window says why and starts the sign-in.
  action_with_id(menu->_account_studio_menu, 1)->trigger();
  // The pointer is tested first because the window may not exist until the item has been handled.
  ASSERT_TRUE(zvtest::pump_until([&] { return ui->window && ui->window->isVisible(); }, 10));
  EXPECT_EQ(ui->_games_status->text(), "Sign in before publishing.");
  EXPECT_EQ(ui->_code_label->text(), QString::fromUtf8("Code: …"));
  ui->_cancel_sign_in();
  action_with_id(menu->_account_studio_menu, 2)->trigger();
  ASSERT_TRUE(zvtest::pump_until([&] { return ui->_new_game_window && ui->_new_game_window->isVisible(); }, 10));

  const QVariantMap doc = studio->collect_project_data();
  EXPECT_EQ(doc.value("blocks").toList().size(), studio->_get_game_main()->get_all_blocks_data().size());
  // Two empty lists would also have equal sizes, so the world must hold at least one block.
  EXPECT_GT(doc.value("blocks").toList().size(), 0);
  const QVariantMap meta = doc.value("meta").toMap();
  EXPECT_EQ(meta.value("name").toString(), "My Game");
  EXPECT_EQ(meta.value("format").toInt(), 2);
  EXPECT_FALSE(meta.value("created").toString().isEmpty());
  EXPECT_FALSE(doc.value("sky").toMap().isEmpty());
  const double hour = doc.value("lighting").toMap().value("time").toDouble();
  EXPECT_GE(hour, 0.0);
  EXPECT_LE(hour, 24.0);
  EXPECT_TRUE(doc.contains("entities"));
  EXPECT_TRUE(doc.contains("scripts"));
}
