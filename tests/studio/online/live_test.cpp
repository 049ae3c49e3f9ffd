// The web API client against the local web service's program: a device
// sign-in approved on the service's page, a game published, listed and
// downloaded, a server draft, an accessory, and a co-editing session's life.

#include "api_fixture.h"
#include "support/web_service_process.h"

#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Runs the API client against a real service process with its own database, so requests, answers
// and stored state have to agree on both sides. SetUp() fills the database through the admin
// command, starts the service and points site_url at its port. Each test then goes through one
// long story in which later steps use ids and codes from earlier answers. next() takes the answers
// one at a time and payload() unpacks their JSON, so every call that answers needs its own next()
// before the following one.
class LiveTest : public ApiTest {
protected:
  void SetUp() override {
    ApiTest::SetUp();
    data = dir.filePath("web.sqlite");
    // Both users have to exist before they can be made friends, and the database is filled before
    // the service starts on it. The friendship is what later puts bob among ann's team contacts.
    ASSERT_EQ(zvtest::web_admin(program, data, {"add-user", "ann"}, "pw-ann"), "user ann added");
    ASSERT_EQ(zvtest::web_admin(program, data, {"add-user", "bob"}, "pw-bob"), "user bob added");
    ASSERT_EQ(zvtest::web_admin(program, data, {"add-friend", "ann", "bob"}), "ann and bob are friends")
        << "the admin command's answer changed";
    service = std::make_unique<zvtest::WebServiceProcess>(program, data);
    // Waits for the first full line of output before asking for the port, because site_url cannot
    // be built until the port is known.
    ASSERT_TRUE(service->wait_for("\n"));
    ASSERT_GT(service->port(), 0);
    api->site_url = QStringLiteral("http://127.0.0.1:%1").arg(service->port());
  }
  // Waits for the next answer and returns it.
  QString next() {
    // Counts the lines already there and waits for one more: with two lines it waits for three and
    // returns index 2. An answer that arrived before this call would be missed. After a timeout
    // the result is an empty string.
    const qsizetype n = answers->lines.size();
    EXPECT_TRUE(answers->wait(int(n) + 1, 15000)) << "no answer";
    return answers->lines.value(n);
  }
  QVariantMap payload(const QString& line) const {
    // Takes the text between the first ": " and the first " | " after it, so "project_saved: {...}
    // | x" yields {...}. It suits answers whose first argument is an object; a list would come out
    // as an empty map.
    const QString json = line.mid(line.indexOf(QStringLiteral(": ")) + 2).section(QStringLiteral(" | "), 0, 0);
    return engine::Json::parse_or_null(json.toUtf8()).toMap();
  }
  // Approves the sign-in code on the service's page, as a person would.
  int approve(const QString& verification_url, const QString& user_code) {
    engine::HttpRequest req;
    req.set_header("Content-Type", "application/x-www-form-urlencoded");
    QUrlQuery form;
    form.addQueryItem("code", user_code);
    form.addQueryItem("username", "ann");
    form.addQueryItem("password", "pw-ann");
    int status = 0;
    // The handler writes to a local variable, which is fine because the request is local too and
    // its connection ends with it.
    QObject::connect(&req, &engine::HttpRequest::finished, [&](const engine::HttpRequest::Response& r) { status = r.status; });
    QUrl page(verification_url);
    // Drops any query from the address, as the code is sent in the form instead.
    page.setQuery(QString());
    req.post(page, form.toString(QUrl::FullyEncoded).toUtf8());
    // Zero means that no answer has come yet, and it is also what the caller gets when the time
    // runs out.
    zvtest::wait_until([&] { return status != 0; }, 10000);
    return status;
  }

  const QString program = QStringLiteral(ZV_WEB_STANDIN);
  // Members are destroyed in reverse order, so the service object goes before the folder that
  // holds its database.
  QTemporaryDir dir;
  QString data;
  std::unique_ptr<zvtest::WebServiceProcess> service;
};

TEST_F(LiveTest, DeviceSignInThenPublishListAndDownloadAGame) {
  api->start_auth();
  const QString started = next();
  ASSERT_TRUE(started.startsWith("auth_started: ")) << started.toStdString();
  const QVariantMap start = payload(started);
  const QString device = start.value("deviceCode").toString();
  const QString user_code = start.value("userCode").toString();
  ASSERT_FALSE(device.isEmpty());
  api->poll_auth(device);
  // Polling before the approval has to report pending without ending the sign-in, since the same
  // device code is polled again below.
  EXPECT_EQ(next(), "auth_pending: ");
  EXPECT_EQ(approve(start.value("verificationUrl").toString(), user_code), 200);
  api->poll_auth(device);
  const QString succeeded = next();
  ASSERT_TRUE(succeeded.startsWith("auth_succeeded: ")) << succeeded.toStdString();
  EXPECT_TRUE(api->is_logged_in());
  EXPECT_EQ(api->username, "ann");
  EXPECT_EQ(stored_token(), api->token);
  // The token can be read back through stored_token(), yet its plain bytes must not appear in the
  // settings file.
  EXPECT_FALSE(read_all(data_file("studio.cfg")).contains(api->token.toUtf8()));
  std::printf("signed in as %s\n", qPrintable(api->username));

  api->fetch_profile();
  EXPECT_TRUE(next().startsWith("profile_loaded: "));
  EXPECT_TRUE(api->can_publish());

  const QString world = dir.filePath("Fort.zvproj");
  write_all(world, R"({"blocks": [{"Id": "a", "Name": "Wall"}]})");
  // Just the eight-byte PNG signature with no picture data, which is enough for the service to
  // take the upload.
  write_all(dir.filePath("cover.png"), "\x89PNG\r\n\x1a\n");
  api->submit_game("Fort", "Stone walls", world, dir.filePath("cover.png"));
  EXPECT_EQ(next(), "game_submitted: Game submitted for review!");

  api->fetch_my_games();
  const QString listed = next();
  ASSERT_TRUE(listed.startsWith("games_loaded: ")) << listed.toStdString();
  // "games_loaded: " is 14 characters long. payload() does not fit here because the answer is a
  // list.
  const QVariantList games = engine::Json::parse_or_null(listed.mid(14).toUtf8()).toList();
  ASSERT_EQ(games.size(), 1);
  const QVariantMap game = games[0].toMap();
  EXPECT_EQ(game.value("name"), "Fort");
  for (const QVariant& g : games)
    std::printf("my game: %s [%s] %s\n", qPrintable(g.toMap().value("name").toString()),
                qPrintable(g.toMap().value("status").toString()), qPrintable(g.toMap().value("_id").toString()));

  api->download_game(game);
  const QString downloaded = next();
  const QString dest = StudioApi::download_path_for(game);
  EXPECT_EQ(downloaded, "game_downloaded: " + Answers::show(game) + " | " + dest);
  EXPECT_EQ(read_all(dest), read_all(world));
  EXPECT_TRUE(dest.endsWith(" (site " + game.value("_id").toString().right(8) + ").zvproj")) << dest.toStdString();
  std::printf("downloaded to %s\n", qPrintable(dest));

  // With no draft id and a source game id the service makes a new draft, and its draftOf names the
  // published game.
  api->save_project_draft("", "Fort copy", "", dest, game.value("_id").toString());
  const QString saved = next();
  ASSERT_TRUE(saved.startsWith("project_saved: ")) << saved.toStdString();
  const QVariantMap draft = payload(saved);
  EXPECT_EQ(draft.value("status"), "draft");
  EXPECT_EQ(draft.value("draftOf"), game.value("_id"));
  api->delete_game(draft.value("_id").toString());
  EXPECT_EQ(next(), "game_saved: Game deleted. | {}");
  // The draft was deleted just above, so saving to its old id has to come back marked stale; the
  // caller uses that mark to drop its link.
  api->save_project_draft(draft.value("_id").toString(), "Fort copy", "", dest);
  EXPECT_EQ(next(), "project_save_failed: The server copy of this project no longer exists. | stale");

  write_all(dir.filePath("hat.zvmodel"), R"({"parts": []})");
  api->submit_cosmetic("accessory", "Top hat", "hat", dir.filePath("hat.zvmodel"));
  EXPECT_TRUE(next().startsWith("cosmetic_submitted: "));
}

TEST_F(LiveTest, ACoEditingSessionIsOpenedKeptAliveListedAndEnded) {
  // Signed in the quick way: the sign-in road is the test above.
  engine::HttpRequest login;
  QVariantMap reply;
  // The login answer is caught by hand and passed to apply_login(), which puts the client in the
  // signed-in state without the device steps.
  QObject::connect(&login, &engine::HttpRequest::finished,
                   [&](const engine::HttpRequest::Response& r) { reply = engine::Json::parse_or_null(r.body).toMap(); });
  login.set_header("Content-Type", "application/json");
  login.set_secret_body(true);
  login.post(QUrl(api->site_url + "/api/client/login"), R"({"username":"ann","password":"pw-ann"})");
  ASSERT_TRUE(zvtest::wait_until([&] { return !reply.isEmpty(); }, 10000));
  api->apply_login(reply);
  ASSERT_TRUE(api->is_logged_in());

  api->fetch_team_contacts();
  EXPECT_EQ(next(), R"(team_contacts_loaded: {"clanMembers":[],"friends":["bob"]})");
  api->create_team_session(47100, {"bob"}, {}, "", "Fort");
  const QString created = next();
  ASSERT_TRUE(created.startsWith("team_session_created: ")) << created.toStdString();
  const QString code = payload(created).value("code").toString();
  ASSERT_EQ(code.size(), 6);
  api->heartbeat_team_session(code, 1, {"bob"}, {});
  EXPECT_TRUE(next().startsWith("team_heartbeat_ok: "));
  api->fetch_team_sessions();
  const QString listed = next();
  // Searches the raw line for the code, which works wherever the session stands in the list.
  EXPECT_TRUE(listed.contains(R"("code":")" + code + R"(")")) << listed.toStdString();
  api->resolve_team_session(code);
  const QString resolved = next();
  ASSERT_TRUE(resolved.startsWith("team_session_resolved: ")) << resolved.toStdString();
  EXPECT_EQ(payload(resolved).value("teamRole"), "owner");

  zvtest::ConsoleCapture console;
  api->delete_team_session(code);
  // A successful delete gives no answer line, so next() would time out here. The test waits for
  // the request to finish and then looks for the failure message on the console, which is why the
  // capture is set up before the call.
  ASSERT_TRUE(zvtest::wait_until([&] { return api->requests_in_flight() == 0; }, 10000));
  EXPECT_FALSE(console.has("could not delete")) << console.lines.join('\n').toStdString();
  // Once ended, the service calls the session gone: that alone ends it here.
  api->heartbeat_team_session(code, 1, {}, {});
  EXPECT_EQ(next(), "team_session_failed: The session has expired.");
}

}  // namespace
