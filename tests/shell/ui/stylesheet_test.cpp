/*
 * Checks the static theme palette, the style boxes built from it and the style sheet text a box
 * renders to. apply_theme rewrites colours that are shared by the whole process, and the factories
 * read them at the call, so a theme has to be applied before a box is built. Some tests apply no
 * theme and expect dark values, which is why the fixture puts dark back after each test.
 */
#include "shell/stylesheet.h"

#include <gtest/gtest.h>

namespace {

using C = engine::Color;

class StylesheetTest : public ::testing::Test {
protected:
  // Runs after a failed test as well, so a theme left behind by one test can't fail the next.
  void TearDown() override { Stylesheet::apply_theme("dark"); }
};

// A failure is reported at the line inside this helper, so the label has to tell which theme or
// field was being compared.
void expect_color(const C& got, const C& want, const char* what) {
  EXPECT_TRUE(got.is_equal_approx(want)) << what << ": " << got.r << "," << got.g << "," << got.b << "," << got.a;
}

TEST_F(StylesheetTest, ThemesFillThePaletteAndAliases) {
  struct Case {
    const char* key;
    // One expected colour serves several palette entries: text is compared with six of them, and
    // panel_bg, hover_text and tree_selected with two each.
    C panel_bg, text, hover_text, popup_strong, tree_selected;
  };
  const std::vector<Case> cases = {
      {"dark", C(0.08f, 0.08f, 0.08f), C(0.85f, 0.85f, 0.85f), C(1, 1, 1), C(0.32f, 0.32f, 0.34f), C(0.2f, 0.2f, 0.25f)},
      {"mint", C(0.06f, 0.1f, 0.09f), C(0.84f, 0.93f, 0.88f), C(0.95f, 1.0f, 0.97f), C(0.28f, 0.5f, 0.4f),
       C(0.14f, 0.32f, 0.25f)},
      {"ice", C(0.06f, 0.09f, 0.12f), C(0.84f, 0.9f, 0.96f), C(0.96f, 0.98f, 1.0f), C(0.32f, 0.52f, 0.72f),
       C(0.16f, 0.3f, 0.46f)},
      {"forest", C(0.07f, 0.09f, 0.06f), C(0.88f, 0.92f, 0.84f), C(0.98f, 1.0f, 0.95f), C(0.38f, 0.54f, 0.28f),
       C(0.2f, 0.34f, 0.16f)},
      {"chocolate", C(0.11f, 0.08f, 0.06f), C(0.93f, 0.88f, 0.83f), C(1.0f, 0.97f, 0.94f), C(0.55f, 0.38f, 0.26f),
       C(0.36f, 0.24f, 0.17f)},
  };
  // The themes follow one another with no reset between them. An entry that a theme forgot to set
  // would keep the colour of the theme before it and fail here, since these colours differ from
  // row to row.
  for (const Case& c : cases) {
    Stylesheet::apply_theme(c.key);
    EXPECT_EQ(Stylesheet::current_theme, c.key);
    expect_color(Stylesheet::PANEL_BG, c.panel_bg, c.key);
    expect_color(Stylesheet::TREE_BG, c.panel_bg, c.key);
    for (const C* t : {&Stylesheet::BUTTON_TEXT, &Stylesheet::POPUP_TEXT, &Stylesheet::TREE_TEXT,
                       &Stylesheet::LABEL_COLOR, &Stylesheet::POPUP_TEXT_COLOR, &Stylesheet::TREE_TEXT_COLOR}) {
      expect_color(*t, c.text, c.key);
    }
    expect_color(Stylesheet::BUTTON_TEXT_HOVER, c.hover_text, c.key);
    expect_color(Stylesheet::POPUP_TEXT_HOVER, c.hover_text, c.key);
    expect_color(Stylesheet::POPUP_BORDER_STRONG, c.popup_strong, c.key);
    expect_color(Stylesheet::TREE_SELECTED, c.tree_selected, c.key);
    expect_color(Stylesheet::TREE_SELECTED_COLOR, c.tree_selected, c.key);
    // The last three aliases are compared with their main entry and not with a literal, so these
    // lines prove that each pair agrees, not which colour it has.
    expect_color(Stylesheet::PANEL_BG_COLOR, Stylesheet::PANEL_BG, c.key);
    expect_color(Stylesheet::POPUP_HOVER_COLOR, Stylesheet::POPUP_ITEM_HOVER, c.key);
    expect_color(Stylesheet::POPUP_BORDER_COLOR, Stylesheet::POPUP_BORDER, c.key);
  }
}

TEST_F(StylesheetTest, UnknownNamesFallBackToDark) {
  // "Ice" and "ICE" differ from a real key only in case, so the lookup has to be case sensitive.
  for (const char* name : {"light", "", "Ice", "ICE", "nope"}) {
    // Ice goes first in every round. Otherwise the dark left by the round before would satisfy the
    // checks even if the second call did nothing.
    Stylesheet::apply_theme("ice");
    Stylesheet::apply_theme(name);
    EXPECT_EQ(Stylesheet::current_theme, "dark") << name;
    expect_color(Stylesheet::PANEL_BG, C(0.08f, 0.08f, 0.08f), name);
    expect_color(Stylesheet::LABEL_COLOR, C(0.85f, 0.85f, 0.85f), name);
  }
  EXPECT_EQ(Stylesheet::get_theme_names(), QStringList({"dark", "mint", "ice", "forest", "chocolate"}));
}

TEST_F(StylesheetTest, FactoriesTakeThePaletteAtTheCall) {
  const StyleBox before = Stylesheet::button_normal();
  Stylesheet::apply_theme("ice");
  const StyleBox after = Stylesheet::button_normal();
  // The box made earlier still holds the dark grey 0.12 although ice is now in force: a box keeps
  // its own colours and doesn't follow the palette.
  expect_color(before.bg, C(0.12f, 0.12f, 0.12f), "before");
  expect_color(after.bg, C(0.1f, 0.14f, 0.2f), "after");
  EXPECT_EQ(after.border_left, 1);
  EXPECT_DOUBLE_EQ(after.margin_left, 8);
  EXPECT_DOUBLE_EQ(after.margin_top, 4);

  // Each call hands out a box of its own, so the red background and the border of 9 must not show
  // up in the next one.
  StyleBox changed = Stylesheet::panel_style();
  changed.bg = C(1, 0, 0);
  changed.set_border_width_all(9);
  const StyleBox next = Stylesheet::panel_style();
  expect_color(next.bg, Stylesheet::PANEL_BG, "next");
  EXPECT_EQ(next.border_top, 1);
}

TEST_F(StylesheetTest, MenuButtonStates) {
  const StyleBox rest = Stylesheet::menu_button_style();
  EXPECT_FLOAT_EQ(rest.bg.a, 0.0f);
  EXPECT_FALSE(rest.has_border());
  // The flags are hover, then pressed. With both set, the background follows pressed and the
  // border follows hover; with pressed alone, the border is the ordinary one.
  const StyleBox both = Stylesheet::menu_button_style(true, true);
  expect_color(both.bg, Stylesheet::BUTTON_BG_PRESSED, "pressed bg");
  expect_color(both.border_color, Stylesheet::BUTTON_BORDER_HOVER, "hover border");
  const StyleBox pressed = Stylesheet::menu_button_style(false, true);
  expect_color(pressed.border_color, Stylesheet::BUTTON_BORDER, "pressed border");
  EXPECT_DOUBLE_EQ(pressed.margin_left, 6);
  EXPECT_DOUBLE_EQ(pressed.margin_bottom, 2);
}

TEST_F(StylesheetTest, ShadowsCornersAndFixedColours) {
  const StyleBox menu = Stylesheet::popup_menu_style();
  EXPECT_EQ(menu.shadow_size, 6);
  EXPECT_EQ(menu.shadow_offset, QPointF(2, 3));
  EXPECT_FLOAT_EQ(menu.shadow_color.a, 0.5f);
  // A negative margin means that none was set, which is not the same as 0. Unset margins produce
  // no padding in the rendered text.
  EXPECT_LT(menu.margin_left, 0) << "unset";
  const StyleBox win = Stylesheet::popup_window_style();
  EXPECT_EQ(win.border_top, 2);
  EXPECT_EQ(win.shadow_size, 10);
  const StyleBox dialog = Stylesheet::dialog_window_style();
  expect_color(dialog.border_color, C(0.42f, 0.18f, 0.18f), "dialog border");
  expect_color(dialog.bg, C(0.09f, 0.09f, 0.1f), "dialog bg");
  expect_color(Stylesheet::checkbox_checked().bg, C(0.2f, 0.32f, 0.45f), "checked");
  EXPECT_FALSE(Stylesheet::tree_style().has_border());
  EXPECT_EQ(Stylesheet::popup_separator().thickness, 1);
  for (const StyleBox& s : {menu, win, dialog, Stylesheet::line_edit_focus(), Stylesheet::tree_item_selected()}) {
    // One sum covers the four corners: it is 0 when all are square, provided that no radius is
    // negative.
    EXPECT_EQ(s.corner_top_left + s.corner_top_right + s.corner_bottom_left + s.corner_bottom_right, 0);
  }
}

TEST_F(StylesheetTest, StyleBoxRendersToAStyleSheetRule) {
  StyleBox s = Stylesheet::line_edit_normal();
  const QString rule = s.rule("QLineEdit");
  // Colour parts are written as integers from 0 to 255, alpha included, so an opaque colour ends
  // in 255 and not in 1.
  EXPECT_TRUE(rule.startsWith("QLineEdit { background-color: rgba(18, 18, 18, 255);")) << rule.toStdString();
  EXPECT_TRUE(rule.contains("border-width: 1px 1px 1px 1px;"));
  EXPECT_TRUE(rule.contains("padding-left: 4px;"));
  EXPECT_TRUE(rule.contains("padding-top: 2px;"));
  // Passing false leaves the padding out even though this box has margins of 4 and 2.
  EXPECT_FALSE(s.rule("X", false).contains("padding"));
  EXPECT_TRUE(Stylesheet::popup_item_hover().declarations().contains("border: none;"));
  EXPECT_FALSE(Stylesheet::popup_item_hover().declarations().contains("padding")) << "unset margins";
}

}  // namespace
