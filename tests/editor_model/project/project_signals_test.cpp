/*
 * Checks the FPS line that ProjectSignals prints when the command line carries --fps-log: once at
 * the start, then every two seconds of frame time. The fixture installs the arguments and a fake
 * window source first and only then puts the node in the tree, because the first line is expected
 * as soon as start() returns. Both settings are static, so teardown resets them for the next test.
 */
#include "support/console_capture.h"
#include "editor_model/project_signals.h"
#include "engine/platform/os.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

namespace {
class FpsLog : public ::testing::Test {
protected:
  void TearDown() override {
    if (node) {
      zvtest::tree().root()->remove_child(node);
      delete node;
    }
    ProjectSignals::set_window_stats_source({});
    engine::Os::reset_command_line();
  }
  void start(const QStringList& args) {
    engine::Os::set_command_line(args);
    ProjectSignals::set_window_stats_source([] {
      ProjectSignals::WindowStats s;
      s.draws = 12;
      s.objects = 34;
      s.window = QSize(1280, 720);
      s.vsync = QStringLiteral("enabled");
      return std::optional<ProjectSignals::WindowStats>(s);
    });
    node = new ProjectSignals();
    zvtest::tree().root()->add_child(node);
  }
  ProjectSignals* node = nullptr;
};
}  // namespace

TEST_F(FpsLog, ReportsAtStartAndEveryTwoSeconds) {
  zvtest::ConsoleCapture console;
  start({QStringLiteral("--"), QStringLiteral("--fps-log")});
  EXPECT_EQ(ProjectSignals::get_instance(), node);
  EXPECT_EQ(console.count(QStringLiteral("FPS=")), 1);
  // Frames advance by 1/60 s, so 110 give 1.83 s, 130 give 2.17 s and 250 give 4.17 s.
  zvtest::pump_frames(110);  // 1.83 s
  EXPECT_EQ(console.count(QStringLiteral("FPS=")), 1);
  zvtest::pump_frames(20);  // past 2 s
  EXPECT_EQ(console.count(QStringLiteral("FPS=")), 2);
  zvtest::pump_frames(120);
  EXPECT_EQ(console.count(QStringLiteral("FPS=")), 3);
  const QString line = console.lines.filter(QStringLiteral("FPS=")).last();
  EXPECT_TRUE(line.startsWith(QStringLiteral("📈 FPS="))) << line.toStdString();
  // A steady frame lasts 1000 / 60 = 16.7 ms.
  EXPECT_TRUE(line.contains(QStringLiteral(" spike_ms=16.7 "))) << line.toStdString();
  EXPECT_TRUE(line.contains(QStringLiteral(" draws=12 objects=34 window=1280x720 2d_scale=1 3d_scale=1 vsync=enabled")))
      << line.toStdString();
}

TEST_F(FpsLog, SilentWithoutTheOptionOrWithoutAWindow) {
  zvtest::ConsoleCapture console;
  start({});
  zvtest::pump_frames(130);
  EXPECT_EQ(console.count(QStringLiteral("FPS=")), 0);
  EXPECT_FALSE(node->fps_log_enabled());

  // Without a window source the report is an empty string.
  ProjectSignals::set_window_stats_source({});
  EXPECT_EQ(node->report_fps(), QString());
}
