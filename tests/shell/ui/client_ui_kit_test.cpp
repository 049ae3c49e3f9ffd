/*
 * Checks the widgets and style boxes that ClientUiKit hands out by reading their Qt properties and
 * style fields back, without showing anything on screen. The factories return raw pointers to
 * widgets without a parent, so the tests put them in unique_ptr. The exception is an edit given to
 * a field row, which becomes the row's child and is deleted with it.
 */
#include "engine/ui/outline_effect.h"
#include "shell/client_ui_kit.h"
#include "shell/stylesheet.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The missing border is checked twice, because the widget gets its look from a style sheet while
// menu_panel_style() returns the values as a StyleBox.
TEST(ClientUiKit, PanelHasMarginsAndNoBorder) {
  std::unique_ptr<QFrame> panel(ClientUiKit::make_panel());
  EXPECT_EQ(panel->minimumWidth(), 420);
  // Zero means no lower limit, so the height is left to the contents.
  EXPECT_EQ(panel->minimumHeight(), 0);
  EXPECT_EQ(panel->contentsMargins(), QMargins(14, 14, 14, 14));
  ASSERT_NE(panel->layout(), nullptr);
  EXPECT_TRUE(panel->styleSheet().contains("border: none;"));
  const StyleBox style = ClientUiKit::menu_panel_style();
  EXPECT_FALSE(style.has_border());
  EXPECT_TRUE(style.bg.is_equal_approx(Stylesheet::POPUP_BG));
  EXPECT_EQ(style.shadow_size, 10);
  EXPECT_EQ(style.shadow_offset, QPointF(0, 3));
  EXPECT_FLOAT_EQ(style.shadow_color.a, 0.6f);
  std::unique_ptr<QFrame> narrow(ClientUiKit::make_panel(200));
  EXPECT_EQ(narrow->minimumWidth(), 200);

  // The first argument becomes the background's alpha and the second the margin, so 0.25 and 3
  // come back as bg.a and margin_right.
  const StyleBox hud = ClientUiKit::hud_panel_style(0.25, 3);
  EXPECT_FLOAT_EQ(hud.bg.a, 0.25f);
  EXPECT_DOUBLE_EQ(hud.margin_right, 3);
  EXPECT_FALSE(hud.has_border());
  EXPECT_EQ(hud.shadow_size, 6);
}

TEST(ClientUiKit, SecretEditsMaskTyping) {
  std::unique_ptr<QLineEdit> secret(ClientUiKit::make_edit("Password", true));
  std::unique_ptr<QLineEdit> plain(ClientUiKit::make_edit("Name"));
  // Sends the key straight to each edit, so no window or keyboard focus is needed. Both must store
  // the typed letter; only what they display may differ.
  for (QLineEdit* e : {secret.get(), plain.get()}) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(e, &key);
    EXPECT_EQ(e->text(), "a");
    EXPECT_GE(e->minimumHeight(), 30);
    EXPECT_EQ(e->font().pixelSize(), 12);
  }
  EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
  EXPECT_NE(secret->displayText(), "a");
  // One masking character per typed letter: the length stays visible, unlike with the NoEcho mode,
  // which would display nothing.
  EXPECT_EQ(secret->displayText().size(), 1);
  EXPECT_EQ(plain->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(plain->displayText(), "a");
  EXPECT_EQ(plain->placeholderText(), "Name");
}

TEST(ClientUiKit, SliderStyles) {
  struct Case {
    int height, radius;
    double margin;
  };
  // Both values are half the height, but the radius is a whole number and drops the fraction while
  // the margin keeps it. A height of 5 gives radius 2 and margin 2.5.
  for (const Case& c : std::vector<Case>{{8, 4, 4.0}, {5, 2, 2.5}}) {
    const StyleBox t = ClientUiKit::slider_track(c.height);
    EXPECT_EQ(t.corner_top_left, c.radius);
    EXPECT_EQ(t.corner_bottom_right, c.radius);
    EXPECT_DOUBLE_EQ(t.margin_top, c.margin);
    EXPECT_DOUBLE_EQ(t.margin_bottom, c.margin);
    // The side margin is negative, unlike the top and bottom ones.
    EXPECT_LT(t.margin_left, 0);
    EXPECT_EQ(t.border_left, 1);
  }
  const StyleBox fill = ClientUiKit::slider_fill();
  EXPECT_EQ(fill.corner_top_right, 3);
  EXPECT_TRUE(fill.bg.is_equal_approx(engine::Color(0.36f, 0.66f, 0.42f)));
  // Without a height the track gets the same 2-pixel corners as the 5-high case above.
  EXPECT_TRUE(ClientUiKit::slider_track().declarations().contains("border-top-left-radius: 2px;"));
}

TEST(ClientUiKit, ButtonsAreIndependent) {
  std::unique_ptr<QPushButton> a(ClientUiKit::make_button("Play"));
  std::unique_ptr<QPushButton> b(ClientUiKit::make_button("Quit", 40));
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(a->minimumHeight(), 34);
  EXPECT_EQ(b->minimumHeight(), 40);
  const QString sheet = b->styleSheet();
  EXPECT_TRUE(sheet.contains(":hover"));
  EXPECT_TRUE(sheet.contains(":pressed"));
  EXPECT_TRUE(sheet.contains(":focus"));
  // Restyling one button must leave the other's sheet as it was, so callers may adjust a single
  // button.
  a->setStyleSheet("QPushButton { background: red; }");
  EXPECT_EQ(b->styleSheet(), sheet);
}

TEST(ClientUiKit, OverlayLabelKeepsTextAndIgnoresTheMouse) {
  QLabel label("Score: 3");
  ClientUiKit::style_overlay_label(&label, 20);
  EXPECT_EQ(label.text(), "Score: 3");
  // An overlay label lies on top of other things, so clicks have to pass through to what is below.
  EXPECT_TRUE(label.testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(label.font().pixelSize(), 20);
  auto* outline = qobject_cast<engine::ui::OutlineEffect*>(label.graphicsEffect());
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(outline->size(), 4);
  EXPECT_FLOAT_EQ(outline->color().a, 0.85f);
  // A widget holds one graphics effect, and setting another deletes the first. Keeping the same
  // object means that restyling a label, here with the default size, leaves pointers to its
  // outline valid.
  ClientUiKit::style_overlay_label(&label);
  EXPECT_EQ(label.graphicsEffect(), outline) << "styling again reuses the outline";
}

TEST(ClientUiKit, LabelsRowsAndSpacers) {
  std::unique_ptr<QLabel> title(ClientUiKit::make_title("<b>Zolvar</b>"));
  EXPECT_EQ(title->textFormat(), Qt::PlainText) << "text is never parsed as markup";
  // Alignment is a set of flags, so one bit is tested and a vertical flag may be present as well.
  EXPECT_TRUE(title->alignment() & Qt::AlignHCenter);
  EXPECT_EQ(title->font().pixelSize(), 18);
  std::unique_ptr<QLabel> label(ClientUiKit::make_label("hi", 14));
  EXPECT_EQ(label->font().pixelSize(), 14);
  EXPECT_EQ(label->textFormat(), Qt::PlainText);

  std::unique_ptr<QWidget> box(ClientUiKit::make_box(5));
  EXPECT_EQ(box->layout()->spacing(), 5);

  // Stays a raw pointer on purpose: the row becomes its parent, and a second owner would delete it
  // twice.
  auto* edit = ClientUiKit::make_edit("x");
  std::unique_ptr<QWidget> row(ClientUiKit::make_field_row("Name", edit));
  EXPECT_EQ(row->layout()->spacing(), 8);
  ASSERT_EQ(row->layout()->count(), 2);
  auto* caption = qobject_cast<QLabel*>(row->layout()->itemAt(0)->widget());
  ASSERT_NE(caption, nullptr);
  // A fixed lower width lets the edits of stacked rows start at the same column, as long as no
  // caption is wider.
  EXPECT_EQ(caption->minimumWidth(), 108);
  EXPECT_EQ(edit->parentWidget(), row.get());
  // The edit takes the width that the caption leaves.
  EXPECT_EQ(edit->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);

  std::unique_ptr<QWidget> spacer(ClientUiKit::make_spacer(12));
  EXPECT_EQ(spacer->minimumHeight(), 12);
  EXPECT_TRUE(spacer->testAttribute(Qt::WA_TransparentForMouseEvents));
  std::unique_ptr<QFrame> sep(ClientUiKit::make_separator());
  EXPECT_EQ(sep->frameShape(), QFrame::HLine);
}

}  // namespace
