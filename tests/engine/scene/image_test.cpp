/*
 * Checks loading, pixel access and failures of Image, the revision of Texture, and a Viewport3D
 * that has no OpenGL. Loaded pictures come out as RGBA8888 whatever the file format was, and a
 * failed load gives a result that tests false.
 */
#include "engine/render/viewport3d.h"
#include "engine/scene/image.h"
#include "engine/scene/texture.h"
#include "support/test_util.h"

#include <QApplication>
#include <QFile>
#include <gtest/gtest.h>

using namespace engine;

TEST(Image, LoadsCommonFormatsAsRgba8) {
  QImage src(4, 3, QImage::Format_ARGB32);
  src.fill(QColor(255, 0, 0));
  src.setPixelColor(1, 2, QColor(0, 0, 255));
  const char* formats[] = {"png", "jpg", "webp"};
  for (const char* f : formats) {
    SCOPED_TRACE(f);
    const QString path = zvtest::temp_home() + "/img." + f;
    // Even at quality 100, JPEG may shift colours a little, so the checks below use bounds and not
    // equality.
    ASSERT_TRUE(src.save(path, f, 100));
    auto img = Image::load(path);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width(), 4);
    EXPECT_EQ(img->height(), 3);
    EXPECT_EQ(img->qimage().format(), QImage::Format_RGBA8888);
    // Two columns and two rows away from the blue pixel.
    const Color red = img->get_pixel(3, 0);
    EXPECT_GT(red.r, 0.8f);
    EXPECT_LT(red.b, 0.2f);
    // The bytes are in R, G, B, A order.
    EXPECT_GT(img->bits()[0], 200);
    EXPECT_LT(img->bits()[2], 60);
  }
}

TEST(Image, PixelAccessAndFailures) {
  Image img(2, 2, Color(0, 0, 0, 0));
  img.set_pixel(1, 0, Color(1, 0.5f, 0, 0.25f));
  // Eight bits a channel cannot hold 0.25 exactly: 64 / 255 is about 0.251, well within 0.01.
  EXPECT_TRUE(img.get_pixel(1, 0).is_equal_approx(Color(1, 0.5f, 0, 0.25f), 0.01f));
  EXPECT_EQ(img.get_pixel(5, 5), Color(0, 0, 0, 0));  // outside: transparent, no crash
  // A write outside the picture has to leave it unchanged, which the round trip through PNG
  // confirms for pixel (1, 0).
  img.set_pixel(-1, 0, Color(1, 1, 1, 1));
  auto back = Image::load_from_data(img.to_png());
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->get_pixel(1, 0).is_equal_approx(Color(1, 0.5f, 0, 0.25f), 0.01f));

  const QString junk = zvtest::temp_home() + "/junk.png";
  QFile f(junk);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not an image");
  // Closing flushes the text to disk, so the loads below meet junk and not an empty file.
  f.close();
  EXPECT_FALSE(Image::load(junk));
  EXPECT_FALSE(Image::load(zvtest::temp_home() + "/missing.png"));
  EXPECT_FALSE(Image::load_resource("textures/no-such-picture.png"));
  EXPECT_FALSE(Texture::load(junk));
  auto t = Texture::from_image(img);
  const quint64 rev = t->revision();
  t->set_image(Image(1, 1));
  EXPECT_GT(t->revision(), rev);
}

// Without a GL context (the offscreen platform) a shown viewport draws nothing
// and does not crash.
TEST(Viewport3D, WithoutGlNothingCrashes) {
  Viewport3D v;
  v.resize(64, 64);
  v.show();
  // Lets the viewport handle its pending show and paint events before it is questioned.
  QApplication::processEvents();
  EXPECT_FALSE(v.has_gl());
  EXPECT_TRUE(v.grab_image().isNull());
  EXPECT_TRUE(v.adapter_name().isEmpty());
  EXPECT_EQ(v.draw_calls(), 0);
}
