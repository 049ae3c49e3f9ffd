// The web API client against a scripted site: request addresses, headers and
// bodies; how answers and failures reach the signals; the world download.

#include "client/client_api.h"
#include "client/web_failure_text.h"
#include "engine/core/json.h"
#include "support/http_standin.h"
#include "support/test_util.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every answer of one ClientApi, as "<signal>: <argument>".
struct Answers {
  // The lambdas keep this pointer, so the object must stay where it is for as long as the api can
  // emit. The api is also the context object, which ends the connections with it.
  explicit Answers(ClientApi* api) {
    // Returns a generic lambda, so one helper serves signals with different argument types; the
    // matching show() overload turns the argument into text. login_failed with "x" becomes the
    // line "login_failed: x".
    auto add = [this](const char* name) {
      return [this, name](const auto& v) { lines.append(QString::fromLatin1(name) + QStringLiteral(": ") + show(v)); };
    };
    QObject::connect(api, &ClientApi::login_succeeded, api, add("login_succeeded"));
    QObject::connect(api, &ClientApi::login_failed, api, add("login_failed"));
    QObject::connect(api, &ClientApi::profile_loaded, api, add("profile_loaded"));
    QObject::connect(api, &ClientApi::profile_failed, api, add("profile_failed"));
    QObject::connect(api, &ClientApi::game_loaded, api, add("game_loaded"));
    QObject::connect(api, &ClientApi::game_failed, api, add("game_failed"));
    QObject::connect(api, &ClientApi::games_found, api, add("games_found"));
    QObject::connect(api, &ClientApi::games_failed, api, add("games_failed"));
    QObject::connect(api, &ClientApi::home_loaded, api, add("home_loaded"));
    QObject::connect(api, &ClientApi::home_failed, api, add("home_failed"));
    QObject::connect(api, &ClientApi::world_downloaded, api, add("world_downloaded"));
    QObject::connect(api, &ClientApi::world_failed, api, add("world_failed"));
    QObject::connect(api, &ClientApi::action_done, api, add("action_done"));
    QObject::connect(api, &ClientApi::action_failed, api, add("action_failed"));
  }
  static QString show(const QString& s) { return s; }
  // A QVariantMap is sorted by key, so the JSON text does not depend on the order in which the
  // site sent the fields.
  static QString show(const QVariantMap& m) { return QString::fromUtf8(engine::Json::write(m)); }
  static QString show(const QVariantList& l) { return QString::fromUtf8(engine::Json::write(l)); }
  // Returns as soon as n lines are there, or false after 5 seconds. It does not notice a surplus
  // line, which is why the tests compare the whole list afterwards.
  bool wait(int n = 1) { return zvtest::wait_until([&] { return lines.size() >= n; }, 5000); }
  QStringList lines;
};

class ApiTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Copies the member when a request is served, not when the handler is set, so a test can
    // change the answer between calls.
    server.set_handler([this](const zvtest::HttpStandin::Request&) { return reply; });
  }
  // Leaves the other reply fields alone: never_answer stays set until a test clears it.
  void answer(int status, const QByteArray& body) {
    reply.status = status;
    reply.body = body;
  }
  QString base() const { return QString::fromUtf8(server.base()); }
  // Needs at least one request to have arrived, as last() on an empty list is not allowed.
  const zvtest::HttpStandin::Request& last() const { return server.requests().last(); }

  zvtest::HttpStandin server;
  zvtest::HttpStandin::Reply reply;
  ClientApi api;
  // Must be declared after api, because members are built in order of declaration and this one
  // connects to it at once.
  Answers answers{&api};
};

TEST_F(ApiTest, RequestsGoToTheOperationsAddressesWithTheirHeadersAndBodies) {
  // Blanks in front and slashes behind, both of which have to go before the path is appended.
  const QString messy = QStringLiteral("  ") + base() + QStringLiteral("///");
  struct Case {
    std::function<void()> call;
    QByteArray method, path, body;
    QByteArray authorization;  // expected header, "" when none
  };
  // The search text is trimmed and then percent-encoded, slash included: " a b/ü " becomes
  // a%20b%2F%C3%BC, and a query of blanks drops the q parameter. The "~" in the game id stays as
  // it is. The password keeps its outer spaces, and an empty token sends no Authorization header.
  const std::vector<Case> cases = {
      {[&] { api.search_games(messy, QStringLiteral(" a b/ü "), QStringLiteral("t1")); }, "GET",
       "/api/search/places?q=a%20b%2F%C3%BC", "", "Bearer t1"},
      {[&] { api.search_games(base(), QStringLiteral("   ")); }, "GET", "/api/search/places", "", ""},
      {[&] { api.fetch_game(base(), QStringLiteral("id with space~ö"), QStringLiteral("t2")); }, "GET",
       "/api/games/id%20with%20space~%C3%B6", "", "Bearer t2"},
      {[&] { api.fetch_profile(base(), QStringLiteral("t3")); }, "GET", "/api/auth/me", "", "Bearer t3"},
      {[&] { api.fetch_home(base(), QString()); }, "GET", "/api/client/home", "", ""},
      {[&] { api.login(base(), QStringLiteral("ann"), QStringLiteral(" pw ")); }, "POST", "/api/client/login",
       R"({"password":" pw ","username":"ann"})", ""},
      {[&] { api.handshake(base(), QStringLiteral("abc123")); }, "POST", "/api/client/handshake", R"({"code":"abc123"})",
       ""},
      {[&] { api.report_player(base(), QStringLiteral("t4"), QStringLiteral("bad guy"), QStringLiteral("spam")); },
       "POST", "/api/players/bad%20guy/report", R"({"reason":"spam"})", "Bearer t4"},
  };
  for (const Case& c : cases) {
    const int before = server.requests().size();
    // The token is there for the login row, which counts a 200 without one as a failure.
    answer(200, "{\"token\":\"x\"}");
    c.call();
    // Waits for the client to fall idle instead of for a signal, since this test looks at the
    // requests and not at their outcome.
    ASSERT_TRUE(zvtest::wait_until([&] { return !api.is_busy(); })) << c.path.toStdString();
    // Exactly one more than before: a repeated or additional request would fail here, and last()
    // is sure to be this row's.
    ASSERT_EQ(server.requests().size(), before + 1) << c.path.toStdString();
    const auto& r = last();
    EXPECT_EQ(r.method, c.method) << c.path.toStdString();
    EXPECT_EQ(r.path, c.path);
    EXPECT_EQ(r.body, c.body) << c.path.toStdString();
    EXPECT_EQ(r.headers.value("authorization"), c.authorization) << c.path.toStdString();
    EXPECT_EQ(r.headers.value("accept"), "application/json") << c.path.toStdString();
    EXPECT_EQ(r.headers.value("content-type"), c.method == "POST" ? QByteArray("application/json") : QByteArray())
        << c.path.toStdString();
  }
}

TEST_F(ApiTest, AnswersReachTheirKindsSignalAndOnlyExactly200Succeeds) {
  struct Case {
    std::function<void()> call;
    int status;
    QByteArray body;
    QString expected;
  };
  // A 201 fails even with a friendly message, which then serves as the error text; without a
  // message the text is "HTTP 201". A 200 can still fail a login when the token is missing or the
  // body is not JSON. Elsewhere an unexpected shape gives an empty result: no "games" key yields
  // [], and a top-level array yields {}.
  const std::vector<Case> cases = {
      {[&] { api.report_player(base(), "t", "bob", "x"); }, 201, R"({"message":"Queued"})", "action_failed: Queued"},
      {[&] { api.report_player(base(), "t", "bob", "x"); }, 201, "{}", "action_failed: HTTP 201"},
      {[&] { api.report_player(base(), "t", "bob", "x"); }, 200, "{}", "action_done: Done."},
      {[&] { api.report_player(base(), "t", "bob", "x"); }, 200, R"({"message":"Thanks"})", "action_done: Thanks"},
      {[&] { api.login(base(), "ann", "pw"); }, 200, R"({"user":{}})", "login_failed: Server did not return a session token."},
      {[&] { api.login(base(), "ann", "pw"); }, 200, "not json", "login_failed: Server did not return a session token."},
      {[&] { api.login(base(), "ann", "pw"); }, 401, R"({"message":"Wrong password."})", "login_failed: Wrong password."},
      {[&] { api.login(base(), "ann", "pw"); }, 200, R"({"token":"abc"})", R"(login_succeeded: {"token":"abc"})"},
      {[&] { api.search_games(base(), "q"); }, 200, R"({"other":1})", "games_found: []"},
      {[&] { api.search_games(base(), "q"); }, 200, R"({"games":[{"_id":"1"}]})", R"(games_found: [{"_id":"1"}])"},
      {[&] { api.search_games(base(), "q"); }, 500, "<html>", "games_failed: HTTP 500"},
      {[&] { api.fetch_home(base(), "t"); }, 200, "[1,2]", "home_loaded: {}"},
      {[&] { api.fetch_game(base(), "g", "t"); }, 404, R"({"message":"No such game."})", "game_failed: No such game."},
      {[&] { api.fetch_profile(base(), "t"); }, 200, R"({"username":"ann"})", R"(profile_loaded: {"username":"ann"})"},
  };
  for (const Case& c : cases) {
    answers.lines.clear();
    answer(c.status, c.body);
    c.call();
    ASSERT_TRUE(answers.wait()) << c.expected.toStdString();
    // Compares the whole list, so a second signal for the same call would fail too.
    EXPECT_EQ(answers.lines, QStringList{c.expected});
    EXPECT_FALSE(api.is_busy());
  }
}

TEST_F(ApiTest, FailuresBeforeAnyRequestAnswerAtOnceThroughTheKindsSignal) {
  // No wait follows these calls: the signals are emitted before each call returns, so the lines
  // are already there to compare.
  api.fetch_home(QString(), "t");
  api.search_games(QStringLiteral("ftp://example"), "q");
  api.login(QStringLiteral("   "), "a", "b");
  EXPECT_EQ(answers.lines, (QStringList{"home_failed: Site address must start with http:// or https://",
                                         "games_failed: Site address must start with http:// or https://",
                                         "login_failed: Site address must start with http:// or https://"}));
  // A password never goes over plain http to another machine.
  answers.lines.clear();
  api.login(QStringLiteral("http://192.0.2.1"), "ann", "pw");
  ASSERT_EQ(answers.lines.size(), 1);
  // Only the beginning is compared, which leaves the error number open.
  EXPECT_TRUE(answers.lines[0].startsWith("login_failed: Cannot reach http://192.0.2.1/api/client/login (error "))
      << answers.lines[0].toStdString();
  // Covers all four calls above: none of them reached the scripted site.
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ApiTest, ANewCallWinsAndCancelSilencesTheOneInFlight) {
  reply.never_answer = true;
  api.fetch_home(base(), "t");
  // The home request must have arrived before never_answer is cleared, or it would be answered
  // like the search.
  ASSERT_TRUE(zvtest::wait_until([&] { return server.requests().size() == 1; }));
  reply.never_answer = false;
  answer(200, R"({"games":[]})");
  api.search_games(base(), "x");
  ASSERT_TRUE(answers.wait());
  // The condition is never true, so this just lets 200 ms of events pass, time for a late signal
  // from the replaced call to show up.
  zvtest::wait_until([] { return false; }, 200);
  EXPECT_EQ(answers.lines, QStringList{"games_found: []"});

  answers.lines.clear();
  // The site would answer this one with 200, so without the cancel a home_loaded line would appear
  // during the wait below.
  api.fetch_home(base(), "t");
  api.cancel();
  api.cancel();  // idle: nothing
  zvtest::wait_until([] { return false; }, 300);
  EXPECT_TRUE(answers.lines.isEmpty());
  EXPECT_FALSE(api.is_busy());
}

TEST_F(ApiTest, TransportFailuresReadAsSentences) {
  // Port 0 lets the system pick a free port. The number is read before close(), after which
  // nothing listens there and the connection is refused.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const QString gone = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
  closed.close();
  api.fetch_profile(gone, "t");
  ASSERT_TRUE(answers.wait());
  EXPECT_EQ(answers.lines, QStringList{"profile_failed: Cannot connect: is the site running?"});

  using R = engine::HttpRequest::Result;
  EXPECT_EQ(WebFailureText::transport(R::CantResolve), "Unknown host name.");
  EXPECT_EQ(WebFailureText::transport(R::ConnectionError), "Connection error.");
  EXPECT_EQ(WebFailureText::transport(R::Timeout), "The server did not answer in time.");
  EXPECT_EQ(WebFailureText::transport(R::TlsFailed), "TLS handshake failed.");
  // This result has no sentence of its own and falls back to the text with its number.
  EXPECT_EQ(WebFailureText::transport(R::NoResponse), "Request failed (result 5).");
}

class WorldDownloadTest : public ApiTest {
protected:
  // Two folder levels that do not exist at first, so the download has to create them.
  QString dest() const { return dir.filePath("worlds/sub/game.zvproj"); }
  QByteArray on_disk() const {
    QFile f(dest());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
  }
  QTemporaryDir dir;
};

TEST_F(WorldDownloadTest, AWorldWithABlockListIsWrittenUnchangedIntoNewFolders) {
  // The byte-order mark must be passed over when the block list is looked for, yet be written to
  // disk with the rest, as must the unknown "extra" key.
  const QByteArray body = "\xEF\xBB\xBF{\"blocks\": [], \"extra\": 1}";
  answer(200, body);
  api.download_world(base(), QStringLiteral("  /uploads/w.zvproj "), dest());
  ASSERT_TRUE(answers.wait());
  EXPECT_EQ(answers.lines, QStringList{"world_downloaded: " + dest()});
  EXPECT_EQ(last().path, "/uploads/w.zvproj");
  // Unlike the JSON calls, a world download does not ask for application/json.
  EXPECT_FALSE(last().headers.contains("accept"));
  EXPECT_EQ(on_disk(), body);  // the byte-order mark stays
}

TEST_F(WorldDownloadTest, ARejectedWorldLeavesTheEarlierFileAsItWas) {
  // A good download first, so that there is an earlier file for the rejected ones to damage.
  answer(200, R"({"blocks":[{"Id":"a"}]})");
  api.download_world(base(), QStringLiteral("/uploads/w.zvproj"), dest());
  ASSERT_TRUE(answers.wait());
  const QByteArray earlier = on_disk();
  const QString broken = QStringLiteral(
      "world_failed: The game's world file is broken (it has no block list). Ask the author to export and upload the "
      "world again.");
  struct Case {
    QString file_url;
    int status;
    QByteArray body;
    QString expected;
  };
  // The first three bodies fail on their shape: "blocks" is an object, the top level is an array,
  // or the text is not JSON. The 404 row carries a good body, so its status alone rejects it. The
  // last two fail on the address, which must be a path under /uploads/; a full address on another
  // host does not pass for containing that word.
  const std::vector<Case> cases = {
      {"/uploads/w.zvproj", 200, R"({"blocks": {}})", broken},
      {"/uploads/w.zvproj", 200, R"([{"blocks": []}])", broken},
      {"/uploads/w.zvproj", 200, "garbage", broken},
      {"/uploads/w.zvproj", 404, R"({"blocks": []})", "world_failed: The site answered HTTP 404."},
      {"/files/x", 200, R"({"blocks": []})", "world_failed: The game has no downloadable world file."},
      {"http://elsewhere.example/uploads/x", 200, R"({"blocks": []})",
       "world_failed: The game has no downloadable world file."},
  };
  for (const Case& c : cases) {
    answers.lines.clear();
    answer(c.status, c.body);
    api.download_world(base(), c.file_url, dest());
    ASSERT_TRUE(answers.wait()) << c.expected.toStdString();
    EXPECT_EQ(answers.lines, QStringList{c.expected}) << c.file_url.toStdString();
    EXPECT_EQ(on_disk(), earlier) << c.expected.toStdString();
  }
}

TEST_F(WorldDownloadTest, AnAddressOutsideUploadsDropsTheRequestInFlight) {
  reply.never_answer = true;
  api.fetch_home(base(), "t");
  ASSERT_TRUE(zvtest::wait_until([&] { return server.requests().size() == 1; }));
  api.download_world(base(), QStringLiteral("/api/x"), dest());
  // Checked without waiting: the address is refused inside the call. The home request is dropped
  // without a line of its own, which the count after the pause confirms.
  EXPECT_EQ(answers.lines, QStringList{"world_failed: The game has no downloadable world file."});
  zvtest::wait_until([] { return false; }, 200);
  EXPECT_EQ(answers.lines.size(), 1);
}

TEST_F(WorldDownloadTest, AnUnwritableDestinationFails) {
  // With a folder of that name in place, opening the path for writing fails although the download
  // itself succeeds.
  ASSERT_TRUE(QDir().mkpath(dest()));  // a folder where the file should go
  answer(200, R"({"blocks": []})");
  api.download_world(base(), QStringLiteral("/uploads/w"), dest());
  ASSERT_TRUE(answers.wait());
  ASSERT_EQ(answers.lines.size(), 1);
  EXPECT_TRUE(answers.lines[0].startsWith("world_failed: Cannot write " + dest() + " (error ")) << answers.lines[0].toStdString();
}

}  // namespace
