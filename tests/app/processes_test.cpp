// Both executables run as separate processes, as a player would start them.

#include "engine/core/file_util.h"
#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "support/http_standin.h"
#include "support/test_util.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Owns one child process and gathers what it prints. Text read by either wait is added to _out, so
// a line printed before a wait began still matches, and failure messages can show the whole run.
class Program {
public:
  Program(const char* exe, const QStringList& args, bool metrics = false) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The child copies the test's own environment, so the variable has to be taken out for a run
    // that must report metrics. Other runs keep whatever the test run has set.
    if (metrics) env.remove(QStringLiteral("ZOLVAR_NO_METRICS"));
    _p.setProcessEnvironment(env);
    // Standard output and standard error arrive as one stream, so readAll() in the waits sees
    // both.
    _p.setProcessChannelMode(QProcess::MergedChannels);
    _p.start(QStringLiteral(ZV_BIN_DIR "/") + QString::fromLatin1(exe), args);
    _p.waitForStarted(5000);
  }
  // A failed ASSERT leaves the test early, so the child is ended here; otherwise it would live on
  // into later tests.
  ~Program() {
    if (_p.state() != QProcess::NotRunning) {
      _p.kill();
      _p.waitForFinished(3000);
    }
  }
  bool wait_for_line(const QString& text, int ms = 8000) {
    return zvtest::wait_until([&] {
      _out += QString::fromUtf8(_p.readAll());
      return _out.contains(text);
    }, ms);
  }
  bool wait_for_exit(int ms = 8000) {
    return zvtest::wait_until([&] {
      _out += QString::fromUtf8(_p.readAll());
      return _p.state() == QProcess::NotRunning;
    }, ms);
  }
  // The program gets no chance to run its shutdown code, which is the state the crash test needs
  // to leave behind.
  void kill_hard() {
    _p.kill();  // SIGKILL: no notice at all
    _p.waitForFinished(3000);
  }
  int exit_code() const { return _p.exitCode(); }
  QString output() const { return _out; }

private:
  QProcess _p;
  QString _out;
};

// Gives the body of the first metrics post with this event name, or an empty map when none has
// come yet. Callers poll it with isEmpty().
QVariantMap find_event(const zvtest::HttpStandin& server, const QString& event) {
  for (const auto& r : server.requests()) {
    const QVariantMap b = engine::Json::parse(r.body).value.toMap();
    if (r.path == "/api/client/metrics" && b.value("event").toString() == event) return b;
  }
  return {};
}

}  // namespace

TEST(App, FaceChoiceOfBothExecutables) {
  struct Case {
    const char* exe;
    QStringList args;
    const char* scene;
  };
  const Case cases[] = {
      {"zolvar", {"--headless"}, "scenes/studio"},
      {"zolvar", {"--headless", "--client", "--offline", "--world=/tmp/w.zvproj", "--no-ipc"}, "scenes/game"},
      {"zolvar-client", {"--headless", "--no-ipc"}, "scenes/client_menu"},
      // A real program may try the address once the game scene joins: keep it on loopback.
      {"zolvar-client", {"--headless", "--no-ipc", "--join=127.0.0.2"}, "scenes/game"},
  };
  // Each Program ends with its pass of the loop, so one case is gone before the next starts.
  for (const Case& c : cases) {
    Program p(c.exe, c.args);
    EXPECT_TRUE(p.wait_for_line(QStringLiteral("Bootstrap: opening ") + c.scene)) << c.exe << " " << c.args.join(' ').toStdString() << "\n"
                                                                                  << p.output().toStdString();
  }
}

TEST(App, KilledClientIsReportedByTheNextStart) {
  zvtest::HttpStandin server;
  const QStringList args{QStringLiteral("--no-ipc"), QStringLiteral("--site=") + QString::fromUtf8(server.base())};
  {
    Program first("zolvar-client", args, true);
    // Killing waits for the "open" event, so the run is known to be under way when it dies.
    ASSERT_TRUE(zvtest::wait_until([&] { return !find_event(server, "open").isEmpty(); }, 8000)) << first.output().toStdString();
    first.kill_hard();
  }
  Program second("zolvar-client", args, true);
  ASSERT_TRUE(zvtest::wait_until([&] { return !find_event(server, "crash").isEmpty(); }, 8000)) << second.output().toStdString();
  const QString detail = find_event(server, "crash").value("detail").toString();
  // A process killed outright cannot record why it ended, so the report still has the running
  // state and no known reason.
  EXPECT_TRUE(detail.contains(QStringLiteral("State:    running\nReason:   unknown"))) << detail.toStdString();
  EXPECT_LE(detail.size(), 420);
}

TEST(App, SecondClientHandsItsLinkToTheFirst) {
  Program first("zolvar-client", {QStringLiteral("--headless")});
  // The first client must be listening before the second starts, or there would be nobody to take
  // the link.
  ASSERT_TRUE(first.wait_for_line(QStringLiteral("🎮 IPC: listening on 127.0.0.1:47321"))) << first.output().toStdString();
  Program second("zolvar-client", {QStringLiteral("--headless"), QStringLiteral("zolvar://join?code=ab12cd")});
  ASSERT_TRUE(second.wait_for_exit()) << second.output().toStdString();
  EXPECT_EQ(second.exit_code(), 0);
  EXPECT_TRUE(second.output().contains(QStringLiteral("🎮 IPC: link forwarded, closing this instance")));
  // The second instance must leave before it opens a scene.
  EXPECT_FALSE(second.output().contains(QStringLiteral("Bootstrap: opening")));
  EXPECT_TRUE(first.wait_for_line(QStringLiteral("🎮 IPC: command received: zolvar://join?code=ab12cd")));
  // A log that cannot be read becomes empty text, so the check below fails instead of the test
  // stopping on a missing value.
  const QByteArray log = engine::read_file(engine::Paths::user_data_file("client.log")).value_or(QByteArray());
  EXPECT_TRUE(log.contains("IPC command: zolvar://join?code=ab12cd\nIPC: opening the linked game\n"));
}
