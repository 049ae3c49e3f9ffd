#pragma once

#include <QGraphicsEffect>

namespace engine::ui {

// Multiplies the red, green and blue of what the widget draws by a factor
// (above 1 brightens, clamped at white); alpha is kept.
class ModulateEffect : public QGraphicsEffect {
  Q_OBJECT
  Q_PROPERTY(qreal multiplier READ multiplier WRITE set_multiplier)
public:
  explicit ModulateEffect(QObject* parent = nullptr) : QGraphicsEffect(parent) {}

  qreal multiplier() const { return _multiplier; }
  void set_multiplier(qreal m);

protected:
  void draw(QPainter* painter) override;

private:
  qreal _multiplier = 1.0;
};

}  // namespace engine::ui
