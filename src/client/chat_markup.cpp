/*
 * Cuts a chat line into styled runs and picks a colour for its sender. parse walks the line once
 * from left to right and merges neighbours of one style through add. sender_color prefers the
 * colour sent with the line and falls back to one computed from the name. Nothing here keeps state
 * between calls.
 */
#include "client/chat_markup.h"

#include <QColor>
#include <algorithm>
#include <array>

namespace chat_markup {

namespace {
struct Marker {
  QLatin1String text;
  Style style;
};
// In order of precedence.
const std::array<Marker, 5> MARKERS = {{
    {QLatin1String("**"), Style::Bold},
    {QLatin1String("__"), Style::Underline},
    {QLatin1String("~~"), Style::Code},
    {QLatin1String("*"), Style::Italic},
    {QLatin1String("`"), Style::Code},
}};

const engine::Color GREY_SENDER(0.86f, 0.92f, 0.88f);

// Neighbours of one style become one run.
void add(QList<Run>& runs, const QString& text, Style style) {
  if (text.isEmpty()) return;
  if (!runs.isEmpty() && runs.last().style == style) runs.last().text += text;
  else runs.append(Run{text, style});
}
}  // namespace

QList<Run> parse(const QString& text) {
  QList<Run> runs;
  qsizetype i = 0;
  while (i < text.size()) {
    const Marker* best = nullptr;
    qsizetype at = -1;
    for (const Marker& m : MARKERS) {
      const qsizetype found = text.indexOf(m.text, i);
      // The strict comparison keeps the earlier table entry at a shared position; otherwise "**"
      // would be read as "*".
      if (found >= 0 && (at < 0 || found < at)) {
        at = found;
        best = &m;
      }
    }
    if (!best) break;
    add(runs, text.mid(i, at - i), Style::Plain);
    const qsizetype inner = at + best->text.size();
    // The text up to the closing marker is not scanned again: "**a *b* c**" gives one bold run, "a
    // *b* c".
    const qsizetype close = text.indexOf(best->text, inner);
    if (close < 0) {
      add(runs, text.mid(at), Style::Plain);
      return runs;
    }
    add(runs, text.mid(inner, close - inner), best->style);
    i = close + best->text.size();
  }
  add(runs, text.mid(i), Style::Plain);
  return runs;
}

std::optional<engine::Color> color_from_text(const QString& raw) {
  QString text = raw.trimmed();
  if (text.isEmpty()) return std::nullopt;
  if (!text.startsWith(QLatin1Char('#'))) text.prepend(QLatin1Char('#'));
  const auto parsed = engine::Color::from_hex(text);
  if (!parsed) return std::nullopt;
  const QColor c = QColor::fromRgbF(parsed->r, parsed->g, parsed->b);
  const float s = float(c.hsvSaturationF());
  const float v = float(c.valueF());
  if (s < 0.12f || v < 0.08f) return GREY_SENDER;
  // The hue stays while saturation and value are forced into a light range: "#800000" keeps its
  // red, with saturation cut from 1 to 0.82 and value raised from about 0.5 to 0.98.
  const QColor out = QColor::fromHsvF(std::max(0.0f, float(c.hsvHueF())), std::clamp(s, 0.42f, 0.82f), 0.98f);
  return engine::Color::from_qcolor(out);
}

engine::Color color_from_name(const QString& name) {
  uint h = 0;
  // The remainder at each step keeps h below 360, so it cannot overflow and serves as a hue in
  // degrees: "ab" gives 97, then (97 * 31 + 98) % 360 = 225.
  for (const char32_t c : name.toUcs4()) h = (h * 31 + uint(c)) % 360;
  return engine::Color::from_qcolor(QColor::fromHsvF(float(h) / 360.0f, 0.55f, 1.0f));
}

engine::Color sender_color(const QString& from, const QString& color_text) {
  if (const auto c = color_from_text(color_text)) return *c;
  return color_from_name(from);
}

}  // namespace chat_markup
