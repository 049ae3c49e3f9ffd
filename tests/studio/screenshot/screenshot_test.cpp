/*
 * Opens the whole Studio through its fixture and judges it by the pixels it draws. One test grabs
 * the 3D view alone; the other passes a screenshot path on the command line, pumps frames until
 * the picture is written and a quit is requested, then probes that file at fixed positions. The
 * positions hold for a 1152×640 window with an 856×480 view.
 */
#include "engine/render/viewport3d.h"
#include "shell/crash_guard.h"
#include "studio/layout.h"
#include "studio/studio_fixture.h"
#include "support/console_capture.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Each channel is compared by itself: with the default tolerance, 20, 20, 20 matches 12 to 28 in
// red, green and blue.
bool near(const QColor& c, int r, int g, int b, int tolerance = 8) {
  return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
         std::abs(c.blue() - b) <= tolerance;
}

// Greys fail whatever their brightness, since blue must lead red by more than 30.
bool is_sky(const QColor& c) { return c.blue() > c.red() + 30 && c.blue() > 150; }

}  // namespace

using StudioPicture = StudioTest;

// Kept first: the screenshot test below ends the tree's run.
TEST_F(StudioPicture, WithoutAWorldSceneADaySkyOverADarkFloor) {
  EditorUIBuilder* studio = open(false);
  ASSERT_TRUE(studio && studio->is_built());
  auto* view = qobject_cast<engine::Viewport3D*>(studio->viewport_container.data());
  ASSERT_NE(view, nullptr);
  // A view without GL skips the test only if the machine has none to offer either; otherwise the
  // checks go on.
  if (!view->has_gl() && !engine::Viewport3D::gl_available()) GTEST_SKIP() << "no OpenGL 3.3 here";
  zvtest::pump_frames(2);
  const QImage img = view->grab_image();
  ASSERT_FALSE(img.isNull());
  EXPECT_TRUE(is_sky(img.pixelColor(img.width() / 2, 10)));
  // The floor lies below the camera's line of sight, in the lower middle.
  const QColor floor = img.pixelColor(img.width() / 2, img.height() - 40);
  EXPECT_FALSE(is_sky(floor));
  EXPECT_LT(floor.red(), 90);
}

TEST_F(StudioPicture, ScreenshotOfTheWholeWindowThenAnOrderlyExit) {
  const QString path = zvtest::temp_home() + QStringLiteral("/shot.png");
  // A picture left by an earlier run would fail the check that nothing is written in the first 80
  // frames.
  QFile::remove(path);
  zvtest::ConsoleCapture console;
  EditorUIBuilder* studio = open(true, {QStringLiteral("--screenshot=") + path, QStringLiteral("--screenshot=/nowhere/x.png")});
  ASSERT_TRUE(studio && studio->is_built());
  zvtest::pump_frames(80);
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_FALSE(zvtest::tree().quit_requested());
  zvtest::pump_frames(12);
  ASSERT_TRUE(QFile::exists(path));
  EXPECT_TRUE(zvtest::tree().quit_requested());
  EXPECT_EQ(CrashGuard::expected_exit_reason, "debug screenshot");
  EXPECT_TRUE(console.has("📸 Screenshot: " + path + " (1152×640)"));
  EXPECT_TRUE(console.has("📸 Window: 1152×640"));
  EXPECT_TRUE(console.has("📸 3D view: 856×480"));

  const QImage img(path);
  ASSERT_EQ(img.size(), QSize(1152, 640));
  // Menu, tool (below its controls) and tab bars in the panel colour; the
  // right column from 862.
  for (int y : {13, 125, 147}) EXPECT_TRUE(near(img.pixelColor(600, y), 20, 20, 20)) << y;
  EXPECT_TRUE(near(img.pixelColor(1000, 300), 20, 20, 20));
  // x 859 lies in the strip between the view's end at 856 and the right column's start at 862.
  EXPECT_TRUE(near(img.pixelColor(859, 400), 71, 71, 77));
  auto* view = qobject_cast<engine::Viewport3D*>(studio->viewport_container.data());
  if (view && view->has_gl()) {
    // The world fills x 0 to 856 below 160, sky at its top.
    EXPECT_TRUE(is_sky(img.pixelColor(400, 170)));
    EXPECT_TRUE(is_sky(img.pixelColor(850, 170)));
    EXPECT_FALSE(is_sky(img.pixelColor(870, 170)));
  }
}
