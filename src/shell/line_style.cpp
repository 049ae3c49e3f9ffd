/*
 * Turns a line style into a style sheet rule; the thickness fills both height limits, which pins
 * the line's height.
 */
#include "shell/line_style.h"

QString LineStyle::rule(const QString& selector) const {
  return QStringLiteral("%1 { background-color: rgba(%2, %3, %4, %5); border: none; min-height: %6px; max-height: %6px; }")
      .arg(selector)
      .arg(engine::Color::to_byte(color.r))
      .arg(engine::Color::to_byte(color.g))
      .arg(engine::Color::to_byte(color.b))
      .arg(engine::Color::to_byte(color.a))
      .arg(thickness);
}
