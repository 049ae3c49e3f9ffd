/*
 * Feeds text to the colour parser and compares the result with a known colour. One table covers
 * the accepted spellings (names, six hex digits, three numbers), a second the refused ones, which
 * fall back to opaque white, and a last test compares the names with one another.
 */
#include "engine/math/color_text.h"

#include <QSet>
#include <gtest/gtest.h>

using engine::Color;

namespace {
struct Case {
  const char* text;
  Color expected;
};
}  // namespace

TEST(ColorText, ReadsEveryAcceptedForm) {
  // Number triples have two scales: "1,1,1" is read as fractions and gives white, while "2,2,2" is
  // read as bytes and gives 2/255 per part.
  const Case cases[] = {
      {"red", Color(1, 0, 0)},
      {"  LIME ", Color::from_rgba8(191, 255, 0)},
      {"pink", Color::from_rgba8(255, 105, 180)},
      {"brown", Color::from_rgba8(139, 69, 19)},
      {"green", Color(0, 1, 0)},
      {"Grey", Color::from_rgba8(128, 128, 128)},
      {"gray", Color::from_rgba8(128, 128, 128)},
      {"#FF8C00", Color::from_rgba8(255, 140, 0)},
      {"ff8c00", Color::from_rgba8(255, 140, 0)},
      {" #00ff7F ", Color::from_rgba8(0, 255, 127)},
      {"0.5, 0.25, 1", Color(0.5f, 0.25f, 1.0f)},
      {"1,1,1", Color(1, 1, 1)},
      {"2,2,2", Color(2 / 255.0f, 2 / 255.0f, 2 / 255.0f)},
      {"255, 128, 0", Color(1.0f, 128 / 255.0f, 0.0f)},
      // Each part is the number it begins with, 0 when none.
      {"a,b,c", Color(0, 0, 0)},
      {"nan,0,0", Color(0, 0, 0)},
      {"0.5x, 1, 0", Color(0.5f, 1.0f, 0.0f)},
  };
  for (const Case& c : cases) {
    const Color got = engine::ColorText::parse(QString::fromUtf8(c.text));
    EXPECT_TRUE(got.is_equal_approx(c.expected)) << c.text << " -> " << got.to_hex().toStdString();
    EXPECT_EQ(got.a, 1.0f) << c.text;
  }
}

TEST(ColorText, AnythingElseIsOpaqueWhite) {
  // Three-digit hex is refused here, although Color::from_hex accepts it.
  const char* bad[] = {"#GG0000", "", "#fff", "fff", "#FF8C00FF", "ff8c0", "1,2", "1,2,3,4",
                       "magenta", "#ff8c00 x", "##ff8c00"};
  for (const char* t : bad) EXPECT_EQ(engine::ColorText::parse(QString::fromUtf8(t)), Color(1, 1, 1, 1)) << t;
}

TEST(ColorText, NamedColoursAreDistinctAndOpaque) {
  const char* names[] = {"red", "green", "blue", "white", "black", "yellow", "orange",
                         "purple", "pink", "cyan", "gray", "brown", "lime"};
  // The set is keyed by six-digit hex, so two names sharing a colour would collapse into one entry
  // and leave the count short.
  QSet<QString> seen;
  for (const char* n : names) {
    const Color c = engine::ColorText::parse(QString::fromUtf8(n));
    EXPECT_EQ(c.a, 1.0f);
    seen.insert(c.to_hex());
  }
  EXPECT_EQ(seen.size(), int(std::size(names)));
}
