#include "shell/quit_signals.h"

#include "support/test_util.h"

#include <csignal>
#include <gtest/gtest.h>

TEST(QuitSignals, EachOrdinaryEndBySignalReachesTheMainLoopByName) {
  QStringList heard;
  {
    QuitSignals signals_([&](const QString& name) { heard << name; });
    for (int number : {SIGTERM, SIGINT, SIGHUP}) ::raise(number);
    // The process is still here: none of the three ended it.
    ASSERT_TRUE(zvtest::wait_until([&] { return heard.size() == 3; }, 3000));
  }
  EXPECT_EQ(heard, (QStringList{"SIGTERM", "SIGINT", "SIGHUP"}));
  // Once gone it leaves the default handling, so a later signal ends the process as usual.
  struct sigaction now = {};
  ::sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}
