#include "client/chat_markup.h"

#include <gtest/gtest.h>

namespace {

using chat_markup::Run;
using chat_markup::Style;

Run plain(const char* t) { return Run{QString::fromUtf8(t), Style::Plain}; }
Run bold(const char* t) { return Run{QString::fromUtf8(t), Style::Bold}; }
Run italic(const char* t) { return Run{QString::fromUtf8(t), Style::Italic}; }
Run under(const char* t) { return Run{QString::fromUtf8(t), Style::Underline}; }
Run code(const char* t) { return Run{QString::fromUtf8(t), Style::Code}; }

QString describe(const QList<chat_markup::Run>& runs) {
  QString out;
  for (const Run& r : runs) out += QStringLiteral("[%1:%2]").arg(int(r.style)).arg(r.text);
  return out;
}

TEST(ChatMarkup, SplitsLinesIntoRuns) {
  struct Case {
    const char* text;
    QList<chat_markup::Run> want;
  };
  const Case cases[] = {
      {"a **b** c", {plain("a "), bold("b"), plain(" c")}},
      {"x * y", {plain("x * y")}},
      {"lone ` tick", {plain("lone ` tick")}},
      // Unclosed: the rest stays plain, markers and the later pair included.
      {"**open and *it*", {plain("**open and *it*")}},
      {"a **b", {plain("a **b")}},
      {"~~k~~", {code("k")}},
      {"`c` and __u__", {code("c"), plain(" and "), under("u")}},
      {"*i*", {italic("i")}},
      // Position before precedence: the "*" at 1 opens before the "**" at 3.
      {"a*b**c**", {plain("a"), italic("bc"), plain("*")}},
      // At one position "**" beats "*".
      {"**b** *i*", {bold("b"), plain(" "), italic("i")}},
      // No nesting: markers inside a pair are text.
      {"**a *b* c**", {bold("a *b* c")}},
      {"__a**b__**", {under("a**b"), plain("**")}},
      {"****", {}},
      {"", {}},
      // Other players' text is never markup of any other kind.
      {"<b>x</b> <img src=y>", {plain("<b>x</b> <img src=y>")}},
  };
  for (const Case& c : cases) {
    const QList<chat_markup::Run> got = chat_markup::parse(QString::fromUtf8(c.text));
    EXPECT_EQ(got, c.want) << c.text << " gave " << describe(got).toStdString();
  }
}

TEST(ChatMarkup, SenderColours) {
  struct Case {
    const char* from;
    const char* color;
    float r, g, b;
  };
  const Case cases[] = {
      // Greys and near black get the fixed light colour.
      {"Ann", "#808080", 0.86f, 0.92f, 0.88f},
      {"Ann", "  808080 ", 0.86f, 0.92f, 0.88f},
      {"Ann", "#101010", 0.86f, 0.92f, 0.88f},
      {"Ann", "#000000", 0.86f, 0.92f, 0.88f},
      // Saturation clamped into 0.42..0.82 and the value raised to 0.98.
      {"Ann", "#ff0000", 0.98f, 0.1764f, 0.1764f},
      {"Ann", "#0000ff", 0.1764f, 0.1764f, 0.98f},
      {"Ann", "#c08080", 0.98f, 0.5684f, 0.5684f},
      // No usable colour: from the name, hue h/360 with h = (h*31 + c) mod 360.
      {"Ann", "", 0.5875f, 1.0f, 0.45f},
      {"Ann", "not a colour", 0.5875f, 1.0f, 0.45f},
      {"Ann", "#12345", 0.5875f, 1.0f, 0.45f},
      // By code point, not by UTF-16 unit: U+1F600 gives 352.
      {"\xF0\x9F\x98\x80", "", 1.0f, 0.45f, 0.5233f},
  };
  for (const Case& c : cases) {
    const engine::Color got = chat_markup::sender_color(QString::fromUtf8(c.from), QString::fromUtf8(c.color));
    EXPECT_TRUE(got.is_equal_approx(engine::Color(c.r, c.g, c.b), 0.005f))
        << c.from << " / '" << c.color << "' gave " << got.r << ", " << got.g << ", " << got.b;
    EXPECT_EQ(got.a, 1.0f);
  }
  EXPECT_EQ(chat_markup::sender_color(QStringLiteral("Zed"), QString()),
            chat_markup::sender_color(QStringLiteral("Zed"), QString()));
  EXPECT_NE(chat_markup::sender_color(QStringLiteral("Zed"), QString()),
            chat_markup::sender_color(QStringLiteral("Ann"), QString()));
}

}  // namespace
