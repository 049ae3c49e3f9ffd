#include "studio/viewport/marquee_rect.h"

#include <QPainter>
#include <QPen>
#include <cmath>

MarqueeRect::MarqueeRect(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MarqueeRect"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  // Covers its parent so that any rectangle inside it can be drawn.
  if (parent) setGeometry(parent->rect());
}

void MarqueeRect::set_rect(const QPointF& a, const QPointF& b) {
  rect_area = QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                     QSizeF(std::abs(a.x() - b.x()), std::abs(a.y() - b.y())));
  active = true;
  if (QWidget* p = parentWidget(); p && geometry() != p->rect()) setGeometry(p->rect());
  raise();
  update();
}

void MarqueeRect::paintEvent(QPaintEvent*) {
  if (!active) return;
  QPainter painter(this);
  painter.fillRect(rect_area, FILL);
  QPen pen(EDGE);
  pen.setWidthF(EDGE_WIDTH);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // Half a pixel in, so the 1 px line falls on whole pixels.
  painter.drawRect(rect_area.adjusted(0.5, 0.5, -0.5, -0.5));
}
