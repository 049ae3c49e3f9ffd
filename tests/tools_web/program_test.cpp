// The service as a program: its first line, its admin commands and request
// lines; and the Client reaching it with --site=.

#include "support/test_util.h"
#include "support/web_service_process.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "web_fixture.h"

namespace {

// A password goes in through input and not through args, so it does not become part of the command
// line.
QString admin(const QString& data, const QStringList& args, const QByteArray& input = {}, int* code = nullptr) {
  return zvtest::web_admin(QStringLiteral(ZV_WEB_STANDIN), data, args, input, code);
}

class Server : public zvtest::WebServiceProcess {
public:
  explicit Server(const QString& data, const QStringList& extra = {})
      : WebServiceProcess(QStringLiteral(ZV_WEB_STANDIN), data, extra) {}
};

// Blocks until the reply is finished, running the asynchronous request inside wait_until. If no
// answer comes in 10 s the status attribute is missing and status becomes 0, which matches none of
// the expected codes.
QJsonObject post(quint16 port, const QString& path, const QJsonObject& body, int* status) {
  QNetworkAccessManager nam;
  QNetworkRequest req(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)));
  req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  QNetworkReply* reply = nam.post(req, QJsonDocument(body).toJson());
  zvtest::wait_until([&] { return reply->isFinished(); }, 10000);
  *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // The body is read for refusals too, since a 401 carries a message. A body that is not a JSON
  // object gives an empty one.
  const QJsonObject out = QJsonDocument::fromJson(reply->readAll()).object();
  reply->deleteLater();
  return out;
}

}  // namespace

// Admin commands and the server are separate processes that share one database file, so what a
// command writes is tested through what the server then answers.
TEST(Program, AdminCommandsThenServingOnAFreePort) {
  QTemporaryDir dir;
  const QString data = dir.filePath(QStringLiteral("web.sqlite"));
  int code = -1;
  EXPECT_EQ(admin(data, {QStringLiteral("add-user"), QStringLiteral("ann")}, "pw of ann\n", &code), QStringLiteral("user ann added"));
  EXPECT_EQ(code, 0);
  // Exit codes tell two failures apart: 1 for a known command that could not be carried out, here
  // a name already taken, and 2 for an unknown command.
  admin(data, {QStringLiteral("add-user"), QStringLiteral("ann")}, "again\n", &code);
  EXPECT_EQ(code, 1);
  admin(data, {QStringLiteral("no-such-command")}, {}, &code);
  EXPECT_EQ(code, 2);
  QFile world(dir.filePath(QStringLiteral("castle.zvproj")));
  ASSERT_TRUE(world.open(QIODevice::WriteOnly));
  world.write(webtest::small_world());
  // Closing flushes the world to disk before another process opens it by name.
  world.close();
  // The command prints the bare game id, which is why its output can be handed straight to
  // play-code as an argument.
  const QString game = admin(data, {QStringLiteral("publish-game"), QStringLiteral("ann"), QStringLiteral("Castle"), world.fileName()});
  EXPECT_EQ(game.size(), 24) << game.toStdString();
  const QString play = admin(data, {QStringLiteral("play-code"), QStringLiteral("ann"), game});
  EXPECT_GE(play.size(), 32);

  Server server(data);
  // The port is read from the program's output, so its first line must be complete before port()
  // is asked.
  ASSERT_TRUE(server.wait_for(QStringLiteral("\n"))) << server.output().toStdString();
  const quint16 port = server.port();
  ASSERT_GT(port, 0) << server.output().toStdString();

  int status = 0;
  const QJsonObject wrong = post(port, QStringLiteral("/api/client/login"),
                                 {{QStringLiteral("username"), QStringLiteral("ann")}, {QStringLiteral("password"), QStringLiteral("nope")}}, &status);
  EXPECT_EQ(status, 401);
  EXPECT_FALSE(wrong.value(QStringLiteral("message")).toString().isEmpty());
  const QJsonObject ok = post(port, QStringLiteral("/api/client/login"),
                              {{QStringLiteral("username"), QStringLiteral("ann")}, {QStringLiteral("password"), QStringLiteral("pw of ann")}}, &status);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(ok.value(QStringLiteral("user")).toObject().value(QStringLiteral("username")).toString(), QStringLiteral("ann"));
  post(port, QStringLiteral("/api/client/handshake"), {{QStringLiteral("code"), play}}, &status);
  EXPECT_EQ(status, 200);
  // The same code a second time gets 401: a play code is good for one handshake.
  post(port, QStringLiteral("/api/client/handshake"), {{QStringLiteral("code"), play}}, &status);
  EXPECT_EQ(status, 401);

  // An admin command while the service runs is seen at once.
  admin(data, {QStringLiteral("add-user"), QStringLiteral("bob")}, "pw of bob\n", &code);
  EXPECT_EQ(code, 0);
  post(port, QStringLiteral("/api/client/login"),
       {{QStringLiteral("username"), QStringLiteral("bob")}, {QStringLiteral("password"), QStringLiteral("pw of bob")}}, &status);
  EXPECT_EQ(status, 200);

  // Request lines reach the test through a pipe and may lag behind the answers, so the output is
  // read after the line of the second handshake has arrived.
  ASSERT_TRUE(server.wait_for(QStringLiteral("POST /api/client/handshake 401\n"))) << server.output().toStdString();
  const QString out = server.output();
  // Matching both lines as one string checks their order and that nothing was printed between
  // them.
  EXPECT_TRUE(out.contains(QStringLiteral("POST /api/client/login 401\nPOST /api/client/login 200\n"))) << out.toStdString();
  // The password, the play code and the token all passed through the service, and none may turn up
  // in its output.
  EXPECT_FALSE(out.contains(QStringLiteral("pw of ann")));
  EXPECT_FALSE(out.contains(play));
  EXPECT_FALSE(out.contains(ok.value(QStringLiteral("token")).toString()));
}

// Runs the real client against the real service, then opens the database directly to see what was
// stored.
TEST(Program, ClientUsageEventReachesTheService) {
  QTemporaryDir dir;
  const QString data = dir.filePath(QStringLiteral("web.sqlite"));
  Server server(data);
  ASSERT_TRUE(server.wait_for(QStringLiteral("\n")));
  ASSERT_GT(server.port(), 0);

  QProcess client;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Lets the client start on a machine without a display.
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // The environment is copied from the one running the tests, so this variable is taken out in
  // case it is set there.
  env.remove(QStringLiteral("ZOLVAR_NO_METRICS"));
  client.setProcessEnvironment(env);
  client.setProcessChannelMode(QProcess::MergedChannels);
  client.start(QStringLiteral(ZV_BIN_DIR "/zolvar-client"),
               {QStringLiteral("--no-ipc"), QStringLiteral("--no-update"),
                QStringLiteral("--site=http://127.0.0.1:%1").arg(server.port())});
  // The result is kept and asserted after the client is stopped, because a failing ASSERT returns
  // at once and would skip the kill.
  const bool reached = server.wait_for(QStringLiteral("POST /api/client/metrics 200\n"), 15000);
  client.kill();
  client.waitForFinished(3000);
  ASSERT_TRUE(reached) << server.output().toStdString() << "\n" << client.readAll().toStdString();
  zvweb::WebData stored(60);
  // The server still has the same file open, so this is a second reader beside it.
  ASSERT_TRUE(stored.open(data, nullptr));
  const QList<zvweb::UsageEvent> events = stored.activity.usage_events(10);
  ASSERT_FALSE(events.isEmpty());
  // The list runs from newest to oldest, so last() is the first event the client sent, even if
  // others have followed.
  EXPECT_EQ(events.last().event, QStringLiteral("open"));
  EXPECT_EQ(events.last().version, QStringLiteral("0.7 client-b202"));
  EXPECT_EQ(events.last().client_id.size(), 32);
}
