#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QWidget>

// The translucent rectangle drawn while a marquee is dragged over the 3D
// view. Every mouse event passes through it to what lies below.
class MarqueeRect : public QWidget {
  Q_OBJECT
public:
  static inline const QColor FILL = QColor::fromRgbF(0.32f, 0.58f, 0.95f, 0.16f);
  static inline const QColor EDGE = QColor::fromRgbF(0.45f, 0.72f, 1.0f, 0.95f);
  static constexpr double EDGE_WIDTH = 1.0;

  explicit MarqueeRect(QWidget* parent = nullptr);

  bool active = false;
  QRectF rect_area;

  // The rectangle spanned by two points (in this control's parent), drawn
  // from then on.
  void set_rect(const QPointF& a, const QPointF& b);

protected:
  void paintEvent(QPaintEvent* event) override;
};
