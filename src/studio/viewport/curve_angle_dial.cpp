/*
 * Turns a left press or drag into an angle from 0 to 180 degrees and paints it as an arc with a
 * dot at its tip. Press and move both go through set_from_point, which measures from the widget's
 * centre, stores through set_angle and then signals the stored value. Painting reads only that
 * value, so pointer and outside changes look alike.
 */
#include "studio/viewport/curve_angle_dial.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

// An open polyline along the circle from `start` for `span` degrees (screen
// angles, growing clockwise).
QPainterPath arc_path(const QPointF& c, double r, double start, double span, int points) {
  QPainterPath path;
  for (int i = 0; i < points; ++i) {
    // Both ends are included, so 48 points make 47 segments; fewer than two points would divide by
    // zero.
    const double t = (start + span * i / double(points - 1)) * M_PI / 180.0;
    const QPointF p = c + QPointF(std::cos(t), std::sin(t)) * r;
    if (i == 0) path.moveTo(p);
    else path.lineTo(p);
  }
  return path;
}

}  // namespace

CurveAngleDial::CurveAngleDial(QWidget* parent) : QWidget(parent) {
  setMinimumSize(MIN_SIDE, MIN_SIDE);
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(false);
}

void CurveAngleDial::set_angle(double degrees) {
  // NaN would pass through the clamp, so every non-finite value becomes 0, infinity included.
  _angle = std::clamp(std::isfinite(degrees) ? degrees : 0.0, 0.0, 180.0);
  update();
}

double CurveAngleDial::radius() const { return RADIUS_FACTOR * std::min(width(), height()); }

void CurveAngleDial::set_from_point(const QPointF& p) {
  const QPointF d = p - QPointF(width() * 0.5, height() * 0.5);
  if (d.x() * d.x() + d.y() * d.y() < 1.0) return;
  // Swapping the atan2 arguments puts 0 at the top and 90 at the right. Points on the left come
  // out negative, and set_angle turns them into 0.
  const double a = std::atan2(d.x(), -d.y()) * 180.0 / M_PI;
  set_angle(a);
  Q_EMIT angle_changed(_angle);
}

void CurveAngleDial::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    _dragging = true;
    set_from_point(e->position());
  }
  e->accept();
}

void CurveAngleDial::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) _dragging = false;
  e->accept();
}

void CurveAngleDial::mouseMoveEvent(QMouseEvent* e) {
  if (_dragging) set_from_point(e->position());
  e->accept();
}

void CurveAngleDial::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c(width() * 0.5, height() * 0.5);
  const double r = radius();
  // Screen angle -90 is the top, so a dial angle of 90 ends at screen angle 0, on the right.
  constexpr double START = -90.0;
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(TRACK.to_qcolor(), ARC_WIDTH, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
  p.drawPath(arc_path(c, r, START, 180.0, ARC_POINTS));
  if (_angle > 0.0) {
    p.setPen(QPen(ACCENT.to_qcolor(), ARC_WIDTH, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.drawPath(arc_path(c, r, START, _angle, ARC_POINTS));
  }
  const double end = (START + _angle) * M_PI / 180.0;
  p.setPen(Qt::NoPen);
  p.setBrush(ACCENT.to_qcolor());
  p.drawEllipse(c + QPointF(std::cos(end), std::sin(end)) * r, TIP_RADIUS, TIP_RADIUS);
}
