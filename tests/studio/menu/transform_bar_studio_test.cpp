/*
 * Checks the transform controls of the ribbon: the start-up state, the tool buttons, typing into
 * the snap fields, a unit change and the switches. The tests act on the widgets and then read the
 * studio's flags and the hub's selection, which have to agree with them. The display unit is a
 * global, so the test that changes it also puts it back.
 */
#include "shell/snap_check.h"
#include "shell/units.h"
#include "studio/editor_ui_builder.h"
#include "studio/root_rig.h"
#include "studio/viewport/connector.h"
#include "studio/viewport/editor_transform_bar.h"
#include "support/console_capture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

template <class T> T* control(EditorUIBuilder* studio, const char* key) {
  return qobject_cast<T*>(studio->get_meta(QString::fromLatin1(key)).value<QObject*>());
}

// Imitates a held key: with times = 3 it sends one plain press, two auto-repeat presses and a
// single release. sendEvent delivers before it returns, so the field's text can be checked right
// after the call.
void key_into(QWidget* field, int key, const QString& text, int times = 1) {
  for (int i = 0; i < times; ++i) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text, /*autorep=*/i > 0);
    QApplication::sendEvent(field, &press);
  }
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(field, &release);
}

}  // namespace

// The ribbon and its bar over the root's hub, without the 3D view.
class StudioTransformBar : public RootRig {
protected:
  StudioTransformBar() { with_menus = true; }
};

TEST_F(StudioTransformBar, StartUpHandsTheRibbonsStepsToTheHub) {
  // Must exist before open(), because the two snap lines are printed while the studio starts.
  zvtest::ConsoleCapture console;
  EditorUIBuilder* studio = open();
  ASSERT_TRUE(studio);
  ASSERT_TRUE(studio->transform_bar);
  EXPECT_TRUE(console.has("📏 Grid snap: true, step: 0.5 m"));
  EXPECT_TRUE(console.has("📐 Rotate snap: true, step: 15°"));
  ASSERT_TRUE(studio->connector_ref);
  EXPECT_TRUE(studio->connector_ref->edits().selection().whole_model);
  EXPECT_EQ(control<QLabel>(studio, "snap_unit_label")->text(), "cm");
  // The step of 0.5 m is shown in centimetres: 0.5 × 100 = 50.
  EXPECT_EQ(studio->_get_snap_text(), "50");
}

TEST_F(StudioTransformBar, RibbonButtonsAndFieldsGoThroughTheBar) {
  EditorUIBuilder* studio = open();
  ASSERT_TRUE(studio);
  auto* select = control<QAbstractButton>(studio, "select_btn");
  auto* move = control<QAbstractButton>(studio, "move_btn");
  {
    zvtest::ConsoleCapture console;
    move->click();
    EXPECT_TRUE(console.has("🔄 Move tool toggled: true"));
    EXPECT_TRUE(console.has("🔄 Activating only tool: move"));
    EXPECT_TRUE(move->isChecked());
    EXPECT_FALSE(select->isChecked());
  }
  // A second click on the active tool switches it off, and no other tool takes its place.
  move->click();
  for (const char* key : {"select_btn", "move_btn", "resize_btn", "rotate_btn"}) {
    EXPECT_FALSE(control<QAbstractButton>(studio, key)->isChecked()) << key;
  }

  // A held letter types nothing; digits and editing keys go through.
  auto* grid = control<QLineEdit>(studio, "snap_value");
  grid->setFocus();
  key_into(grid, Qt::Key_A, "a", 60);
  EXPECT_EQ(grid->text(), "50");
  // Backspace takes "50" to "5", and the next key makes it "55".
  key_into(grid, Qt::Key_Backspace, QString());
  key_into(grid, Qt::Key_5, "5");
  EXPECT_EQ(grid->text(), "55");
  key_into(studio->rot_snap_value, Qt::Key_Minus, "-", 10);
  EXPECT_EQ(studio->rot_snap_value->text(), "15");

  // The settings window's unit change rewrites the field in the new unit.
  Units::current = Units::Unit::METERS;
  studio->_refresh_snap_field_for_units();
  // The unit is needed only during the refresh and is set back before the checks, which read what
  // the refresh wrote: 55 cm became 0.55 m.
  Units::current = Units::Unit::CENTIMETERS;
  EXPECT_EQ(grid->text(), "0.55");
  EXPECT_EQ(control<QLabel>(studio, "snap_unit_label")->text(), "m");

  // Each switch turns its own state in the root, and the hub follows.
  control<SnapCheck>(studio, "snap_check")->toggle();
  EXPECT_FALSE(studio->grid_snap_enabled);
  // The other flags are checked after a toggle too, which would show a switch wired to its
  // neighbour's state.
  EXPECT_TRUE(studio->rot_snap_enabled);
  EXPECT_TRUE(studio->select_whole_model);
  control<SnapCheck>(studio, "wm_check")->toggle();
  EXPECT_FALSE(studio->select_whole_model);
  EXPECT_FALSE(studio->connector_ref->edits().selection().whole_model);
  EXPECT_TRUE(studio->rot_snap_enabled);
}
