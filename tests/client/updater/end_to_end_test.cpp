// A copy of the Client in its own install folder updates itself from the
// local web service: it downloads the signed package, quits, and the apply
// script starts the new build with the same arguments.

#include "support/web_service_process.h"
#include "updater_fixture.h"

#include <QProcessEnvironment>

using namespace updtest;

namespace {

class EndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    install = dir.filePath(QStringLiteral("install"));
    QDir().mkpath(install + QStringLiteral("/resources/misc"));
    program = install + QStringLiteral("/ZolvarClient.x86_64");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZV_CLIENT_EXE), program));
    // A plain resource file beside the program wins over the shipped key.
    write_all(install + QStringLiteral("/resources/misc/update_public_key.pem"), test_keys().public_pem);

    // The new build: a program that notes the arguments it was started with.
    const QString zip = dir.filePath(QStringLiteral("client-b203.zip"));
    ASSERT_TRUE(signed_zip(zip,
                           {{QStringLiteral("ZolvarClient.x86_64"), recorder_script(args_file())},
                            {QStringLiteral("resources/misc/padding.dat"), QByteArray(4096, 'p')}},
                           QStringLiteral("0.9 client-b203")));
    int code = -1;
    package_path = zvtest::web_admin(QStringLiteral(ZV_WEB_STANDIN), data(),
                                     {QStringLiteral("publish-update"), QStringLiteral("client"), QStringLiteral("linux"),
                                      QStringLiteral("0.9 client-b203"), zip},
                                     {}, &code);
    ASSERT_EQ(code, 0) << package_path.toStdString();
    server = std::make_unique<zvtest::WebServiceProcess>(QStringLiteral(ZV_WEB_STANDIN), data());
    ASSERT_TRUE(server->wait_for(QStringLiteral("\n")));
    ASSERT_GT(server->port(), 0);
  }

  // The apply script starts a build detached from the test: whatever runs from
  // the install folder afterwards (the new build, or the old one restarted after
  // a failed update) is ended here, so no Client outlives the test.
  void TearDown() override {
    kill_started_from(install);
  }

  QString data() const { return dir.filePath(QStringLiteral("web.sqlite")); }
  QString args_file() const { return dir.filePath(QStringLiteral("restarted-with.txt")); }
  QString site() const { return QStringLiteral("http://127.0.0.1:%1").arg(server->port()); }

  // Starts the installed Client as a user would, checks allowed.
  void start(QProcess& p, const QStringList& args) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.remove(QStringLiteral("ZOLVAR_NO_UPDATE"));
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    ASSERT_TRUE(p.waitForStarted(5000));
  }

  QTemporaryDir dir;
  QString install;
  QString program;
  QString package_path;
  std::unique_ptr<zvtest::WebServiceProcess> server;
};

}  // namespace

TEST_F(EndToEnd, TheClientUpdatesItselfAndRestartsWithItsArguments) {
  const QStringList args{QStringLiteral("--client"), QStringLiteral("--no-ipc"), QStringLiteral("--site=") + site(),
                         QStringLiteral("--world=it's mine.zvproj")};
  QProcess client;
  start(client, args);
  ASSERT_TRUE(client.waitForFinished(30000)) << client.readAll().toStdString();
  EXPECT_EQ(client.exitCode(), 0) << client.readAll().toStdString();

  ASSERT_TRUE(zvtest::wait_until([&] { return QFileInfo(args_file()).size() > 0; }, 15000));
  QStringList restarted = QString::fromUtf8(read_all(args_file())).split(QLatin1Char('\n'));
  restarted.removeAll(QString());
  EXPECT_EQ(restarted, args);

  const QString log = QString::fromUtf8(read_all(data_file(QStringLiteral("client.log"))));
  EXPECT_TRUE(log.contains(QStringLiteral("[update] download ") + site() + package_path +
                           QStringLiteral(" -> 0.9 client-b203\n")))
      << log.toStdString();
  EXPECT_TRUE(server->output().contains(QStringLiteral("GET /api/client/latest 200")));
}

TEST_F(EndToEnd, NoUpdateAsksNothing) {
  QProcess client;
  start(client, {QStringLiteral("--client"), QStringLiteral("--no-ipc"), QStringLiteral("--no-update"),
                 QStringLiteral("--site=") + site()});
  // Well past the moment a check would go out.
  EXPECT_FALSE(client.waitForFinished(4000));
  client.kill();
  client.waitForFinished(3000);
  EXPECT_FALSE(server->output().contains(QStringLiteral("/api/client/latest")));
  EXPECT_FALSE(server->output().contains(QStringLiteral("/downloads/")));
  EXPECT_FALSE(QFile::exists(args_file()));
}
