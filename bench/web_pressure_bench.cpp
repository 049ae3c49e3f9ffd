// The local web service under hostile load, as a program on a free port:
// another user's search while eight clients guess passwords (against the
// same search alone), and a new sign-in while 1,100 idle connections are
// held open (against a 2 s target).

#include "support/timing.h"
#include "support/web_standin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

int fail(const char* what) {
  std::fprintf(stderr, "web pressure bench: %s\n", what);
  return 1;
}

// Milliseconds until the reply of one request, 0 on failure.
double timed(QNetworkAccessManager& nam, const QNetworkRequest& req, const QByteArray& body, bool post) {
  QElapsedTimer t;
  t.start();
  QNetworkReply* r = post ? nam.post(req, body) : nam.get(req);
  while (!r->isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  const bool ok = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
  r->deleteLater();
  return ok ? double(t.nsecsElapsed()) / 1e6 : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString standin = web_standin_program();
  if (standin.isEmpty()) return fail("the web service program is not built");
  QTemporaryDir dir;
  const QString data = dir.filePath(QStringLiteral("web.sqlite"));
  for (const char* name : {"ann", "eve"}) {
    QProcess add;
    add.start(standin, {QStringLiteral("--data=") + data, QStringLiteral("add-user"), QString::fromLatin1(name)});
    add.write(QByteArray("pw-") + name + "\n");
    add.closeWriteChannel();
    if (!add.waitForFinished(30000) || add.exitCode() != 0) return fail("add-user failed");
  }
  QProcess server;
  const WebStandin web = start_web_standin(server, standin, data);
  if (web.base.isEmpty()) return fail("the web service did not start");
  const QString base = web.base;
  const quint16 port = web.port;
  QObject::connect(&server, &QProcess::readyReadStandardOutput, &server, [&] { server.readAllStandardOutput(); });

  QNetworkAccessManager user;
  const QNetworkRequest search(QUrl(base + QStringLiteral("/api/search/places?q=castle")));
  std::vector<double> alone;
  for (int i = 0; i < 30; ++i) alone.push_back(timed(user, search, {}, false));

  // Eight guessers, each its own connection, each sending its next guess as the last is answered.
  constexpr int GUESSERS = 8;
  std::vector<std::unique_ptr<QNetworkAccessManager>> guessers;
  QNetworkRequest login(QUrl(base + QStringLiteral("/api/client/login")));
  login.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  const QByteArray guess = R"({"username":"eve","password":"guess"})";
  int guesses = 0;
  std::function<void(QNetworkAccessManager*)> next = [&](QNetworkAccessManager* nam) {
    QNetworkReply* r = nam->post(login, guess);
    QObject::connect(r, &QNetworkReply::finished, r, [&, r, nam] {
      ++guesses;
      r->deleteLater();
      next(nam);
    });
  };
  for (int i = 0; i < GUESSERS; ++i) {
    guessers.push_back(std::make_unique<QNetworkAccessManager>());
    next(guessers.back().get());
  }
  // Measured once the guessing is under way: the first answered guesses were hashed.
  QElapsedTimer underway;
  underway.start();
  while (guesses < GUESSERS && underway.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  const int before = guesses;
  std::vector<double> guessed;
  for (int i = 0; i < 30; ++i) guessed.push_back(timed(user, search, {}, false));
  const int during = guesses - before;
  for (auto& g : guessers) g.reset();

  // Idle connections that never send a byte.
  std::vector<std::unique_ptr<QTcpSocket>> idle;
  for (int i = 0; i < 1100; ++i) {
    idle.push_back(std::make_unique<QTcpSocket>());
    idle.back()->connectToHost(QHostAddress::LocalHost, port);
  }
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  QNetworkAccessManager newcomer;
  QNetworkRequest sign_in(login);
  const double signed_in = timed(newcomer, sign_in, R"({"username":"ann","password":"pw-ann"})", true);
  idle.clear();
  server.kill();
  server.waitForFinished(3000);
  if (signed_in <= 0.0) return fail("the sign-in beside idle connections failed");

  const double a = median(alone);
  const double g = median(guessed);
  std::printf("search alone: %.2f ms; while %d clients guess (%d guesses answered meanwhile): %.2f ms; ratio %.1f\n", a,
              GUESSERS, during, g, a > 0 ? g / a : 0.0);
  std::printf("sign-in beside 1100 idle connections: %.1f ms, target under 2000 ms, ratio %.3f (below 1 meets it)\n",
              signed_in, signed_in / 2000.0);
  return 0;
}
