/*
 * Converts colours between float channels, hex text, bytes and QColor, and blends and compares
 * them; the text and byte forms round and clamp, while the float operations keep values outside 0
 * to 1.
 */
#include "engine/math/color.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
int hex_digit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}
}  // namespace

// Rounds to the nearest step before clamping: 0.5 gives 127.5 and so 128, and 1.2 gives 306 and so
// 255.
int Color::to_byte(float channel) { return std::clamp(int(std::lround(channel * 255.0f)), 0, 255); }

std::optional<Color> Color::from_hex(const QString& text) {
  QString t = text.trimmed();
  if (t.startsWith(QLatin1Char('#'))) t = t.mid(1);
  // Accepts RGB, RRGGBB and RRGGBBAA, with alpha last; other lengths, or a single bad digit, give
  // nullopt.
  if (t.size() != 3 && t.size() != 6 && t.size() != 8) return std::nullopt;
  int v[8];
  for (int i = 0; i < t.size(); ++i) {
    v[i] = hex_digit(t[i]);
    if (v[i] < 0) return std::nullopt;
  }
  // Times 17 doubles the digit (d * 16 + d), so `f80` reads as `ff8800`.
  if (t.size() == 3) return Color::from_rgba8(v[0] * 17, v[1] * 17, v[2] * 17);
  const int a = t.size() == 8 ? v[6] * 16 + v[7] : 255;
  return Color::from_rgba8(v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5], a);
}

Color Color::from_hex_or(const QString& text, const Color& fallback) { return from_hex(text).value_or(fallback); }

Color Color::from_rgba8(int r, int g, int b, int a) { return Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f); }

QString Color::to_hex(bool with_alpha) const {
  // Padding to two digits keeps the length fixed: 5 becomes `05`.
  QString s = QStringLiteral("%1%2%3")
                  .arg(to_byte(r), 2, 16, QLatin1Char('0'))
                  .arg(to_byte(g), 2, 16, QLatin1Char('0'))
                  .arg(to_byte(b), 2, 16, QLatin1Char('0'));
  if (with_alpha) s += QStringLiteral("%1").arg(to_byte(a), 2, 16, QLatin1Char('0'));
  return s;
}

QString Color::to_html() const { return QLatin1Char('#') + to_hex(false).toUpper(); }

QColor Color::to_qcolor() const {
  QColor c;
  // Brightness above 1 is lost here.
  c.setRgbF(std::clamp(r, 0.0f, 1.0f), std::clamp(g, 0.0f, 1.0f), std::clamp(b, 0.0f, 1.0f), std::clamp(a, 0.0f, 1.0f));
  return c;
}

Color Color::lerp(const Color& to, float t) const {
  // t is not clamped, so values outside 0 to 1 extrapolate.
  return Color(r + (to.r - r) * t, g + (to.g - g) * t, b + (to.b - b) * t, a + (to.a - a) * t);
}

bool Color::is_equal_approx(const Color& o, float eps) const {
  return std::abs(r - o.r) <= eps && std::abs(g - o.g) <= eps && std::abs(b - o.b) <= eps && std::abs(a - o.a) <= eps;
}

}  // namespace engine
