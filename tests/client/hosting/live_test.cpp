// Host and guest against the local web service and the relay, both running
// as programs: listed, found, reached through the relay, ended.

#include "hosting_fixture.h"

#include "engine/platform/http_request.h"
#include "support/web_service_process.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>

namespace {

// Talks to the service directly, without a ClientSession, and blocks by running the event loop
// until the answer is in. The request's own limit of 5 seconds ends before the 6 seconds of
// waiting, so a dead service shows up as a finished request. If sending is refused at once, the
// result is an empty response.
engine::HttpRequest::Response call(const QByteArray& method, const QString& url, const QVariantMap& body = {},
                                   const QString& token = {}) {
  engine::HttpRequest req;
  req.set_timeout(5.0);
  req.set_header("Content-Type", "application/json");
  if (!token.isEmpty()) req.set_bearer_token(token);
  bool done = false;
  QObject::connect(&req, &engine::HttpRequest::finished, [&] { done = true; });
  if (!req.send(method, QUrl(url), method == "GET" ? QByteArray() : engine::Json::write(body))) return {};
  zvtest::wait_until([&] { return done; }, 6000);
  return req.response();
}

// The relay program on a free port.
struct RelayProcess {
  QProcess p;
  quint16 port = 0;
  // Waits for the relay's first full line and takes the number after "port ": a line ending in
  // "port 5123" gives 5123. If no such line comes within five seconds the text after "port " is
  // empty and port stays 0, which the test checks before going on.
  explicit RelayProcess(const QString& token) {
    p.start(QStringLiteral(ZV_RELAY_STANDIN), {QStringLiteral("--token"), token});
    QString out;
    zvtest::wait_until([&] {
      out += QString::fromUtf8(p.readAllStandardOutput());
      return out.contains(QLatin1Char('\n'));
    }, 5000);
    port = quint16(out.section(QStringLiteral("port "), 1).trimmed().toUInt());
  }
  ~RelayProcess() {
    // Killing alone does not wait; the process should be gone before the object that watches it
    // is.
    p.kill();
    p.waitForFinished(3000);
  }
};

}  // namespace

TEST_F(HostingTest, LiveHostIsListedFoundReachedThroughTheRelayAndEnded) {
  QTemporaryDir dir;
  const QString data = dir.filePath(QStringLiteral("web.sqlite"));
  const QString program = QStringLiteral(ZV_WEB_STANDIN);
  // The accounts go into the database file before the service opens it. The password is fed in as
  // a line, "pw-ann" for ann, and sign_in below builds the same text.
  for (const char* name : {"ann", "bob"}) {
    const QString out = zvtest::web_admin(program, data, {QStringLiteral("add-user"), QString::fromLatin1(name)},
                                          QByteArray("pw-") + name + "\n");
    ASSERT_TRUE(out.contains(QStringLiteral("added"))) << out.toStdString();
  }
  // The relay has to run first, because its port is part of the service's command line. Both are
  // given the same token.
  RelayProcess relay_program(QStringLiteral("live-relay"));
  ASSERT_GT(relay_program.port, 0);
  zvtest::WebServiceProcess service(program, data,
                                    {QStringLiteral("--relay=127.0.0.1:%1").arg(relay_program.port),
                                     QStringLiteral("--relay-token=live-relay")});
  ASSERT_TRUE(service.wait_for(QStringLiteral("\n")));
  ASSERT_GT(service.port(), 0) << service.output().toStdString();
  const QString site = QStringLiteral("http://127.0.0.1:%1").arg(service.port());

  // Logs in at the site and hands the parsed answer to the session, which takes its token from it.
  // The lambda returns nothing because the ASSERT macros need a void function.
  const auto sign_in = [&](ClientSession* who, const QString& name) {
    const auto r = call("POST", site + "/api/client/login", {{"username", name}, {"password", "pw-" + name}});
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    who->apply_login(engine::Json::parse_or_null(r.body).toMap());
    ASSERT_TRUE(who->is_signed_in());
  };

  // The host's game port.
  QUdpSocket game;
  ASSERT_TRUE(game.bind(QHostAddress::LocalHost, 0));
  const int game_port = game.localPort();

  start(false, {QStringLiteral("--site=") + site});
  sign_in(session(), QStringLiteral("ann"));
  session()->announce_session(game_port);
  ASSERT_TRUE(zvtest::wait_until([&] { return !session()->session_code.isEmpty(); }, 5000)) << sig->got.join(" | ").toStdString();
  const QString code = session()->session_code;
  EXPECT_TRUE(console.has(QStringLiteral("🎮 Session listed: ") + code));
  EXPECT_TRUE(session()->relay_active);
  // Nothing here tells the session the relay's port, so a match means it came with the service's
  // answer to the listing.
  EXPECT_EQ(session()->relay_port, relay_program.port);

  // A second player finds the game by its code, typed loosely.
  SessionUnderTest guest({QStringLiteral("--site=") + site});
  // The new session first asks the store for a saved token; signing in waits for that to end so
  // the two cannot overlap.
  ASSERT_TRUE(zvtest::wait_until([&] { return !guest->is_token_pending(); }, 2000));
  sign_in(guest.session, QStringLiteral("bob"));
  QStringList resolved;
  QObject::connect(guest.session, &ClientSession::join_resolved, guest.session,
                   [&](const QString& h, int p, const QString&, const QString&) { resolved << QStringLiteral("%1:%2").arg(h).arg(p); });
  guest->resolve_join(QStringLiteral("  ") + code.toLower());
  ASSERT_TRUE(zvtest::wait_until([&] { return !resolved.isEmpty(); }, 5000));
  EXPECT_EQ(resolved, QStringList{QStringLiteral("127.0.0.1:%1").arg(game_port)});
  EXPECT_EQ(guest->joined_session_code, code.toUpper());
  EXPECT_EQ(guest->join_fallback_port, relay_program.port);

  // A guest coming in through the relay reaches the game port.
  QUdpSocket outsider;
  ASSERT_TRUE(outsider.bind(QHostAddress::LocalHost, 0));
  QByteArray arrived;
  // UDP promises no delivery, and the host's link to the relay may not be up yet, so the greeting
  // is sent again on every poll. Repeats do no harm: arrived is overwritten with the same bytes.
  ASSERT_TRUE(zvtest::wait_until([&] {
    outsider.writeDatagram("hello host", QHostAddress::LocalHost, relay_program.port);
    zvtest::pump_frames(1);
    while (game.hasPendingDatagrams()) {
      // The buffer takes the size of the waiting datagram, since a read into a smaller one would
      // drop the rest.
      QByteArray d(int(game.pendingDatagramSize()), '\0');
      game.readDatagram(d.data(), d.size());
      arrived = d;
    }
    return !arrived.isEmpty();
  }, 5000));
  EXPECT_EQ(arrived, "hello host");

  // The host leaves alone: the listing is gone.
  EXPECT_EQ(call("GET", site + "/api/sessions/" + code).status, 200);
  session()->stop_session(true);
  // An empty request slot means the delete is over; asking the site earlier could still find the
  // session.
  ASSERT_TRUE(zvtest::wait_until([&] { return session()->session_request().isEmpty(); }, 5000));
  EXPECT_EQ(call("GET", site + "/api/sessions/" + code).status, 404);
}
