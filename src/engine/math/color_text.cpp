/*
 * Turns a colour text into an opaque Color by trying one form after another; the first that fits
 * wins. The parser reads "#" with six digits straight from its input, then works on a trimmed,
 * lower-cased copy for the name table, the hex reader and the comma triple. No text makes it fail,
 * because white is the last resort.
 */
#include "engine/math/color_text.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Knows lower case only: 'A' gives -1 just as 'g' does, so callers lower the text first.
int hex_value(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  return -1;
}

// Six lower-case hex digits exactly.
bool read_hex6(const QString& t, Color& out) {
  if (t.size() != 6) return false;
  int v[6];
  for (int i = 0; i < 6; ++i) {
    v[i] = hex_value(t[i]);
    if (v[i] < 0) return false;
  }
  out = Color::from_rgba8(v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]);
  return true;
}

// The number a text begins with (sign, digits, fraction, exponent); 0 when it
// begins with none.
double leading_number(const QString& t) {
  int i = 0;
  const int n = int(t.size());
  auto digit = [&](int k) { return k < n && t[k] >= QLatin1Char('0') && t[k] <= QLatin1Char('9'); };
  if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) ++i;
  const int start_digits = i;
  while (digit(i)) ++i;
  int end = i;
  if (i < n && t[i] == QLatin1Char('.')) {
    ++i;
    while (digit(i)) ++i;
    end = i;
  }
  // A lone "." moves end forward without any digit and must not count as a number.
  const bool any_digit = end > start_digits && !(end == start_digits + 1 && t[start_digits] == QLatin1Char('.'));
  if (!any_digit) return 0.0;
  // An exponent counts only with digits after it: "2e3" reads as 2000, "2em" as 2.
  if (end < n && (t[end] == QLatin1Char('e') || t[end] == QLatin1Char('E'))) {
    int k = end + 1;
    if (k < n && (t[k] == QLatin1Char('+') || t[k] == QLatin1Char('-'))) ++k;
    if (digit(k)) {
      while (digit(k)) ++k;
      end = k;
    }
  }
  const double d = t.left(end).toDouble();
  return std::isfinite(d) ? d : 0.0;
}

bool read_triple(const QString& t, Color& out) {
  const QStringList parts = t.split(QLatin1Char(','));
  if (parts.size() != 3) return false;
  double c[3];
  for (int i = 0; i < 3; ++i) c[i] = leading_number(parts[i].trimmed());
  const double largest = std::max({c[0], c[1], c[2]});
  // The largest part picks one scale for all three: "1,0.5,0" stays as it is, "255,0,0" becomes
  // 1,0,0. Nothing is clamped, so "510,0,0" gives a red of 2.
  const double div = largest <= 1.0 ? 1.0 : 255.0;
  out = Color(float(c[0] / div), float(c[1] / div), float(c[2] / div), 1.0f);
  return true;
}

}  // namespace

// Names must be lower case, since they are compared with lowered text.
const ColorText::Named ColorText::NAMED[14] = {
    {"red", 255, 0, 0},       {"green", 0, 255, 0},      {"blue", 0, 0, 255},       {"white", 255, 255, 255},
    {"black", 0, 0, 0},       {"yellow", 255, 255, 0},   {"orange", 255, 165, 0},   {"purple", 128, 0, 128},
    {"pink", 255, 105, 180},  {"cyan", 0, 255, 255},     {"gray", 128, 128, 128},   {"grey", 128, 128, 128},
    {"brown", 139, 69, 19},   {"lime", 191, 255, 0},
};

Color ColorText::parse(const QString& text) {
  // The stored form, "#" and six hex digits in either case, read in place.
  if (text.size() == 7 && text[0] == QLatin1Char('#')) {
    int v[6];
    bool hex = true;
    for (int i = 0; i < 6 && hex; ++i) {
      v[i] = hex_value(text[i + 1].toLower());
      hex = v[i] >= 0;
    }
    // A bad digit ends the loop early and leaves the rest of v unset, so v is read only when hex
    // held throughout.
    if (hex) return Color::from_rgba8(v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]);
  }
  const QString t = text.trimmed().toLower();
  for (const Named& n : NAMED) {
    if (t == QLatin1String(n.name)) return Color::from_rgba8(n.r, n.g, n.b);
  }
  Color c;
  // A "#" text that does not fit goes on to the other forms.
  if (t.startsWith(QLatin1Char('#')) && read_hex6(t.mid(1), c)) return c;
  if (read_hex6(t, c)) return c;
  if (read_triple(t, c)) return c;
  return Color();
}

}  // namespace engine
