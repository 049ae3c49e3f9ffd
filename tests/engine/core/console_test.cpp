#include "engine/core/console.h"
#include "support/console_capture.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace {

struct Heard {
  QString line;
  QThread* thread;
};

}  // namespace

// Listeners are widgets and plain lists of the main thread: a line written on
// a worker must reach them there, never on the worker while the main thread
// reads or changes them.
TEST(Console, ListenersHearEveryLineOnTheMainThread) {
  std::vector<Heard> heard;
  const int id = engine::Console::add_listener(
      [&heard](const QString& l, engine::LogLevel) { heard.push_back({l, QThread::currentThread()}); });
  // Removed however the test ends: a listener left behind would write into this frame.
  struct Drop {
    int id;
    ~Drop() { engine::Console::remove_listener(id); }
  } drop{id};
  QThread* main = QThread::currentThread();

  engine::print(QStringLiteral("from main"));
  ASSERT_EQ(heard.size(), 1u);  // at once
  EXPECT_EQ(heard[0].line, "from main");

  std::thread worker([] { engine::print(QStringLiteral("from worker")); });
  worker.join();
  EXPECT_EQ(heard.size(), 1u) << "heard on the worker";
  QCoreApplication::processEvents();

  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[1].line, "from worker");
  for (const Heard& h : heard) EXPECT_EQ(h.thread, main) << h.line.toStdString();
}

// The shape of the fault: a worker prints while the main thread adds and drops
// listeners and reads what they caught. Every worker line is caught once.
TEST(Console, AWorkerPrintingWhileListenersComeAndGoIsSafe) {
  constexpr int lines_written = 5000;
  engine::Console::set_echo(false);
  std::atomic<bool> done{false};
  std::thread worker([&done] {
    for (int i = 0; i < lines_written; ++i) engine::print(QStringLiteral("[PERF] worker line"));
    done = true;
  });
  int caught = 0;
  auto round = [&caught] {
    zvtest::ConsoleCapture capture;
    engine::print(QStringLiteral("main line"));
    QCoreApplication::processEvents();
    caught += capture.count(QStringLiteral("[PERF]"));
  };
  while (!done.load()) round();
  worker.join();
  round();
  engine::Console::set_echo(true);
  EXPECT_EQ(caught, lines_written);
}
