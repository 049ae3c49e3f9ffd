#include "engine/core/work_progress.h"
#include "engine/ui/progress_line.h"

#include <QWidget>
#include <gtest/gtest.h>

using engine::ProgressLine;
using engine::WorkProgress;

// The line shows the work begun last that still runs, with its fraction, and
// hides when nothing runs.
TEST(ProgressLine, ShowsTheLatestWorkWithItsFractionAndHidesWhenAllEnds) {
  QWidget host;
  host.resize(400, 300);
  host.show();
  WorkProgress progress;
  ProgressLine line(&progress, &host);
  EXPECT_EQ(line.text(), "");
  int a = 0, b = 0;
  progress.begin(&a, "Baking sculpture", 4);
  EXPECT_EQ(line.text(), "Baking sculpture: 0 / 4");
  progress.advance(&a, 2);
  EXPECT_EQ(line.text(), "Baking sculpture: 2 / 4");
  EXPECT_EQ(line.y() + line.height(), host.height()) << "along the bottom edge";
  progress.begin(&b, "Opening", 10);
  EXPECT_EQ(line.text(), "Opening: 0 / 10");
  progress.end(&b);
  EXPECT_EQ(line.text(), "Baking sculpture: 2 / 4");
  progress.begin(&a, "Baking sculpture", 6);  // begun again: from the start
  EXPECT_EQ(line.text(), "Baking sculpture: 0 / 6");
  progress.end(&a);
  EXPECT_EQ(line.text(), "");
  EXPECT_TRUE(progress.entries().isEmpty());
}
