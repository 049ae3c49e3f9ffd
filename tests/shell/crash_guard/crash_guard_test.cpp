/*
 * Plays out program runs for the crash guard inside one test process: adding a guard node to the
 * test tree stands for a start, and removing it for the exit. One run learns about the one before
 * it through files: a JSON marker with state, times and process id, a text trace of exit notes,
 * and the logs that a report quotes. A test writes these files as a previous run would have left
 * them, adds a guard and reads its report. The guard's static fields outlive each guard, so the
 * fixture resets them between cases.
 */
#include "shell/crash_guard.h"

#include "engine/core/clock.h"
#include "engine/core/file_util.h"
#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "engine/platform/os.h"
#include "engine/ui/windows.h"
#include "support/test_util.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Owns the guards a case makes. A case may hold several, either one after another as successive
// runs or side by side in the tree.
class Guard : public ::testing::Test {
protected:
  void SetUp() override {
    // A headless run announces its own exit, so with this left on no case could see an unexpected
    // one.
    zvtest::tree().set_headless(false);  // a window-like run unless a test says otherwise
    // Static, so a reason left by an earlier case would make this case's exit look announced.
    CrashGuard::expected_exit_reason.clear();
    CrashGuard::scene_switch_in_progress = false;
    // Each case starts from a first run: no marker, trace or logs of another case.
    QFile::remove(CrashGuard::session_path());
    QFile::remove(CrashGuard::trace_path());
    QFile::remove(engine::Paths::user_data_file("client.log"));
    // A leftover .log file in here would be quoted in the report instead of client.log.
    QDir(engine::Paths::user_data_file("logs")).removeRecursively();
  }
  void TearDown() override {
    // A guard already taken out by leave() has no parent and only needs deleting.
    for (CrashGuard* g : guards) {
      if (g->parent_node()) g->parent_node()->remove_child(g);
      delete g;
    }
    zvtest::tree().set_headless(true);
    // Reset after the loop, because taking a guard out of the tree there may still ask for a
    // stack.
    CrashGuard::set_call_stack_source({});
  }
  // When this returns, the guard has already judged the old marker, so whatever a previous run
  // should have left must be written before the call.
  CrashGuard* add_guard() {
    auto* g = new CrashGuard();
    guards.push_back(g);
    zvtest::tree().root()->add_child(g);
    return g;
  }
  // Only detaches the guard, which runs its exit path. The object stays in the list and is freed
  // in TearDown.
  void leave(CrashGuard* g) { zvtest::tree().root()->remove_child(g); }
  static void write_marker(const QVariantMap& m) {
    engine::write_file_atomic(CrashGuard::session_path(), engine::Json::write(m));
  }
  // The read result is dereferenced unchecked, so call this only when a marker exists. JSON that
  // is not an object comes back as an empty map.
  static QVariantMap marker() {
    return engine::Json::parse(*engine::read_file(CrashGuard::session_path())).value.toMap();
  }
  static QString trace() { return QString::fromUtf8(engine::read_file(CrashGuard::trace_path()).value_or(QByteArray())); }
  // The default for last_seen is evaluated at each call, so a marker counts as fresh unless the
  // test passes an older time.
  static QVariantMap running(qint64 pid, const QString& last_seen = engine::Clock::local_datetime_string()) {
    return {{"state", "running"}, {"started", "2026-01-01T10:00:00"}, {"last_seen", last_seen},
            {"engine", "0.1.0"}, {"pid", pid}};
  }
  std::vector<CrashGuard*> guards;
};

}  // namespace

TEST_F(Guard, KilledRunIsReportedWithUnknownReasonAndTheLogBeforeThisRun) {
  // This id is far above the highest one Linux hands out, so no live process can answer to it.
  write_marker(running(999999999));
  // Each run starts its section of client.log with a header line. The last section belongs to the
  // run now starting, so the report must quote what stands before the last header, without the
  // blank line between them.
  engine::write_file_atomic(engine::Paths::user_data_file("client.log"),
                            "=== Zolvar Client 0.7 ===\nold line\n\n=== Zolvar Client 0.7 ===\nthis run\n");
  CrashGuard* g = add_guard();
  ASSERT_TRUE(g->has_pending_report());
  const QStringList lines = g->read_crash_report().split('\n');
  // Stops the case before the indexing below could run past the end of a shorter report.
  ASSERT_GE(lines.size(), 10);
  EXPECT_EQ(lines[0], QStringLiteral("Started:  2026-01-01T10:00:00"));
  // Labels fill ten characters. "Last seen:" uses all ten, so the year follows with no space,
  // while "Started:" gets two.
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Last seen:20")));
  EXPECT_EQ(lines[2], QStringLiteral("State:    running"));
  EXPECT_EQ(lines[3], QStringLiteral("Reason:   unknown"));
  EXPECT_EQ(lines[4], QStringLiteral("Engine:   0.1.0"));
  EXPECT_EQ(lines[5], QStringLiteral("PID:      999999999"));
  EXPECT_EQ(lines[6], QStringLiteral("Platform: ") + engine::Os::name());
  EXPECT_EQ(lines[7], QString());
  // 25 characters of header, a line break and 8 of text give 34, the count the log heading must
  // state.
  const QString log = QStringLiteral("=== Zolvar Client 0.7 ===\nold line");
  EXPECT_TRUE(g->read_crash_report().endsWith(
      QStringLiteral("---------- last log (%1 chars) ----------\n").arg(log.size()) + log));
  EXPECT_EQ(g->read_crash_log(), g->read_crash_report());
  // This run's marker replaces the old one.
  EXPECT_EQ(marker().value("state").toString(), QStringLiteral("running"));
  EXPECT_EQ(marker().value("pid").toLongLong(), engine::Os::process_id());
}

TEST_F(Guard, RunningMarkerOfAnotherLiveProcessIsNoCrash) {
  // The parent process plays a second running instance: it is alive, its id differs from ours and
  // last_seen is the current time.
  write_marker(running(qint64(getppid())));
  EXPECT_FALSE(add_guard()->has_pending_report());
  // Not refreshed for long: its writer is gone, whatever now has that id.
  write_marker(running(qint64(getppid()), QDateTime::currentDateTime().addSecs(-600).toString(Qt::ISODate)));
  EXPECT_TRUE(add_guard()->has_pending_report());
}

TEST_F(Guard, RunKilledButNotYetReapedIsStillACrash) {
  // A parent that has not waited for its killed child keeps the id answering.
  const pid_t child = fork();
  // _exit skips the exit handlers and the buffered output the child inherited from the test
  // program.
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  // In the stat file the state letter follows the command name in parentheses, so ") Z" means the
  // child is dead but not yet waited for.
  zvtest::wait_until([&] {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
    return stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z");
  }, 2000);
  EXPECT_FALSE(CrashGuard::process_alive(child));
  write_marker(running(qint64(child)));
  CrashGuard* g = add_guard();
  EXPECT_TRUE(g->has_pending_report());
  // Waiting any earlier would free the id and end the very state this case is about.
  waitpid(child, nullptr, 0);
  g->clear_crash_log();
}

TEST_F(Guard, WithdrawnExitCountsAsNoneAnnounced) {
  CrashGuard* g = add_guard();
  // The reason is stored first and then taken back, so the guard must judge the exit as if nobody
  // had asked for it.
  CrashGuard::expect_exit(QStringLiteral("window close"));
  CrashGuard::withdraw_exit();
  EXPECT_TRUE(CrashGuard::expected_exit_reason.isEmpty());
  EXPECT_TRUE(trace().contains(QStringLiteral("exit withdrawn: window close")));
  leave(g);
  EXPECT_EQ(marker().value("state").toString(), QStringLiteral("unexpected"));
  write_marker({{"state", "closed"}});
}

TEST_F(Guard, UnannouncedExitIsMarkedUnexpectedAndReportedNextTime) {
  CrashGuard::set_call_stack_source([] {
    QStringList s;
    for (int i = 1; i <= 8; ++i) s << QStringLiteral("f%1").arg(i);
    return s;
  });
  CrashGuard* g = add_guard();
  EXPECT_FALSE(g->has_pending_report());
  leave(g);
  const QVariantMap m = marker();
  EXPECT_EQ(m.value("state").toString(), QStringLiteral("unexpected"));
  EXPECT_EQ(m.value("reason").toString(), QStringLiteral("engine exit (no quit was requested)"));
  EXPECT_TRUE(trace().contains(QStringLiteral("  UNEXPECTED EXIT: engine exit (no quit was requested)\n")));
  // Of the eight frames supplied, the first two are left out of the trace.
  EXPECT_TRUE(trace().contains(QStringLiteral("  stack: f3 | f4 | f5 | f6 | f7 | f8\n")));

  CrashGuard* next = add_guard();
  ASSERT_TRUE(next->has_pending_report());
  EXPECT_TRUE(next->read_crash_report().contains(QStringLiteral("State:    unexpected\nReason:   engine exit (no quit was requested)")));
  EXPECT_TRUE(next->read_crash_report().contains(QStringLiteral("\n---------- exit trace ----------\n")));
  // SetUp removed each log, so the report carries this sentence in place of log text.
  EXPECT_TRUE(next->read_crash_report().contains(QStringLiteral("(the previous session log is empty or was not written)")));
  next->clear_crash_log();
  EXPECT_FALSE(next->has_pending_report());
  // Clearing replaces the whole marker, so the reason and the other keys go as well, and the next
  // start finds nothing to report.
  EXPECT_EQ(marker(), (QVariantMap{{"state", "closed"}}));
}

TEST_F(Guard, ClosingTheMainWindowIsAnOrderlyExit) {
  QMainWindow window;
  engine::ui::Windows::set_main_window(&window);
  window.show();
  CrashGuard* g = add_guard();
  // Closing a visible window sends its close event at once, so the reason is already stored when
  // the next line reads it.
  window.close();
  EXPECT_EQ(CrashGuard::expected_exit_reason, QStringLiteral("window close"));
  EXPECT_TRUE(trace().contains(QStringLiteral("  expected exit: window close\n")));
  leave(g);
  EXPECT_EQ(marker(), (QVariantMap{{"state", "closed"}}));
  // A new process would begin without a reason; here the static one from the first run must be
  // emptied by hand.
  CrashGuard::expected_exit_reason.clear();
  EXPECT_FALSE(add_guard()->has_pending_report());
  // The window is a local variable, so the registered pointer is dropped before it dangles.
  engine::ui::Windows::set_main_window(nullptr);
}

TEST_F(Guard, HeadlessRunAnnouncesItselfAndEndsClosed) {
  zvtest::tree().set_headless(true);
  write_marker(running(999999999));
  CrashGuard* g = add_guard();
  EXPECT_TRUE(trace().contains(QStringLiteral("  expected exit: headless run\n")));
  // Nobody called expect_exit, yet the run ends as closed, because the guard stored the headless
  // reason itself on entering the tree.
  leave(g);
  EXPECT_EQ(marker(), (QVariantMap{{"state", "closed"}}));
}

TEST_F(Guard, GuardStartedDuringASceneSwitchMakesNoReport) {
  write_marker(running(999999999));
  CrashGuard::begin_scene_switch();
  EXPECT_FALSE(add_guard()->has_pending_report());
  // The mark was used up by the report it suppressed, so it cannot hide a later crash too.
  EXPECT_FALSE(CrashGuard::scene_switch_in_progress);
  // Only a marker worth reporting clears the mark.
  write_marker({{"state", "closed"}});
  CrashGuard::begin_scene_switch();
  add_guard();
  EXPECT_TRUE(CrashGuard::scene_switch_in_progress);
}

TEST_F(Guard, MarkersThatGiveNoReport) {
  // In turn: an orderly end, text that is not JSON, JSON that is not an object, and a state that
  // is neither running nor unexpected.
  for (const QByteArray& text : {QByteArray("{\"state\":\"closed\"}"), QByteArray("not json"), QByteArray("[1,2]"),
                                 QByteArray("{\"state\":\"paused\"}")}) {
    // Written anew on each pass, so every guard judges the text under test and not what an earlier
    // guard left.
    engine::write_file_atomic(CrashGuard::session_path(), text);
    EXPECT_FALSE(add_guard()->has_pending_report()) << text.constData();
  }
}

TEST_F(Guard, TraceKeepsItsNewest8000CharactersAndTheReportItsLast4000Bytes) {
  // Padded to four digits, so the last note reads 0399.
  for (int i = 0; i < 400; ++i) CrashGuard::note(QStringLiteral("note number %1").arg(i, 4, 10, QLatin1Char('0')));
  const QString t = trace();
  EXPECT_LE(t.size(), 8000);
  EXPECT_TRUE(t.endsWith(QStringLiteral("  note number 0399\n")));
  write_marker(running(999999999));
  const QString report = add_guard()->read_crash_report();
  // 33 is the length of the heading with its line break, so the range runs from the first trace
  // character to the blank line that ends the section.
  const int from = report.indexOf(QStringLiteral("---------- exit trace ----------\n")) + 33;
  const int to = report.indexOf(QStringLiteral("\n\n"), from);
  EXPECT_LE(to - from, 4000);
  EXPECT_TRUE(report.mid(from, to - from).endsWith(QStringLiteral("note number 0399")));
}

TEST_F(Guard, NewestPlatformLogWinsOverTheClientLog) {
  const QString dir = engine::Paths::user_data_file("logs");
  QDir().mkpath(dir);
  // Sets the modification time after writing, since the write itself would make the file new. The
  // explicit ages keep the order independent of how fast the files are written.
  auto write_at = [&](const QString& name, const QByteArray& text, int age_s) {
    const QString p = dir + '/' + name;
    engine::write_file_atomic(p, text);
    QFile f(p);
    f.open(QIODevice::ReadWrite);
    f.setFileTime(QDateTime::currentDateTime().addSecs(-age_s), QFileDevice::FileModificationTime);
  };
  write_at("old.log", "old platform log", 100);
  // 13003 characters, of which the report keeps the last 12000: 11997 times n and then END.
  write_at("newer.log", QByteArray(13000, 'n') + "END", 50);
  // Younger than the expected winner but passed over as this run's own log; the next file is
  // younger still but does not end in .log.
  write_at("zolvar.log", "this run's own log", 1);
  write_at("notes.txt", "not a log", 0);
  engine::write_file_atomic(engine::Paths::user_data_file("client.log"), "client text");
  write_marker(running(999999999));
  const QString report = add_guard()->read_crash_report();
  EXPECT_TRUE(report.contains(QStringLiteral("---------- last log (12000 chars) ----------\n")));
  EXPECT_TRUE(report.endsWith(QStringLiteral("END")));
  EXPECT_FALSE(report.contains(QStringLiteral("client text")));
}

TEST_F(Guard, PauseClosesResumeRunsAgainAndTheHeartbeatRefreshes) {
  CrashGuard* g = add_guard();
  CrashGuard::expect_exit(QStringLiteral("game menu quit"));
  // With a closed marker on disk, a program that ends while paused gives no report at its next
  // start.
  g->on_paused();
  EXPECT_EQ(marker(), (QVariantMap{{"state", "closed"}}));
  g->on_resumed();
  // The announced quit did not happen, so the reason is dropped and a later exit is judged afresh.
  EXPECT_TRUE(CrashGuard::expected_exit_reason.isEmpty());
  EXPECT_EQ(marker().value("state").toString(), QStringLiteral("running"));
  // Removed so that its return proves a heartbeat wrote it: not yet after 14 seconds, but by 14 +
  // 1.5 = 15.5.
  QFile::remove(CrashGuard::session_path());
  zvtest::tree().step(14.0);
  EXPECT_FALSE(QFile::exists(CrashGuard::session_path()));
  zvtest::tree().step(1.5);
  EXPECT_TRUE(QFile::exists(CrashGuard::session_path()));
}
