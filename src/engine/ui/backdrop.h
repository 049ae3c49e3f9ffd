#pragma once

#include "engine/math/color.h"

#include <QWidget>

namespace engine::ui {

// A sheet that dims what lies below it and swallows every pointer, wheel,
// touch and key event that reaches it, so nothing below can be used while it
// is shown. Usually placed over the whole host by a Layer.
class Backdrop : public QWidget {
  Q_OBJECT
public:
  static constexpr Color DEFAULT_COLOR{0.0f, 0.0f, 0.0f, 0.5f};

  explicit Backdrop(QWidget* parent = nullptr, const Color& color = DEFAULT_COLOR);

  Color color() const { return _color; }
  void set_color(const Color& color);
  // Events swallowed so far (tests and diagnostics).
  int swallowed() const { return _swallowed; }

protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

private:
  Color _color;
  int _swallowed = 0;
};

}  // namespace engine::ui
