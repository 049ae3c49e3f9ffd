// The process-wide manager runs HTTP on a thread of its own. Left alive past
// the application, that thread handles events while the application is torn
// down, and the program crashed now and then on its way out. A program that
// made a request ends with the manager gone before the application.

#include "engine/platform/http_request.h"
#include "support/http_standin.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QProcess>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

constexpr char CHILD[] = "ZV_HTTP_EXIT_CHILD";

// Says, after main has returned and the application is gone, whether the
// manager still lives.
struct ReportAtExit {
  QPointer<QNetworkAccessManager> manager;
  ~ReportAtExit() {
    std::printf("manager at exit: %s\n", manager ? "alive" : "gone");
    std::fflush(stdout);
  }
};

}  // namespace

// The child half: runs only inside the program the test below starts.
TEST(HttpManagerAtExit, ChildMakesARequestAndEnds) {
  if (!qEnvironmentVariableIsSet(CHILD)) GTEST_SKIP() << "run by ManagerGoesBeforeTheApplication";
  zvtest::HttpStandin server;
  engine::HttpRequest req;
  bool done = false;
  QObject::connect(&req, &engine::HttpRequest::finished, &req, [&](const engine::HttpRequest::Response&) { done = true; });
  ASSERT_TRUE(req.get(QUrl(QString::fromUtf8(server.base() + "/x"))));
  ASSERT_TRUE(zvtest::wait_until([&] { return done; }, 4000));
  static ReportAtExit report;
  report.manager = engine::HttpRequest::manager();
}

TEST(HttpManagerAtExit, ManagerGoesBeforeTheApplication) {
  if (qEnvironmentVariableIsSet(CHILD)) GTEST_SKIP();
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(CHILD), QStringLiteral("1"));
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=HttpManagerAtExit.ChildMakesARequestAndEnds")});
  ASSERT_TRUE(child.waitForFinished(30000));
  const QString out = QString::fromUtf8(child.readAllStandardOutput());
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("manager at exit: gone"))) << out.toStdString();
}
