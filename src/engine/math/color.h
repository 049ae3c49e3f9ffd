#pragma once

#include <QColor>
#include <QString>
#include <optional>

namespace engine {

// A colour of four float channels in 0..1 (values above 1 allowed for light).
struct Color {
  float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

  // "#RRGGBB", "RRGGBB", "#RGB", "#RRGGBBAA"; nullopt for anything else.
  static std::optional<Color> from_hex(const QString& text);
  // Parsed colour, or the fallback.
  static Color from_hex_or(const QString& text, const Color& fallback);
  static Color from_rgba8(int r, int g, int b, int a = 255);
  static Color from_qcolor(const QColor& c) { return Color(float(c.redF()), float(c.greenF()), float(c.blueF()), float(c.alphaF())); }

  // Lower-case hex without "#": "ff8c00" (with alpha: "ff8c00bf").
  QString to_hex(bool with_alpha = false) const;
  // "#RRGGBB" in upper case, the form records store.
  QString to_html() const;
  QColor to_qcolor() const;

  Color lerp(const Color& to, float t) const;
  Color with_alpha(float alpha) const { return Color(r, g, b, alpha); }
  bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  bool operator!=(const Color& o) const { return !(*this == o); }
  bool is_equal_approx(const Color& o, float eps = 1e-4f) const;
  // Channel as 0..255 with rounding and clamping.
  static int to_byte(float channel);
};

}  // namespace engine
