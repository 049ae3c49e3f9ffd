/*
 * Reads colour text by trying a name, then six hex digits, then a comma triple, and falls back to
 * the default colour. parse_color() trims and lower-cases the text once, and both the name table
 * and the hex reader depend on that.
 */
#include "zollua/zol_lua_color.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

struct NamedColor {
  const char* name;
  int r, g, b;
};

constexpr NamedColor NAMED[] = {
    {"red", 255, 0, 0},       {"green", 0, 128, 0},     {"blue", 0, 0, 255},     {"white", 255, 255, 255},
    {"black", 0, 0, 0},       {"yellow", 255, 255, 0},  {"orange", 255, 165, 0}, {"purple", 128, 0, 128},
    {"pink", 255, 192, 203},  {"cyan", 0, 255, 255},    {"gray", 128, 128, 128}, {"grey", 128, 128, 128},
    {"brown", 165, 42, 42},   {"lime", 0, 255, 0},
};

int hex_value(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  return -1;
}

// Six lower-case hex digits exactly.
bool read_hex6(const QString& t, engine::Color& out) {
  if (t.size() != 6) return false;
  int v[6];
  for (int i = 0; i < 6; ++i) {
    v[i] = hex_value(t[i]);
    if (v[i] < 0) return false;
  }
  // Each pair of digits makes one channel: "ff8000" gives 15 * 16 + 15 = 255, then 128 and 0.
  out = engine::Color::from_rgba8(v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]);
  return true;
}

bool read_triple(const QString& t, engine::Color& out) {
  const QStringList parts = t.split(QLatin1Char(','));
  if (parts.size() != 3) return false;
  double c[3];
  for (int i = 0; i < 3; ++i) {
    bool ok = false;
    c[i] = parts[i].trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(c[i])) return false;
  }
  const double largest = std::max({c[0], c[1], c[2]});
  // The largest part sets the scale for all three: "1,0.5,0" is kept as it is, while "255,128,0"
  // is divided by 255, and so is "1,1,2".
  const double div = largest <= 1.0 ? 1.0 : 255.0;
  out = engine::Color(float(c[0] / div), float(c[1] / div), float(c[2] / div), 1.0f);
  return true;
}

}  // namespace

engine::Color ZolLuaColor::parse_color(const QString& text) {
  const QString t = text.trimmed().toLower();
  for (const NamedColor& n : NAMED) {
    if (t == QLatin1String(n.name)) return engine::Color::from_rgba8(n.r, n.g, n.b);
  }
  engine::Color c;
  if (t.startsWith(QLatin1Char('#'))) {
    if (read_hex6(t.mid(1), c)) return c;
    // After a "#" only hex is accepted, so "#1,0,0" is not retried as a triple.
    return engine::Color();
  }
  if (read_hex6(t, c)) return c;
  if (read_triple(t, c)) return c;
  return engine::Color();
}
