/*
 * Turns the plain values of a StyleBox into Qt style sheet text, and its shadow into a graphics
 * effect. declarations() builds the property list from the fields as they stand, and rule() wraps
 * that list in a selector. The text is a snapshot: changing the struct afterwards does not touch
 * text already handed out.
 */
#include "shell/style_box.h"

#include <QGraphicsDropShadowEffect>
#include <cmath>

namespace {
// Alpha goes through the same byte conversion as the colour channels, because Qt style sheets
// accept an alpha of 0-255 where web CSS expects 0-1.
QString rgba(const engine::Color& c) {
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(engine::Color::to_byte(c.r))
      .arg(engine::Color::to_byte(c.g))
      .arg(engine::Color::to_byte(c.b))
      .arg(engine::Color::to_byte(c.a));
}
QString px(double v) { return QString::number(std::lround(v)) + QStringLiteral("px"); }
}  // namespace

void StyleBox::set_border_width_all(int w) { border_left = border_top = border_right = border_bottom = w; }

void StyleBox::set_corner_radius_all(int r) {
  corner_top_left = corner_top_right = corner_bottom_right = corner_bottom_left = r;
}

void StyleBox::set_content_margin_all(double m) { margin_left = margin_top = margin_right = margin_bottom = m; }

void StyleBox::set_content_margins(double h, double v) {
  margin_left = margin_right = h;
  margin_top = margin_bottom = v;
}

QString StyleBox::declarations(bool with_padding) const {
  QString s;
  s += QStringLiteral("background-color: %1; ").arg(rgba(bg));
  // One side above 0 is enough to get here, so the others may go out as 0px: with only
  // border_bottom = 1 the widths read "0px 0px 1px 0px". The order is CSS's top, right, bottom,
  // left, not that of the struct's fields.
  if (has_border()) {
    s += QStringLiteral("border-style: solid; border-color: %1; ").arg(rgba(border_color));
    s += QStringLiteral("border-width: %1 %2 %3 %4; ")
             .arg(px(border_top), px(border_right), px(border_bottom), px(border_left));
  } else {
    s += QStringLiteral("border: none; ");
  }
  s += QStringLiteral("border-top-left-radius: %1; border-top-right-radius: %2; "
                      "border-bottom-right-radius: %3; border-bottom-left-radius: %4; ")
           .arg(px(corner_top_left), px(corner_top_right), px(corner_bottom_right), px(corner_bottom_left));
  if (with_padding) {
    // 0 counts as set and is written, so it overrides the control's own padding; only a negative
    // margin is left out.
    if (margin_left >= 0) s += QStringLiteral("padding-left: %1; ").arg(px(margin_left));
    if (margin_right >= 0) s += QStringLiteral("padding-right: %1; ").arg(px(margin_right));
    if (margin_top >= 0) s += QStringLiteral("padding-top: %1; ").arg(px(margin_top));
    if (margin_bottom >= 0) s += QStringLiteral("padding-bottom: %1; ").arg(px(margin_bottom));
  }
  return s.trimmed();
}

QString StyleBox::rule(const QString& selector, bool with_padding) const {
  return selector + QStringLiteral(" { ") + declarations(with_padding) + QStringLiteral(" }");
}

// A given parent owns the effect. Without one the caller does, until a widget takes it through
// setGraphicsEffect. An effect serves one widget at a time, so each widget needs its own call.
QGraphicsDropShadowEffect* StyleBox::make_shadow_effect(QObject* parent) const {
  if (!has_shadow()) return nullptr;
  auto* e = new QGraphicsDropShadowEffect(parent);
  e->setColor(shadow_color.to_qcolor());
  // The blur is twice the size: shadow_size 6 gives a radius of 12.
  e->setBlurRadius(shadow_size * 2.0);
  e->setOffset(shadow_offset);
  return e;
}
