/*
 * Checks style sheets that are kept as functions, so that they can be built again after a theme
 * change. Setting one runs the function at once and keeps it; restyle runs the kept functions of a
 * root and the widgets beneath it. Changing the palette touches no widget by itself, so restyle
 * has to come after apply_theme.
 */
#include "shell/themed_sheet.h"

#include "shell/stylesheet.h"

#include <QMenu>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class ThemedSheetTest : public ::testing::Test {
protected:
  void TearDown() override { Stylesheet::apply_theme("dark"); }
};

// Reads the palette at every call, so it serves both as the kept function and as the expected text
// for the theme in force.
QString panel_sheet() { return QStringLiteral("QWidget { background: %1; }").arg(Stylesheet::css(Stylesheet::PANEL_BG)); }

}  // namespace

TEST_F(ThemedSheetTest, ARestyleBuildsEverySheetUnderTheRootFromTheNewPalette) {
  Stylesheet::apply_theme("dark");
  QWidget root;
  auto* button = new QPushButton(&root);
  auto* popup = new QMenu(button);  // a popup is a window of its own, parented to its button
  auto* plain = new QWidget(&root);
  QWidget outside;
  for (QWidget* w : {static_cast<QWidget*>(&root), static_cast<QWidget*>(button), static_cast<QWidget*>(popup),
                     &outside})
    themed_sheet::set(w, panel_sheet);
  plain->setStyleSheet(QStringLiteral("color: red;"));
  const QString dark = panel_sheet();
  EXPECT_EQ(popup->styleSheet(), dark);

  Stylesheet::apply_theme("mint");
  EXPECT_EQ(button->styleSheet(), dark) << "a sheet is built when asked, not at each palette change";
  themed_sheet::restyle(&root);
  for (QWidget* w : {static_cast<QWidget*>(&root), static_cast<QWidget*>(button), static_cast<QWidget*>(popup)})
    EXPECT_EQ(w->styleSheet(), panel_sheet());
  // Guards the loop above: if both themes gave the same text, it would pass without any rebuild.
  EXPECT_NE(panel_sheet(), dark);
  EXPECT_EQ(plain->styleSheet(), QStringLiteral("color: red;")) << "a sheet set by hand is left as it is";
  EXPECT_EQ(outside.styleSheet(), dark) << "only the widgets under the root";

  // Setting again replaces the kept sheet; a deleted widget's sheet goes with it.
  themed_sheet::set(button, [] { return QStringLiteral("color: %1;").arg(Stylesheet::css(Stylesheet::BUTTON_TEXT)); });
  // This widget had a kept sheet and sat under the root, so the restyle below must not reach for
  // it any more.
  delete popup;
  Stylesheet::apply_theme("ice");
  themed_sheet::restyle(&root);
  EXPECT_EQ(button->styleSheet(), QStringLiteral("color: %1;").arg(Stylesheet::css(Stylesheet::BUTTON_TEXT)));
}

TEST_F(ThemedSheetTest, ACopiedSheetFollowsTheThemeLikeItsModel) {
  Stylesheet::apply_theme("dark");
  QWidget root;
  auto* model = new QWidget(&root);
  auto* copy = new QWidget(&root);
  auto* copy_of_plain = new QWidget(&root);
  themed_sheet::set(model, panel_sheet);
  themed_sheet::set_like(copy, model);
  QWidget plain;
  plain.setStyleSheet(QStringLiteral("color: blue;"));
  // The model here has only plain text and no kept function, so the copy takes that text and stays
  // blue through the restyle.
  themed_sheet::set_like(copy_of_plain, &plain);
  EXPECT_EQ(copy->styleSheet(), model->styleSheet());
  EXPECT_EQ(copy_of_plain->styleSheet(), QStringLiteral("color: blue;"));
  Stylesheet::apply_theme("chocolate");
  themed_sheet::restyle(&root);
  EXPECT_EQ(copy->styleSheet(), panel_sheet());
  EXPECT_EQ(copy_of_plain->styleSheet(), QStringLiteral("color: blue;"));
}
