#pragma once

#include "engine/math/color.h"

#include <QPointF>
#include <QString>

class QGraphicsDropShadowEffect;
class QObject;
class QWidget;

// A flat style: background, border, corner radii, content margins and an
// optional drop shadow. Rendered to a Qt style sheet rule; the shadow becomes
// a graphics effect. A plain value: copies are independent.
struct StyleBox {
  engine::Color bg{0.0f, 0.0f, 0.0f, 0.0f};
  engine::Color border_color{0.0f, 0.0f, 0.0f, 1.0f};
  int border_left = 0, border_top = 0, border_right = 0, border_bottom = 0;
  int corner_top_left = 0, corner_top_right = 0, corner_bottom_right = 0, corner_bottom_left = 0;
  // Negative: unset (the control's own default applies).
  double margin_left = -1.0, margin_top = -1.0, margin_right = -1.0, margin_bottom = -1.0;
  engine::Color shadow_color{0.0f, 0.0f, 0.0f, 0.6f};
  int shadow_size = 0;
  QPointF shadow_offset{0.0, 0.0};

  void set_border_width_all(int w);
  void set_corner_radius_all(int r);
  void set_content_margin_all(double m);
  // Left and right margins h, top and bottom v.
  void set_content_margins(double h, double v);
  bool has_border() const { return border_left > 0 || border_top > 0 || border_right > 0 || border_bottom > 0; }
  bool has_shadow() const { return shadow_size > 0 && shadow_color.a > 0.0f; }

  // "background-color: ...; border-...; padding-...;" (padding only for set margins).
  QString declarations(bool with_padding = true) const;
  // "selector { declarations }".
  QString rule(const QString& selector, bool with_padding = true) const;
  // A new drop-shadow effect for the style's shadow, or null when it has none.
  QGraphicsDropShadowEffect* make_shadow_effect(QObject* parent = nullptr) const;

  bool operator==(const StyleBox&) const = default;
};

