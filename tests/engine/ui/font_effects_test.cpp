/*
 * Checks the shared font, two graphics effects and the bookkeeping of windows, mostly by drawing
 * and then reading pixels. The effect tests put a plain coloured widget under the effect and grab
 * it into an image, so the whole painting path runs. The font tests ask Qt which font it really
 * resolved, and the window test follows the main window pointer through the life of a widget.
 */
#include "engine/core/resources.h"
#include "engine/ui/font.h"
#include "engine/ui/modulate_effect.h"
#include "engine/ui/outline_effect.h"
#include "engine/ui/windows.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

using engine::ui::Font;

TEST(Font, SharedFontIsShippedAndLoads) {
  EXPECT_TRUE(QFile::exists(":/fonts/Montserrat-SemiBold.ttf")) << "packed among the resources";
  EXPECT_TRUE(engine::Resources::exists("fonts/OFL.txt")) << "licence beside the font";
  ASSERT_TRUE(Font::is_loaded());
  EXPECT_EQ(Font::family(), "Montserrat");
  const QFont f = Font::font(18);
  EXPECT_EQ(f.pixelSize(), 18);
  // QFontInfo reports the font actually used, so a silent fallback to another family fails here
  // even though the request names the right one.
  EXPECT_EQ(QFontInfo(f).family(), "Montserrat");
  // QFont does not accept a pixel size of zero, so the smallest result is 1.
  EXPECT_EQ(Font::font(0).pixelSize(), 1);
  EXPECT_TRUE(Font::apply_to_application(14));
  EXPECT_EQ(QApplication::font().family(), "Montserrat");
}

TEST(Font, EmojiAreDrawnInColourWithTheSharedFont) {
  ASSERT_TRUE(QFontDatabase::hasFamily(QString::fromLatin1(Font::EMOJI_FAMILY))) << "installed with the dependencies";
  const QFont f = Font::font(32);
  // The order counts: Qt tries the families from the front, so text uses the first and emoji fall
  // through to the second.
  EXPECT_EQ(f.families(), (QStringList{"Montserrat", Font::EMOJI_FAMILY}));
  // A leading emoji draws as a coloured glyph, not as an empty box outline.
  QImage img(64, 64, QImage::Format_ARGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(img.rect(), Qt::AlignCenter, QString::fromUcs4(U"\U0001F600"));
  }
  int coloured = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      // Black text with grey edges on white has no saturation, so only pixels of a coloured glyph
      // are counted.
      if (c.saturation() > 80 && c.value() > 80) ++coloured;
    }
  EXPECT_GT(coloured, 100);
}

// A widget that fills itself with one colour.
class Swatch : public QWidget {
public:
  explicit Swatch(QColor c) : _c(c) { resize(8, 8); }

protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), _c); }

private:
  QColor _c;
};

TEST(ModulateEffect, BrightensAndClamps) {
  struct Case {
    double multiplier;
    int in, out;
  };
  // The third case would reach 270 and must stop at 255 instead of wrapping round.
  for (const Case& c : std::vector<Case>{{1.0, 100, 100}, {1.35, 100, 135}, {1.35, 200, 255}, {0.5, 100, 50}}) {
    Swatch w(QColor(c.in, c.in, c.in));
    auto* e = new engine::ui::ModulateEffect(&w);
    e->set_multiplier(c.multiplier);
    // The widget takes ownership of the effect, which is why it is made with new and not deleted
    // here.
    w.setGraphicsEffect(e);
    const QImage img = w.grab().toImage();
    EXPECT_NEAR(qRed(img.pixel(4, 4)), c.out, 1) << c.multiplier << " " << c.in;
    EXPECT_EQ(qAlpha(img.pixel(4, 4)), 255);
  }
}

TEST(OutlineEffect, DrawsAroundTheSource) {
  engine::ui::OutlineEffect e;
  // By default the rectangle grows by 4 on each side: 10 + 2 * 4 = 18.
  EXPECT_EQ(e.boundingRectFor(QRectF(0, 0, 10, 10)), QRectF(-4, -4, 18, 18));
  e.set_size(-3);
  EXPECT_EQ(e.size(), 0);

  QWidget host;
  host.resize(60, 30);
  host.setAutoFillBackground(true);
  QPalette pal;
  pal.setColor(QPalette::Window, Qt::white);
  host.setPalette(pal);
  auto* dot = new Swatch(QColor(255, 0, 0));
  dot->setParent(&host);
  // The dot covers x 20 to 27 and y 10 to 17. The samples below are a point inside it, one two
  // pixels to its left, and one far beyond the outline.
  dot->setGeometry(20, 10, 8, 8);
  auto* outline = new engine::ui::OutlineEffect(dot);
  outline->set_color(engine::Color(0, 0, 0, 1));
  dot->setGraphicsEffect(outline);
  const QImage img = host.grab().toImage();
  EXPECT_EQ(QColor(img.pixel(24, 14)), QColor(255, 0, 0)) << "the source on top";
  EXPECT_LT(qGray(img.pixel(18, 14)), 40) << "outline beside the source";
  EXPECT_EQ(QColor(img.pixel(5, 5)), QColor(Qt::white)) << "nothing far away";
}

TEST(Windows, MainWindowAndContentScale) {
  // Expects that no earlier test has left a main window set.
  EXPECT_EQ(engine::ui::Windows::main_window(), nullptr);
  {
    // The inner scope destroys the widget, so the check after it sees what remains of the pointer.
    QWidget w;
    engine::ui::Windows::set_main_window(&w);
    EXPECT_TRUE(engine::ui::Windows::is_main_window(&w));
    EXPECT_DOUBLE_EQ(engine::ui::Windows::content_scale(&w), 1.0);
    engine::ui::Windows::set_content_scale(&w, 1.75);
    EXPECT_DOUBLE_EQ(engine::ui::Windows::content_scale(&w), 1.75);
  }
  EXPECT_EQ(engine::ui::Windows::main_window(), nullptr) << "a deleted window is forgotten";
  EXPECT_DOUBLE_EQ(engine::ui::Windows::content_scale(nullptr), 1.0);
}

}  // namespace
