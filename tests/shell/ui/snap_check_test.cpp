/*
 * Drives the check box with synthetic mouse, key and touch events, then reads back its state, its
 * signal and its painted pixels. One helper sends press and release pairs, another collects the
 * emitted values, and two more bring a rendered point and an expected colour to the same integer
 * form. Events go through sendEvent, which handles them before it returns, so no event loop has to
 * run.
 */
#include "shell/snap_check.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTouchEvent>
#include <gtest/gtest.h>

namespace {

void press(QWidget* w, Qt::MouseButton button) {
  const QPointF at(5, 5);
  QMouseEvent down(QEvent::MouseButtonPress, at, w->mapToGlobal(at), button, button, Qt::NoModifier);
  QApplication::sendEvent(w, &down);
  // The held buttons are Qt::NoButton here, because the released button is no longer down.
  QMouseEvent up(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), button, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &up);
}

// Records every toggled signal of a box.
struct Toggles {
  std::vector<bool> values;
  explicit Toggles(SnapCheck* box) {
    // The lambda keeps this object's address, so a Toggles must stay where it was built and
    // outlive the last toggle.
    QObject::connect(box, &SnapCheck::toggled, [this](bool v) { values.push_back(v); });
  }
  int count() const { return int(values.size()); }
};

QRgb pixel(QWidget* w, int x, int y) { return w->grab().toImage().pixel(x, y); }
QRgb rgbf(float r, float g, float b) { return QColor::fromRgbF(r, g, b).rgb(); }

TEST(SnapCheck, ClicksToggleAndEmit) {
  SnapCheck box;
  EXPECT_TRUE(box.checked());
  Toggles spy(&box);
  press(&box, Qt::LeftButton);
  press(&box, Qt::LeftButton);
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy.values[0], false);
  EXPECT_EQ(spy.values[1], true);
  EXPECT_TRUE(box.checked());
}

TEST(SnapCheck, OtherInputLeavesItAlone) {
  SnapCheck box;
  Toggles spy(&box);
  press(&box, Qt::RightButton);
  press(&box, Qt::MiddleButton);
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  QApplication::sendEvent(&box, &key);
  EXPECT_TRUE(box.checked());
  EXPECT_EQ(spy.count(), 0);
  EXPECT_EQ(box.focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(box.cursor().shape(), Qt::PointingHandCursor);
}

TEST(SnapCheck, TouchStartToggles) {
  SnapCheck box;
  Toggles spy(&box);
  QEventPoint point(1, QEventPoint::State::Pressed, QPointF(5, 5), box.mapToGlobal(QPointF(5, 5)));
  QTouchEvent begin(QEvent::TouchBegin, QPointingDevice::primaryPointingDevice(), Qt::NoModifier, {point});
  QApplication::sendEvent(&box, &begin);
  QEventPoint up(1, QEventPoint::State::Released, QPointF(5, 5), box.mapToGlobal(QPointF(5, 5)));
  QTouchEvent end(QEvent::TouchEnd, QPointingDevice::primaryPointingDevice(), Qt::NoModifier, {up});
  // The end is sent too, so a count of 1 shows that lifting the finger adds no second toggle.
  QApplication::sendEvent(&box, &end);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_FALSE(box.checked());
}

TEST(SnapCheck, SetCheckedRedrawsWithoutSignal) {
  SnapCheck box;
  Toggles spy(&box);
  // The tick passes through (0.42 w, 0.74 h); the fill is blue there when ticked.
  const int tx = int(0.42 * 24), ty = int(0.74 * 24) - 1;
  // In the 24 pixel box the sample is x = int(10.08) = 10 and y = int(17.76) - 1 = 16.
  EXPECT_GT(qGray(pixel(&box, tx, ty)), 200);
  EXPECT_EQ(pixel(&box, 12, 4), rgbf(0.2f, 0.32f, 0.45f));
  box.set_checked(false);
  EXPECT_EQ(spy.count(), 0);
  EXPECT_FALSE(box.checked());
  EXPECT_EQ(pixel(&box, tx, ty), rgbf(0.14f, 0.14f, 0.14f));
  EXPECT_EQ(pixel(&box, 0, 0), rgbf(0.3f, 0.3f, 0.3f)) << "outline";
}

TEST(SnapCheck, TickWidthFollowsTheSize) {
  SnapCheck box;
  EXPECT_DOUBLE_EQ(box.tick_width(), 3.6);
  // Without this the minimum of 24 would stop the resize to 10.
  box.setMinimumSize(1, 1);
  // The widths fit 0.15 of the side with a floor of 2: 40 gives 6, while 10 would give 1.5 and is
  // held at 2.
  const std::vector<std::pair<int, double>> cases = {{40, 6.0}, {10, 2.0}, {24, 3.6}};
  for (auto [side, width] : cases) {
    box.resize(side, side);
    EXPECT_DOUBLE_EQ(box.tick_width(), width) << side;
  }
}

TEST(SnapCheck, EnteringTheInterfaceSettlesTheMinimum) {
  QWidget host;
  auto* box = new SnapCheck(&host);
  EXPECT_EQ(box->minimumSize(), QSize(24, 24));
  EXPECT_EQ(box->size(), QSize(24, 24));
  box->setMinimumSize(20, 20);
  host.show();
  EXPECT_EQ(box->minimumSize(), QSize(24, 24));
  box->setMinimumSize(30, 30);
  box->hide();
  box->show();
  EXPECT_EQ(box->minimumSize(), QSize(30, 30)) << "only the first time";
}

}  // namespace
