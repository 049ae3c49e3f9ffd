/*
 * Draws an outline by stamping a one-colour copy of the widget's shape around a circle, then
 * painting the untouched source on top. A change of size also announces new bounds, since they set
 * the padding of the source pixmap.
 */
#include "engine/ui/outline_effect.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace engine::ui {

void OutlineEffect::set_size(int size) {
  _size = std::max(0, size);
  updateBoundingRect();
  update();
}

void OutlineEffect::set_color(const Color& color) {
  _color = color;
  update();
}

// Without this margin the shifted copies in draw would be cut off at the widget's edge.
QRectF OutlineEffect::boundingRectFor(const QRectF& rect) const {
  return rect.adjusted(-_size, -_size, _size, _size);
}

void OutlineEffect::draw(QPainter* painter) {
  if (_size <= 0 || _color.a <= 0.0f) {
    drawSource(painter);
    return;
  }
  QPoint offset;
  const QPixmap src = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
  if (src.isNull()) return;
  // The source's shape filled with the outline colour (opaque; alpha applied once below).
  QPixmap tinted(src.size());
  tinted.fill(Qt::transparent);
  {
    QPainter tp(&tinted);
    tp.drawPixmap(0, 0, src);
    tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tp.fillRect(tinted.rect(), _color.with_alpha(1.0f).to_qcolor());
  }
  QPixmap ring(src.size());
  ring.fill(Qt::transparent);
  {
    QPainter rp(&ring);
    // Size 4 gives 16 copies, 22.5 degrees apart; sizes 1 and 2 get the minimum of 8.
    const int steps = std::max(8, _size * 4);
    for (int i = 0; i < steps; ++i) {
      const double a = 2.0 * M_PI * i / steps;
      rp.drawPixmap(QPointF(std::cos(a) * _size, std::sin(a) * _size), tinted);
    }
  }
  const QTransform saved = painter->worldTransform();
  painter->setWorldTransform(QTransform());
  painter->save();
  // The copies overlap, so translucent ones would add up to uneven darkness; fading the finished
  // ring keeps it even.
  painter->setOpacity(painter->opacity() * _color.a);
  painter->drawPixmap(offset, ring);
  painter->restore();
  painter->drawPixmap(offset, src);
  painter->setWorldTransform(saved);
}

}  // namespace engine::ui
