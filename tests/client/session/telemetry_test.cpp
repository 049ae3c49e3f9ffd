/*
 * Checks what a client session posts to its site: usage events, and the account logs of chat and
 * play. An HttpStandin records the requests, and the session learns its address through --site.
 * The tests move time on with frames and steps and wait for the expected number of requests before
 * they read one. ZOLVAR_NO_METRICS is shared by the whole process, so the fixture removes it for
 * the length of a test and sets it again afterwards.
 */
#include "client/client_test_util.h"

#include "engine/core/json.h"
#include "support/http_standin.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

class Telemetry : public ::testing::Test {
protected:
  void SetUp() override { qunsetenv("ZOLVAR_NO_METRICS"); }
  void TearDown() override { qputenv("ZOLVAR_NO_METRICS", "1"); }
  QString site_arg() const { return QStringLiteral("--site=") + QString::fromUtf8(server.base()); }
  // Request i must have arrived already, so callers first wait for the count.
  QVariantMap body(int i) const { return engine::Json::parse(server.requests().at(i).body).value.toMap(); }
  // GoogleTest builds a new fixture object for each test, so the request list starts out empty.
  zvtest::HttpStandin server;
};

}  // namespace

TEST_F(Telemetry, OpenEventAtTheEndOfTheFirstFrame) {
  SessionUnderTest s({QStringLiteral("--client"), site_arg()});
  // Construction alone posts nothing; the open event needs the frame pumped next.
  EXPECT_TRUE(server.requests().isEmpty());
  zvtest::pump_frames(1);
  ASSERT_TRUE(zvtest::wait_until([&] { return server.requests().size() == 1; }, 3000));
  const auto& r = server.requests()[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/api/client/metrics");
  EXPECT_EQ(r.headers.value("content-type"), "application/json");
  EXPECT_EQ(r.headers.value("accept"), "application/json");
  EXPECT_FALSE(r.headers.contains("authorization"));
  const QVariantMap b = body(0);
  EXPECT_EQ(b.value("event").toString(), QStringLiteral("open"));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(b.value("clientId").toString()).hasMatch());
  EXPECT_EQ(b.value("platform").toString(), engine::Os::name().toLower());
  EXPECT_EQ(b.value("version").toString(), QStringLiteral("0.7 client-b202"));
  // The id is kept for later runs.
  EXPECT_EQ(QString::fromUtf8(read_all(data_file("metrics_id.txt"))), b.value("clientId").toString());
}

TEST_F(Telemetry, HeartbeatEveryMinute) {
  SessionUnderTest s({QStringLiteral("--client"), site_arg()});
  zvtest::pump_frames(1);
  ASSERT_TRUE(zvtest::wait_until([&] { return server.requests().size() == 1; }, 3000));
  // The two steps add up to 60.5 simulated seconds, so the one-minute mark falls inside the second
  // one.
  zvtest::tree().step(59.0);
  zvtest::tree().step(1.5);
  ASSERT_TRUE(zvtest::wait_until([&] { return server.requests().size() == 2; }, 3000));
  EXPECT_EQ(body(1).value("event").toString(), QStringLiteral("heartbeat"));
}

TEST_F(Telemetry, NothingSentHeadlessOrWithNoMetricsOrInTheStudioFace) {
  {
    SessionUnderTest s({QStringLiteral("--client"), QStringLiteral("--headless"), site_arg()});
    zvtest::pump_frames(2);
    s->send_metric(QStringLiteral("crash"));
  }
  {
    SessionUnderTest s({site_arg()});
    zvtest::pump_frames(2);
    s->send_metric(QStringLiteral("crash"));
  }
  // Set only now, so that the first two sessions stay silent for their own reasons: --headless,
  // and the lack of --client.
  qputenv("ZOLVAR_NO_METRICS", "1");
  {
    SessionUnderTest s({QStringLiteral("--client"), site_arg()});
    zvtest::pump_frames(2);
    s->send_metric(QStringLiteral("crash"));
  }
  // The predicate is never true, so this waits out the full 300 ms. Without it the check below
  // could pass while a stray request was still on its way.
  zvtest::wait_until([] { return false; }, 300);
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(Telemetry, HeadlessAfterTheSeparatorDoesNotCount) {
  SessionUnderTest s({QStringLiteral("--client"), site_arg(), QStringLiteral("--"), QStringLiteral("--headless")});
  EXPECT_TRUE(s->metrics_allowed());
}

TEST_F(Telemetry, ExtraFieldsAndTokenOnlyOverASafeAddress) {
  SessionUnderTest s({QStringLiteral("--client"), site_arg()});
  s->token = QStringLiteral("tok");
  // An extra field wins over the standard one of the same name: version arrives as x, not as the
  // client's own text.
  s->send_metric(QStringLiteral("crash"), {{QStringLiteral("detail"), QStringLiteral("boom")},
                                           {QStringLiteral("version"), QStringLiteral("x")}});
  ASSERT_TRUE(zvtest::wait_until([&] { return !server.requests().isEmpty(); }, 3000));
  EXPECT_EQ(server.requests()[0].headers.value("authorization"), "Bearer tok");
  EXPECT_EQ(body(0).value("detail").toString(), QStringLiteral("boom"));
  EXPECT_EQ(body(0).value("version").toString(), QStringLiteral("x"));
}

TEST_F(Telemetry, UsageIdentityFile) {
  struct Case {
    QByteArray stored;
    QString expected;  // empty: a new 32-hex id
  };
  const QString sixty_four(64, QLatin1Char('e'));
  // The rows mark both ends of the accepted length, counted without the surrounding line ends: 7
  // characters are too few, 8 and 64 are kept, 65 are too many.
  const Case cases[] = {
      {"1234567", QString()},
      {"\n" + sixty_four.toUtf8() + "\r\n", sixty_four},
      {"abcdefgh", QStringLiteral("abcdefgh")},
      {QByteArray(65, 'f'), QString()},
  };
  for (const Case& c : cases) {
    // Written before the session exists, as if an earlier run had left it.
    write_all(data_file("metrics_id.txt"), c.stored);
    SessionUnderTest s({}, false);
    const QString id = s->ensure_metrics_id();
    if (c.expected.isEmpty()) {
      EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(id).hasMatch()) << id.toStdString();
      // A replacement id must also reach the file, or the next run would make yet another one.
      EXPECT_EQ(QString::fromUtf8(read_all(data_file("metrics_id.txt"))), id);
    } else {
      EXPECT_EQ(id, c.expected);
    }
  }
}

TEST_F(Telemetry, AccountPostsNeedASignInAndA403Mutes) {
  server.set_handler([](const zvtest::HttpStandin::Request&) {
    zvtest::HttpStandin::Reply r;
    r.status = 403;
    return r;
  });
  // Started without --client, so no usage event mixes with the account posts counted below.
  SessionUnderTest s({site_arg()});
  s->log_chat(QStringLiteral("hello"), QStringLiteral("public"), QString());  // not signed in
  s->token = QStringLiteral("tok");
  s->username = QStringLiteral("ann");
  s->log_chat(QStringLiteral("   "), QStringLiteral("public"), QString());  // empty text
  s->log_play(QString(), QString());                                         // nothing to log
  // This also makes g1 the current game, and the chat post further down carries it as gameId and
  // gameName.
  s->log_play(QStringLiteral("g1"), QStringLiteral("Castle"));
  ASSERT_TRUE(zvtest::wait_until([&] { return server.requests().size() == 1; }, 3000));
  s->log_chat(QStringLiteral("hi there"), QStringLiteral("private"), QStringLiteral("bob"));
  ASSERT_TRUE(zvtest::wait_until([&] { return server.requests().size() == 2 && s->muted; }, 3000));

  // The play log being first in the list shows that the three calls before it, one without a
  // sign-in, one with blank text and one with no game, posted nothing.
  EXPECT_EQ(server.requests()[0].path, "/api/play/log");
  EXPECT_EQ(server.requests()[0].headers.value("authorization"), "Bearer tok");
  EXPECT_EQ(body(0), (QVariantMap{{"gameId", "g1"}, {"gameName", "Castle"}}));
  EXPECT_EQ(server.requests()[1].path, "/api/chat/log");
  EXPECT_EQ(body(1), (QVariantMap{{"text", "hi there"}, {"kind", "private"}, {"to", "bob"}, {"gameId", "g1"},
                                  {"gameName", "Castle"}}));
  EXPECT_EQ(s->current_game_id, QStringLiteral("g1"));
}

TEST_F(Telemetry, AccountPostsRefuseAPlainHttpSite) {
  SessionUnderTest s({QStringLiteral("--site=http://zolvar.test")});
  s->token = QStringLiteral("tok");
  s->username = QStringLiteral("ann");
  ConsoleLines console;
  s->log_play(QStringLiteral("g1"), QStringLiteral("Castle"));
  // The refusal is printed during the call itself, so there is nothing to wait for.
  EXPECT_TRUE(console.has(QStringLiteral("refused")));
  // The message may say that the post was refused but must not give away the token.
  for (const QString& l : console.lines) EXPECT_FALSE(l.contains(QStringLiteral("tok")));
}
