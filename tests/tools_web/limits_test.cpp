// What one caller can take from the service: password guesses, a token past
// its life or after sign-out, usage rows, and connections held open.

#include "web_fixture.h"

#include "engine/platform/http_request.h"
#include "support/test_util.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpSocket>
#include <memory>
#include <sys/resource.h>

using namespace webtest;
using Limits = WebFixture;

namespace {
QJsonObject login_body(const QString& name, const QString& password) {
  return {{QStringLiteral("username"), name}, {QStringLiteral("password"), password}};
}

// The N of "Try again in N s.", or -1.
int wait_in(const QString& message) {
  // The pattern is not anchored, so it finds the sentence inside a short JSON message as well as
  // in the middle of a whole HTML page.
  const auto m = QRegularExpression(QStringLiteral("Try again in (\\d+) s\\.")).match(message);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}
}  // namespace

// The service's clock is the fixture's now, moved by hand, so long waits pass without sleeping.
// One name is guessed 100 times, and the waits it is told are compared afterwards.
TEST_F(Limits, WrongPasswordsForOneAccountWaitLongerEachTime) {
  user(QStringLiteral("ann"));
  int refused_by_password = 0;
  QList<int> waits;
  for (int i = 0; i < 100; ++i) {
    const Reply r = post(QStringLiteral("/api/client/login"), login_body(QStringLiteral("ann"), QStringLiteral("guess")));
    if (r.status == 401) {
      ++refused_by_password;
      continue;
    }
    // A wrong guess may be answered in two ways: 401 when the password was checked, 429 when it
    // was held back. Another status ends the test here.
    ASSERT_EQ(r.status, 429) << r.body.constData();
    const int wait = wait_in(r.message());
    // This also catches the -1 of a message without a wait, which would otherwise turn the clock
    // back below.
    ASSERT_GT(wait, 0) << r.message().toStdString();
    // The next try comes the moment the wait is over.
    if (i % 10 == 4) {
      // Rounds 4, 14 and so on up to 94 can record a wait, so at most ten are kept. Other refused
      // rounds leave the clock alone and simply knock again with no time passed.
      waits.append(wait);
      now += wait;
    }
  }
  // The count covers all 100 rounds, including tries made right after a wait ran out, so the
  // option bounds the whole run and not just the first burst.
  EXPECT_EQ(refused_by_password, service->options().guesses_per_account);
  // Stops before first() and last() are called on an empty list, and leaves enough waits to show a
  // trend.
  ASSERT_GE(waits.size(), 3);
  // Neighbours may be equal, for instance once a ceiling is reached, but the last wait must exceed
  // the first: 2, 4, 4 passes and 4, 4, 4 fails.
  for (int i = 1; i < waits.size(); ++i) EXPECT_GE(waits[i], waits[i - 1]);
  EXPECT_GT(waits.last(), waits.first());

  // Even the right password waits; once the wait is over it signs in, and the account starts afresh.
  const Reply early = post(QStringLiteral("/api/client/login"), login_body(QStringLiteral("ann"), QStringLiteral("pw-ann")));
  // Rounds 95 to 99 came after the last possible clock move in the loop, so the account is in a
  // wait again at this point.
  ASSERT_EQ(early.status, 429);
  now += wait_in(early.message());
  EXPECT_EQ(post(QStringLiteral("/api/client/login"), login_body(QStringLiteral("ann"), QStringLiteral("pw-ann"))).status, 200);
  // A 401 and not a 429 shows that the sign-in cleared the earlier failures: this guess is checked
  // against the password again.
  EXPECT_EQ(post(QStringLiteral("/api/client/login"), login_body(QStringLiteral("ann"), QStringLiteral("guess"))).status, 401);
}

// Each guess uses a different name, so no single account collects more than one failure and the
// refusal has to come from the count kept for the address.
TEST_F(Limits, OneAddressGuessingManyAccountsAndTheApprovalPageAreBoundedToo) {
  user(QStringLiteral("ann"));
  const int allowance = service->options().guesses_per_address;
  int status = 0;
  // The loop runs one past the allowance and keeps just the last status. With an allowance of 3 it
  // tries name0 to name3, and name3 must get the 429.
  for (int i = 0; i <= allowance; ++i)
    status = post(QStringLiteral("/api/client/login"), login_body(QStringLiteral("name%1").arg(i), QStringLiteral("x"))).status;
  EXPECT_EQ(status, 429);
  // The password is right and ann has no failures of her own, so a 429 here means the form page
  // draws on the same address count as the JSON login.
  const Reply page = call("POST", QStringLiteral("/device"), "code=ABCD-EFGH&username=ann&password=pw-ann", {},
                          "application/x-www-form-urlencoded");
  EXPECT_EQ(page.status, 429);
  EXPECT_TRUE(page.body.contains("Try again in")) << page.body.constData();
  // The refused page must not echo the submitted password back into its HTML.
  EXPECT_FALSE(page.body.contains("pw-ann"));

  now += wait_in(QString::fromUtf8(page.body));
  const Reply after = call("POST", QStringLiteral("/device"), "code=ABCD-EFGH&username=ann&password=pw-ann", {},
                           "application/x-www-form-urlencoded");
  EXPECT_EQ(after.status, 404) << after.body.constData();  // signed in; no sign-in waits for that code
}

// The proof is in the order of answers, not in a measured time: the search must come back while
// guesses are still outstanding, however slow the machine is.
TEST_F(Limits, GuessersInParallelDoNotHoldUpOtherRequests) {
  zvweb::WebOptions o;
  // Eight guessers with three rounds make 24 failures on one account from one address. Limits of
  // 1000 keep them all at 401, so each one costs a password check.
  o.guesses_per_account = 1000;
  o.guesses_per_address = 1000;
  restart(o);
  user(QStringLiteral("ann"));
  constexpr int GUESSERS = 8;
  constexpr int ROUNDS = 3;
  int answered = 0;
  std::vector<std::unique_ptr<engine::HttpRequest>> guessers;
  std::vector<int> left(GUESSERS, ROUNDS);
  const QByteArray body = QJsonDocument(login_body(QStringLiteral("ann"), QStringLiteral("guess"))).toJson();
  for (int i = 0; i < GUESSERS; ++i) {
    auto req = std::make_unique<engine::HttpRequest>();
    req->set_header("Content-Type", "application/json");
    engine::HttpRequest* raw = req.get();
    // The request is also the context object, so the connection goes away with it. The counters
    // are captured by reference and have to outlive the last answer.
    QObject::connect(raw, &engine::HttpRequest::finished, raw, [&, raw, i](const engine::HttpRequest::Response& r) {
      EXPECT_EQ(r.status, 401);
      ++answered;
      // The next post is queued so that it starts from the event loop after this handler has
      // returned, not from inside the finished signal. With left at 3, the first two answers each
      // send another guess and the third brings it to 0 and stops.
      if (--left[i] > 0) QMetaObject::invokeMethod(raw, [raw, this, body] { raw->post(QUrl(base() + "/api/client/login"), body); }, Qt::QueuedConnection);
    });
    ASSERT_TRUE(raw->post(QUrl(base() + "/api/client/login"), body));
    guessers.push_back(std::move(req));
  }
  // A search sent behind every guess is answered before the guessing is over.
  const Reply search = get(QStringLiteral("/api/search/places?q=castle"));
  EXPECT_EQ(search.status, 200);
  EXPECT_LT(answered, GUESSERS * ROUNDS);
  // Draining the remaining guesses also keeps the captured locals in scope until the handlers have
  // run.
  ASSERT_TRUE(zvtest::wait_until([&] { return answered == GUESSERS * ROUNDS; }, 30000));
}

TEST_F(Limits, TokensEndWithTheirLifeOrAtSignOut) {
  const QString ann = user(QStringLiteral("ann"));
  // A second sign-in gives the same account another token, so sign-out can be shown to end one
  // without the other.
  const QString other = sign_in(QStringLiteral("ann"), QStringLiteral("pw-ann"));
  ASSERT_EQ(get(QStringLiteral("/api/auth/me"), ann).status, 200);

  ASSERT_EQ(post(QStringLiteral("/api/auth/logout"), {}, ann).status, 200);
  EXPECT_EQ(get(QStringLiteral("/api/auth/me"), ann).status, 401);
  EXPECT_EQ(get(QStringLiteral("/api/client/home"), ann).status, 401);
  EXPECT_EQ(get(QStringLiteral("/api/auth/me"), other).status, 200);  // only the token signed out ends
  EXPECT_EQ(post(QStringLiteral("/api/auth/logout"), {}).status, 200);  // nothing to end is no fault

  now += service->options().token_ttl;
  // The end of the life is inclusive: with a life of 100 s, a token still works at second 100 and
  // fails at 101. Using it here does not renew it, or the check one second later would pass.
  EXPECT_EQ(get(QStringLiteral("/api/auth/me"), other).status, 200);
  now += 1;
  EXPECT_EQ(get(QStringLiteral("/api/auth/me"), other).status, 401);
  EXPECT_EQ(get(QStringLiteral("/api/auth/me"), sign_in(QStringLiteral("ann"), QStringLiteral("pw-ann"))).status, 200);
}

// Size is checked first with one oversized event, then the rate is used up exactly and one more
// event is sent.
TEST_F(Limits, UsageEventsAreBoundedInSizeAndRatePerAddress) {
  const QJsonObject event{{QStringLiteral("event"), QStringLiteral("start")}};
  EXPECT_EQ(post(QStringLiteral("/api/client/metrics"),
                 {{QStringLiteral("event"), QStringLiteral("start")}, {QStringLiteral("detail"), QString(9000, QLatin1Char('x'))}})
                .status,
            413);
  const int rate = service->options().metrics_per_minute;
  // The oversized event above does not use up the allowance, since the full rate is still accepted
  // after it.
  for (int i = 0; i < rate; ++i) ASSERT_EQ(post(QStringLiteral("/api/client/metrics"), event).status, 200);
  EXPECT_EQ(post(QStringLiteral("/api/client/metrics"), event).status, 429);
  // Exactly rate rows means that neither the 413 nor the 429 left one behind. The 1000 is the most
  // rows asked for, so the rate has to stay below it for this to count.
  EXPECT_EQ(service->data().activity.usage_events(1000).size(), rate);
  now += 60;
  EXPECT_EQ(post(QStringLiteral("/api/client/metrics"), event).status, 200);
}

TEST_F(Limits, HalfSentRequestsAreClosedAndIdleConnectionsLockNoOneOut) {
  zvweb::WebOptions o;
  // This timeout runs on real time, not on the fixture's now, so it is kept short and measured
  // with QElapsedTimer.
  o.request_timeout_ms = 400;
  restart(o);
  user(QStringLiteral("ann"));

  QTcpSocket slow;
  slow.connectToHost(QHostAddress::LocalHost, service->port());
  ASSERT_TRUE(slow.waitForConnected(2000));
  // The head promises 40 body bytes and 6 follow, so the service is left waiting for 34 that do
  // not come.
  slow.write("POST /api/client/login HTTP/1.1\r\nHost: x\r\nContent-Length: 40\r\n\r\n{\"user");
  QElapsedTimer t;
  t.start();
  EXPECT_TRUE(zvtest::wait_until([&] { return slow.state() == QAbstractSocket::UnconnectedState; }, 5000));
  EXPECT_LT(t.elapsed(), 3000);

  // More idle connections than a process has files by default.
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  // Raising the soft limit up to the hard one needs no privilege. It holds for the rest of the
  // process, and a hard limit under 4096 leaves things as they are.
  if (files.rlim_cur < 4096 && files.rlim_max >= 4096) {
    files.rlim_cur = 4096;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  constexpr int IDLE = 1100;
  std::vector<std::unique_ptr<QTcpSocket>> idle;
  for (int i = 0; i < IDLE; ++i) {
    auto s = std::make_unique<QTcpSocket>();
    s->connectToHost(QHostAddress::LocalHost, service->port());
    idle.push_back(std::move(s));
  }
  // The result is not asserted, because the service may drop a connection over its cap before the
  // socket is seen as connected.
  zvtest::wait_until([&] { return idle.back()->state() == QAbstractSocket::ConnectedState; }, 2000);
  EXPECT_LE(service->open_connections(), service->options().connections_per_address);
  t.restart();
  // This sign-in comes from the same address as the idle sockets, so it has to get through
  // although they have used up that address's share.
  const Reply r = post(QStringLiteral("/api/client/login"), login_body(QStringLiteral("ann"), QStringLiteral("pw-ann")));
  EXPECT_EQ(r.status, 200);
  EXPECT_LT(t.elapsed(), 2000);
}

// The service's own HTTP front on raw sockets: what it refuses before reading
// a body, and two requests on one kept-alive connection.
TEST_F(Limits, TheFrontRefusesWhatItWillNotReadAndKeepsConnectionsAlive) {
  struct Case {
    const char* name;
    QByteArray request;
    QByteArray status_line;
  };
  const Case cases[] = {
      {"a body past the cap", "POST /api/client/metrics HTTP/1.1\r\nContent-Length: 999999999999\r\n\r\n", "HTTP/1.1 413"},
      {"a chunked body", "POST /api/client/metrics HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", "HTTP/1.1 411"},
      {"a head without end", "GET /api/search/places HTTP/1.1\r\nX: " + QByteArray(40000, 'a'), "HTTP/1.1 431"},
      {"not HTTP", "HELLO\r\n\r\n", "HTTP/1.1 400"},
  };
  for (const Case& c : cases) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, service->port());
    ASSERT_TRUE(s.waitForConnected(2000)) << c.name;
    s.write(c.request);
    QByteArray got;
    // Bytes are gathered on each poll because the wait ends when the service closes the
    // connection, not when the answer arrives. The read after it picks up what came with the
    // close.
    zvtest::wait_until([&] {
      got += s.readAll();
      return s.state() == QAbstractSocket::UnconnectedState;
    }, 3000);
    got += s.readAll();
    EXPECT_TRUE(got.startsWith(c.status_line)) << c.name << ": " << got.left(60).constData();
    EXPECT_TRUE(got.contains("Connection: close")) << c.name;
  }

  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHost, service->port());
  ASSERT_TRUE(s.waitForConnected(2000));
  // Both requests in one write: the second waits for the first's answer.
  s.write("GET /api/search/places?q=a HTTP/1.1\r\nHost: x\r\n\r\nGET /api/nothing HTTP/1.1\r\nHost: x\r\n\r\n");
  QByteArray got;
  // The trailing space restricts the count to status lines, so 2 means that both answers have
  // begun.
  EXPECT_TRUE(zvtest::wait_until([&] {
    got += s.readAll();
    return got.count("HTTP/1.1 ") == 2;
  }, 3000));
  EXPECT_TRUE(got.startsWith("HTTP/1.1 200 OK\r\n")) << got.left(60).constData();
  EXPECT_TRUE(got.contains("HTTP/1.1 404 Not Found\r\n"));
  // The 404 must keep the connection open just as the 200 does; an unknown path is not a broken
  // request.
  EXPECT_EQ(got.count("Connection: keep-alive"), 2);
  EXPECT_EQ(s.state(), QAbstractSocket::ConnectedState);
}
