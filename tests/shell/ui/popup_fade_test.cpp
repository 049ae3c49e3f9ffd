/*
 * Checks the fades of panels, tooltips and menus and the hover glow of buttons by watching
 * opacity, position and running animations. Each test starts an effect, checks its first state at
 * once, then runs the event loop until no animation is left and checks the end state. The helpers
 * below stand in for the mouse and count what is running.
 */
#include "shell/popup_fade.h"
#include "support/test_util.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Returns -1 for a widget without an opacity effect, which keeps "never faded" apart from "fully
// transparent".
double opacity_of(QWidget* w) {
  auto* e = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
  return e ? e->opacity() : -1.0;
}

void enter(QWidget* w) {
  QEnterEvent e(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
  QApplication::sendEvent(w, &e);
}

void leave(QWidget* w) {
  QEvent e(QEvent::Leave);
  QApplication::sendEvent(w, &e);
}

// Counts a group once and skips its members, so a fade built from several parallel animations
// still counts as one.
int running_animations(QObject* root) {
  int n = 0;
  for (auto* a : root->findChildren<QAbstractAnimation*>()) {
    if (a->state() == QAbstractAnimation::Running && !a->group()) ++n;
  }
  return n;
}

TEST(PopupFade, ContentsFadeInTogether) {
  QWidget panel;
  auto* a = new QWidget(&panel);
  auto* b = new QWidget(&panel);
  auto* hidden = new QWidget(&panel);
  // The panel itself is never shown, so none of its children is visible on screen. What sets this
  // one apart is the explicit hide(), and only that may exclude it from the fade.
  hidden->hide();
  PopupFade::fade_contents(&panel);
  EXPECT_DOUBLE_EQ(opacity_of(a), 0.0);
  EXPECT_DOUBLE_EQ(opacity_of(b), 0.0);
  EXPECT_EQ(hidden->graphicsEffect(), nullptr);
  ASSERT_TRUE(zvtest::wait_until([&] { return opacity_of(a) == 1.0 && opacity_of(b) == 1.0; }, 2000));
  EXPECT_TRUE(zvtest::wait_until([&] { return running_animations(&panel) == 0; }, 1000));

  QWidget empty;
  // With no children there is nothing to animate, and the null calls below must simply return.
  PopupFade::fade_contents(&empty);
  EXPECT_TRUE(empty.findChildren<QAbstractAnimation*>().isEmpty());
  PopupFade::fade_contents(nullptr);
  PopupFade::fade_tooltip(nullptr);
  PopupFade::popup_menu_fade(nullptr);
}

// Three fades start back to back on one panel. Without interruption they would run side by side
// and fight over the same opacity.
TEST(PopupFade, NewFadeInterruptsTheRunningOne) {
  QWidget panel;
  new QWidget(&panel);
  PopupFade::fade_contents(&panel);
  PopupFade::fade_contents(&panel);
  PopupFade::fade_tooltip(&panel);
  QApplication::processEvents();
  EXPECT_EQ(running_animations(&panel), 1);
}

TEST(PopupFade, MenuSlidesDownIntoPlace) {
  QWidget menu(nullptr, Qt::Popup);
  menu.move(200, 300);
  auto* child = new QWidget(&menu);
  PopupFade::popup_menu_fade(&menu);
  // The slide starts 14 pixels above the target, 300 - 14 = 286, and has to end exactly where the
  // caller had put the menu.
  EXPECT_EQ(menu.pos(), QPoint(200, 286));
  EXPECT_DOUBLE_EQ(opacity_of(child), 0.0);
  ASSERT_TRUE(zvtest::wait_until([&] { return running_animations(&menu) == 0; }, 2000));
  EXPECT_EQ(menu.pos(), QPoint(200, 300));
  EXPECT_DOUBLE_EQ(opacity_of(child), 1.0);
}

TEST(PopupFade, HoverGlowEndsWhiteAfterQuickInAndOut) {
  QPushButton button("tool");
  PopupFade::install_button_hover_anim(&button);
  // Installed twice on purpose: a second event filter would start two animations for one mouse
  // event.
  PopupFade::install_button_hover_anim(&button);
  EXPECT_TRUE(button.property("hover_anim_installed").toBool());
  enter(&button);
  EXPECT_EQ(running_animations(&button), 1) << "one animation per mouse event";
  // Waits only until the glow has begun, so the leave event reaches an animation that is still
  // running.
  ASSERT_TRUE(zvtest::wait_until([&] { return PopupFade::hover_multiplier(&button) > 1.0; }, 1000));
  leave(&button);
  ASSERT_TRUE(zvtest::wait_until([&] { return running_animations(&button) == 0; }, 2000));
  EXPECT_DOUBLE_EQ(PopupFade::hover_multiplier(&button), 1.0);

  // Without the mouse, a full run inwards stops at the brightest value.
  PopupFade::animate_button_hover(&button, true);
  ASSERT_TRUE(zvtest::wait_until([&] { return running_animations(&button) == 0; }, 2000));
  EXPECT_DOUBLE_EQ(PopupFade::hover_multiplier(&button), PopupFade::HOVER_BRIGHTEN);
}

}  // namespace
