/*
 * Drives the angle dial with synthetic mouse events and checks the angle it holds and the signals
 * it sends. The angle runs clockwise from 0 at the top to 180 at the bottom, and points in the
 * left half give 0. Mouse input announces the angle, while setting it from code stays silent.
 */
#include "studio/viewport/curve_angle_dial.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

// Counts angle_changed and keeps the last value.
struct Listener {
  int count = 0;
  double last = -1.0;
  explicit Listener(CurveAngleDial& d) {
    QObject::connect(&d, &CurveAngleDial::angle_changed, [this](double v) {
      ++count;
      last = v;
    });
  }
};

void mouse(CurveAngleDial& d, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
  // Qt names no button as the cause of a move; what is held down travels in the separate button
  // set.
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(at), QPointF(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(&d, &e);
}

}  // namespace

TEST(CurveAngleDial, PressesAndDragsSetTheAngleFromTheCentre) {
  CurveAngleDial dial;
  dial.resize(104, 104);
  EXPECT_EQ(dial.minimumSize(), QSize(104, 104));
  EXPECT_EQ(dial.focusPolicy(), Qt::NoFocus);
  EXPECT_DOUBLE_EQ(dial.radius(), 41.6);
  EXPECT_DOUBLE_EQ(dial.angle(), 15.0);
  Listener spy(dial);

  const struct {
    QPoint at;
    double angle;
  } presses[] = {{{92, 52}, 90.0}, {{52, 10}, 0.0}, {{52, 95}, 180.0}, {{10, 52}, 0.0}, {{92, 92}, 135.0}};
  for (const auto& p : presses) {
    mouse(dial, QEvent::MouseButtonPress, p.at, Qt::LeftButton);
    mouse(dial, QEvent::MouseButtonRelease, p.at, Qt::NoButton);
    EXPECT_NEAR(dial.angle(), p.angle, 1e-9) << p.at.x() << "," << p.at.y();
  }
  EXPECT_EQ(spy.count, 5);  // the unchanged 0 is sent too
  EXPECT_DOUBLE_EQ(spy.last, 135.0);

  // Within a pixel of the centre nothing happens.
  mouse(dial, QEvent::MouseButtonPress, QPoint(52, 52), Qt::LeftButton);
  EXPECT_EQ(spy.count, 5);
  EXPECT_TRUE(dial.is_dragging());
  // Dragging past the bottom into the left half jumps to 0.
  dial.set_from_point(QPointF(60, 100));
  // 8 right and 48 down of the centre is about 170.5 degrees, just short of the bottom.
  EXPECT_GT(dial.angle(), 170.0);
  mouse(dial, QEvent::MouseMove, QPoint(40, 100), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(dial.angle(), 0.0);
  mouse(dial, QEvent::MouseButtonRelease, QPoint(40, 100), Qt::NoButton);
  EXPECT_FALSE(dial.is_dragging());
  // Without the button held, moves change nothing.
  const int sent = spy.count;
  mouse(dial, QEvent::MouseMove, QPoint(92, 52), Qt::NoButton);
  EXPECT_EQ(spy.count, sent);
  EXPECT_DOUBLE_EQ(dial.angle(), 0.0);
}

TEST(CurveAngleDial, SettingTheAngleClampsWithoutASignal) {
  CurveAngleDial dial;
  Listener spy(dial);
  dial.set_angle(200.0);
  EXPECT_DOUBLE_EQ(dial.angle(), 180.0);
  dial.set_angle(-5.0);
  EXPECT_DOUBLE_EQ(dial.angle(), 0.0);
  EXPECT_EQ(spy.count, 0);
}
