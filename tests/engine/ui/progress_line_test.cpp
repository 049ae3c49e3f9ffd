#include "engine/core/work_progress.h"
#include "engine/ui/progress_line.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using engine::ProgressLine;
using engine::WorkProgress;

namespace {

// The line redraws at most ten times a second: the text it shows within a second.
QString settled(const ProgressLine& line, const QString& expected) {
  QElapsedTimer t;
  t.start();
  while (line.text() != expected && t.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return line.text();
}

}  // namespace

// The line shows the work begun last that still runs, with its fraction, and
// hides when nothing runs.
TEST(ProgressLine, ShowsTheLatestWorkWithItsFractionAndHidesWhenAllEnds) {
  QWidget host;
  host.resize(400, 300);
  host.show();
  WorkProgress progress;
  ProgressLine line(&progress, &host);
  EXPECT_EQ(settled(line, ""), "");
  int a = 0, b = 0;
  progress.begin(&a, "Baking sculpture", 4);
  EXPECT_EQ(settled(line, "Baking sculpture: 0 / 4"), "Baking sculpture: 0 / 4");
  progress.advance(&a, 2);
  EXPECT_EQ(settled(line, "Baking sculpture: 2 / 4"), "Baking sculpture: 2 / 4");
  EXPECT_EQ(line.y() + line.height(), host.height()) << "along the bottom edge";
  progress.begin(&b, "Opening", 10);
  EXPECT_EQ(settled(line, "Opening: 0 / 10"), "Opening: 0 / 10");
  progress.end(&b);
  EXPECT_EQ(settled(line, "Baking sculpture: 2 / 4"), "Baking sculpture: 2 / 4");
  progress.begin(&a, "Baking sculpture", 6);  // begun again: from the start
  EXPECT_EQ(settled(line, "Baking sculpture: 0 / 6"), "Baking sculpture: 0 / 6");
  progress.end(&a);
  EXPECT_EQ(settled(line, ""), "");
  EXPECT_TRUE(progress.entries().isEmpty());
}

// `show` begins an entry or moves it on; a scope's entry ends with it, and a
// scope outliving its progress does nothing.
TEST(ProgressLine, ShowBeginsOrMovesOnAndAScopeEndsItsEntry) {
  WorkProgress progress;
  int changes = 0;
  QObject::connect(&progress, &WorkProgress::changed, [&] { ++changes; });
  int key = 0;
  progress.show(&key, "Receiving", 1, 4);
  progress.show(&key, "Receiving", 3, 6);
  progress.show(&key, "Receiving", 3, 6);
  ASSERT_EQ(progress.entries().size(), 1);
  EXPECT_EQ(progress.latest()->done, 3);
  EXPECT_EQ(progress.latest()->total, 6);
  EXPECT_EQ(changes, 2) << "an unchanged entry tells nobody";
  progress.end(&key);
  {
    engine::ProgressScope scope(&progress, "Inserting", 10);
    scope.advance(4);
    ASSERT_NE(progress.latest(), nullptr);
    EXPECT_EQ(progress.latest()->text, "Inserting");
    EXPECT_EQ(progress.latest()->done, 4);
  }
  EXPECT_TRUE(progress.entries().isEmpty());
  auto gone = std::make_unique<WorkProgress>();
  engine::ProgressScope orphan(gone.get(), "Building", 3);
  gone.reset();
  orphan.advance(2);  // no crash
}
