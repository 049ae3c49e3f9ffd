#pragma once

#include "engine/math/color.h"

#include <QPointF>
#include <QWidget>

// The half-ring dial on which the step angle between curve copies is picked,
// 0 at the top through the right side to 180 at the bottom. Setting the angle
// from outside sends nothing, so a field and the dial can follow each other
// without echo; only the pointer raises angle_changed.
class CurveAngleDial : public QWidget {
  Q_OBJECT
public:
  static constexpr int MIN_SIDE = 104;
  static constexpr double ARC_WIDTH = 6.0;
  static constexpr int ARC_POINTS = 48;
  static constexpr double TIP_RADIUS = 3.5;
  static constexpr double RADIUS_FACTOR = 0.4;
  static inline const engine::Color ACCENT{0.16f, 0.55f, 0.9f};
  static inline const engine::Color TRACK{0.22f, 0.22f, 0.25f};

  explicit CurveAngleDial(QWidget* parent = nullptr);

  double angle() const { return _angle; }
  // Clamped to 0..180; redraws, no signal.
  void set_angle(double degrees);
  double radius() const;
  bool is_dragging() const { return _dragging; }
  // Sets the angle from a point in control coordinates and signals; a point
  // within one pixel of the centre is ignored.
  void set_from_point(const QPointF& p);

  QSize sizeHint() const override { return QSize(MIN_SIDE, MIN_SIDE); }

Q_SIGNALS:
  void angle_changed(double value);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

private:
  double _angle = 15.0;
  bool _dragging = false;
};
