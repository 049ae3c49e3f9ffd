#pragma once

#include "engine/math/color.h"

#include <QGraphicsEffect>

namespace engine::ui {

// Draws an outline of `size` pixels in `color` around what the widget draws
// (text over the 3D view stays readable on any background).
class OutlineEffect : public QGraphicsEffect {
  Q_OBJECT
public:
  explicit OutlineEffect(QObject* parent = nullptr) : QGraphicsEffect(parent) {}

  int size() const { return _size; }
  void set_size(int size);
  Color color() const { return _color; }
  void set_color(const Color& color);

  QRectF boundingRectFor(const QRectF& rect) const override;

protected:
  void draw(QPainter* painter) override;

private:
  int _size = 4;
  Color _color{0.0f, 0.0f, 0.0f, 0.85f};
};

}  // namespace engine::ui
