/*
 * Checks how Label3D measures its text, draws it into an image and places the quad for that image
 * around the label's origin. Font size and wrapping change the measured text, while outline, pixel
 * size and alignment shape the quad.
 */
#include "engine/scene/label3d.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(Label3D, MeasuresAndImagesTheText) {
  Label3D l;
  EXPECT_EQ(l.text_size(), QSizeF(0, 0));
  EXPECT_TRUE(l.image().is_empty());
  l.set_text("Hello");
  l.set_font_size(48);
  const QSizeF s48 = l.text_size();
  EXPECT_GT(s48.width(), 48);
  EXPECT_GT(s48.height(), 40);
  // Twice the size, about twice the width.
  const QSizeF s96 = l.measure_text(96);
  EXPECT_NEAR(s96.width() / s48.width(), 2.0, 0.15);

  l.set_outline_size(12);
  l.set_pixel_size(0.001f);
  // Read before image() is called, so the equality after the fade also shows that fetching the
  // image does not raise the revision.
  const quint64 rev = l.image_revision();
  const Image& img = l.image();
  // An outline of 12 on both sides adds 24 pixels to the width of the text.
  EXPECT_GE(img.width(), int(s48.width()) + 24);
  // Centred quad around the origin.
  const QRectF q = l.quad_rect();
  EXPECT_NEAR(q.center().x(), 0.0, 1e-6);
  EXPECT_NEAR(q.center().y(), 0.0, 1e-6);
  EXPECT_NEAR(q.width(), img.width() * 0.001, 0.002);
  // A fade changes no pixels; a colour does.
  l.set_modulate(Color(1, 1, 1, 0.3f));
  EXPECT_EQ(l.image_revision(), rev);
  l.set_modulate(Color(1, 0, 0, 0.3f));
  EXPECT_GT(l.image_revision(), rev);
}

TEST(Label3D, WordWrapAndAlignment) {
  Label3D l;
  l.set_font_size(20);
  l.set_text("one two three four five six seven");
  // Measured before wrapping is switched on, as the height of a single line.
  const QSizeF one_line = l.text_size();
  l.set_autowrap(Label3D::Autowrap::Word);
  l.set_width(100);
  const QSizeF wrapped = l.text_size();
  EXPECT_LE(wrapped.width(), 100.5);
  // More than twice the height of one line means at least three lines.
  EXPECT_GT(wrapped.height(), one_line.height() * 2);
  l.set_horizontal_alignment(Label3D::HAlign::Left);
  // The text starts at the origin, so the quad reaches past it by the outline and 2 more pixels.
  // An outline of 12 at 0.001 per pixel would give -0.014.
  EXPECT_NEAR(l.quad_rect().left(), -(l.outline_size() + 2) * l.pixel_size(), 1e-6);
  l.set_horizontal_alignment(Label3D::HAlign::Right);
  EXPECT_NEAR(l.quad_rect().right(), (l.outline_size() + 2) * l.pixel_size(), 1e-6);
}

TEST(Label3D, FontFallbacks) {
  Label3D l;
  // The result tells whether the file itself was loaded. On false the label still gets a font
  // through the family names.
  EXPECT_FALSE(l.set_font_file("fonts/does-not-exist.ttf", {"No Such Family", "monospace"}));
  EXPECT_TRUE(l.has_font());
  EXPECT_FALSE(l.font_family().isEmpty());
  EXPECT_FALSE(Label3D::first_installed_family({"No Such Family", "sans-serif"}).isEmpty());
}
