/*
 * Redraws a widget's rendered pixels with red, green and blue scaled on the CPU; a factor within
 * 0.0001 of 1 skips that work and draws the source directly.
 */
#include "engine/ui/modulate_effect.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace engine::ui {

void ModulateEffect::set_multiplier(qreal m) {
  if (m == _multiplier) return;
  _multiplier = m;
  update();
}

void ModulateEffect::draw(QPainter* painter) {
  if (std::abs(_multiplier - 1.0) < 1e-4) {
    drawSource(painter);
    return;
  }
  QPoint offset;
  const QPixmap src = sourcePixmap(Qt::DeviceCoordinates, &offset);
  if (src.isNull()) return;
  QImage img = src.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const double m = std::max(0.0, double(_multiplier));
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = line[x];
      const int a = qAlpha(c);
      // Premultiplied channels stay at most alpha.
      auto ch = [&](int v) { return std::min(a, int(std::lround(v * m))); };
      // With factor 1.5, red 100 becomes 150 at alpha 255, but stops at 120 at alpha 120.
      line[x] = qRgba(ch(qRed(c)), ch(qGreen(c)), ch(qBlue(c)), a);
    }
  }
  // The pixmap is already in device coordinates; with the painter's transform left on, it would be
  // applied twice.
  const QTransform saved = painter->worldTransform();
  painter->setWorldTransform(QTransform());
  painter->drawImage(offset, img);
  painter->setWorldTransform(saved);
}

}  // namespace engine::ui
