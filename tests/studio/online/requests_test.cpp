// The web operations against a scripted site: addresses, methods, headers in
// order and bodies; how every kind reads its answer; the signed-out checks;
// failures that never reach the site; requests side by side.

#include "api_fixture.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <functional>

namespace {

using Call = std::function<void(StudioApi&)>;

// The part names of a multipart body, in order.
QStringList part_names(const QByteArray& body) {
  // Repeated names are kept, so a body with two screenshots gives "screenshots" twice and the
  // caller can check both count and order.
  QStringList out;
  // The pattern ends at the quote that closes the name, so a part that goes on with a file name
  // matches just like a plain text part.
  const QRegularExpression re(QStringLiteral("Content-Disposition: form-data; name=\"([^\"]*)\""));
  auto it = re.globalMatch(QString::fromUtf8(body));
  while (it.hasNext()) out.append(it.next().captured(1));
  return out;
}

// Adds four small upload files to the API fixture, along with a helper that runs one call to its
// end. GoogleTest builds a new fixture object for each test, so files and directory are not shared
// between tests.
class RequestsTest : public ApiTest {
protected:
  void SetUp() override {
    ApiTest::SetUp();
    // The contents are placeholders: the tests here compare part names and answers, not the
    // uploaded bytes. The files have to exist because the submit, edit and cosmetic calls are
    // given their paths.
    write_all(dir.filePath("w.zvproj"), R"({"blocks": []})");
    write_all(dir.filePath("cover.png"), "PNG");
    write_all(dir.filePath("s1.jpg"), "JPG");
    write_all(dir.filePath("hat.zvmodel"), "MODEL");
  }
  QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
  // Runs a call and waits until nothing is in flight.
  void run(const Call& call) {
    // A call that answers at once leaves nothing in flight, so the wait below has nothing to wait
    // for; a call that reaches the server is waited out.
    call(*api);
    // A failed ASSERT in a helper leaves only the helper. The test that called run() goes on with
    // its own checks, so those still have to hold up after a timeout.
    ASSERT_TRUE(zvtest::wait_until([&] { return api->requests_in_flight() == 0; }, 5000));
    // The condition never holds, so this is a fixed short pause. It gives a surplus signal or
    // request time to show up before the caller counts them, and its result is ignored on purpose.
    zvtest::wait_until([] { return false; }, 20);
  }

  // QTemporaryDir deletes the directory and its files when the fixture object is destroyed.
  QTemporaryDir dir;
};

// Runs every row of the table against the server while signed in and compares what arrived. The
// rows set no reply of their own, as only the outgoing request matters here.
TEST_F(RequestsTest, EachOperationSendsItsMethodPathHeadersAndBody) {
  sign_in(QStringLiteral("tok-9"));
  // Blanks around the address and slashes at its end must be dropped before a path is appended.
  // The rows expect paths such as "/api/auth/me" with a single leading slash, so a slash left over
  // would fail them all.
  api->site_url = QStringLiteral("  ") + site() + QStringLiteral("// ");
  // These three lists have two uses: they give the expected header order, and by comparison with
  // c.headers further down they select which body check applies. They must stay different from
  // each other. In the JSON form content-type comes before accept, in the multipart form after it.
  const QList<QByteArray> json{"content-type", "accept", "authorization"};
  const QList<QByteArray> read{"accept", "authorization"};
  const QList<QByteArray> multipart{"accept", "content-type", "authorization"};
  // json_body is used only by rows with the json header list, and parts only by rows with the
  // multipart list; the other rows leave them empty.
  struct Case {
    Call call;
    QByteArray method, path;
    QList<QByteArray> headers;
    QByteArray json_body;  // compared as JSON, for the JSON form
    QStringList parts;     // the multipart form's part names
  };
  // The rows come in pairs where an optional argument matters. An empty clan, cover, screenshot
  // list or category sends no part at all, while a draft sends name, description, gameId and
  // copyOf even when they are empty and leaves out only gameFile. Ids are percent-encoded as a
  // single path segment: in "a b/ö" the space becomes %20, the slash %2F and ö its two UTF-8 bytes
  // %C3%B6. For an edit, gameFile goes ahead of image although its argument comes last.
  const std::vector<Case> cases = {
      {[](StudioApi& a) { a.start_auth(); }, "POST", "/api/studio/auth/start", json, "{}", {}},
      {[](StudioApi& a) { a.poll_auth("dev-1"); }, "POST", "/api/studio/auth/poll", json, R"({"deviceCode":"dev-1"})", {}},
      {[](StudioApi& a) { a.fetch_profile(); }, "GET", "/api/auth/me", read, "", {}},
      {[](StudioApi& a) { a.fetch_my_games(); }, "GET", "/api/games/mine", read, "", {}},
      {[&](StudioApi& a) { a.submit_game("G", "D", file("w.zvproj"), file("cover.png"), {file("s1.jpg")}, "clan-1"); },
       "POST", "/api/games/submit", multipart, "",
       {"name", "description", "clanId", "gameFile", "image", "screenshots"}},
      {[&](StudioApi& a) { a.submit_game("G", "D", file("w.zvproj"), ""); }, "POST", "/api/games/submit", multipart, "",
       {"name", "description", "gameFile"}},
      {[&](StudioApi& a) { a.edit_game("a b/ö", "G", "D", file("cover.png"), {file("s1.jpg"), file("s1.jpg")}, file("w.zvproj")); },
       "POST", "/api/games/a%20b%2F%C3%B6/edit", multipart, "",
       {"name", "description", "gameFile", "image", "screenshots", "screenshots"}},
      {[](StudioApi& a) { a.edit_game("g1", "G", "D"); }, "POST", "/api/games/g1/edit", multipart, "",
       {"name", "description"}},
      {[&](StudioApi& a) { a.save_project_draft("", "", "", file("w.zvproj")); }, "POST", "/api/games/draft", multipart,
       "", {"name", "description", "gameId", "copyOf", "gameFile"}},
      {[](StudioApi& a) { a.save_project_draft("d1", "P", "", ""); }, "POST", "/api/games/draft", multipart, "",
       {"name", "description", "gameId", "copyOf"}},
      {[](StudioApi& a) { a.delete_game("g 1"); }, "DELETE", "/api/games/g%201", read, "", {}},
      {[&](StudioApi& a) { a.submit_cosmetic("accessory", "Top hat", "hat", file("hat.zvmodel")); }, "POST",
       "/api/cosmetics", multipart, "", {"kind", "name", "category", "file"}},
      {[&](StudioApi& a) { a.submit_cosmetic("accessory", "Top hat", "", file("hat.zvmodel")); }, "POST",
       "/api/cosmetics", multipart, "", {"kind", "name", "file"}},
      {[](StudioApi& a) { a.fetch_team_contacts(); }, "GET", "/api/team/contacts", read, "", {}},
      {[](StudioApi& a) { a.fetch_team_sessions(); }, "GET", "/api/team/sessions", read, "", {}},
      {[](StudioApi& a) { a.create_team_session(47100, {"bob"}, {"cy", "di"}, "", "Fort"); }, "POST", "/api/sessions",
       json,
       R"({"port":47100,"team":true,"teamMembers":["bob"],"teamViewers":["cy","di"],"gameId":"","projectName":"Fort"})",
       {}},
      {[](StudioApi& a) { a.resolve_team_session("AB C"); }, "GET", "/api/sessions/AB%20C", read, "", {}},
      {[](StudioApi& a) { a.heartbeat_team_session("ABC123", 3, {"bob"}, {}); }, "POST",
       "/api/sessions/ABC123/heartbeat", json, R"({"players":3,"teamMembers":["bob"],"teamViewers":[]})", {}},
      {[](StudioApi& a) { a.delete_team_session("ABC123"); }, "DELETE", "/api/sessions/ABC123", read, "", {}},
  };
  // The index goes into the trace because several rows share a path, such as the two submits and
  // the two cosmetics.
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.path.toStdString() + " #" + std::to_string(i));
    // The server keeps the requests of earlier rows, so each row checks for a growth of exactly
    // one and not for a total.
    const qsizetype before = server.requests().size();
    run(c.call);
    // This has to be an ASSERT: if nothing had arrived, last() would hand back the request of an
    // earlier row and the checks below would judge the wrong one.
    ASSERT_EQ(server.requests().size(), before + 1);
    const auto& r = last();
    EXPECT_EQ(r.method, c.method);
    EXPECT_EQ(r.path, c.path);
    // Only the three headers the API is responsible for are compared. The transport adds others,
    // such as Host, whose presence and place are not part of this test.
    QList<QByteArray> ours;
    for (const QByteArray& h : r.header_order)
      if (h == "accept" || h == "content-type" || h == "authorization") ours.append(h);
    EXPECT_EQ(ours, c.headers);
    // This holds for every row, the two sign-in calls included: once a token is set it goes along
    // with them too.
    EXPECT_EQ(r.headers.value("authorization"), "Bearer tok-9");
    if (c.headers == json) {
      EXPECT_EQ(r.headers.value("content-type"), "application/json");
      EXPECT_EQ(r.headers.value("accept"), "application/json");
      // Parsing both sides keeps the spacing of the body out of the comparison. On a mismatch the
      // raw body is printed.
      EXPECT_EQ(engine::Json::parse_or_null(r.body), engine::Json::parse_or_null(c.json_body))
          << r.body.toStdString();
    } else if (c.headers == multipart) {
      EXPECT_EQ(r.headers.value("accept"), "application/json");
      const QByteArray type = r.headers.value("content-type");
      // Only the start of the boundary is fixed here; the rest is read from the header. The ASSERT
      // stops the test because the next checks cannot work without a boundary.
      ASSERT_TRUE(type.startsWith("multipart/form-data; boundary=----ZolvarStudio")) << type.toStdString();
      // The first equals sign in the value is the one after "boundary", so everything behind it is
      // the boundary, including its own leading dashes.
      const QByteArray boundary = type.mid(type.indexOf('=') + 1);
      // In the body a delimiter is the boundary with two more dashes in front, and the last one
      // has two dashes behind it as well. Without this closing line a receiver cannot tell that
      // the body is complete.
      EXPECT_TRUE(r.body.endsWith("\r\n--" + boundary + "--\r\n"));
      EXPECT_EQ(part_names(r.body), c.parts);
    } else {
      // GET and DELETE requests carry neither a body nor a content-type; the header comparison
      // above has already ruled out the latter.
      EXPECT_EQ(r.headers.value("accept"), "application/json");
      EXPECT_TRUE(r.body.isEmpty());
    }
  }
}

// The test does not call sign_in(), so there is no token. Starting a sign-in is the call that has
// to work in this state, which makes it the natural one to check.
TEST_F(RequestsTest, WithoutATokenNoBearerLineIsSent) {
  api->start_auth();
  // Whichever answer comes back, its arrival shows that the request has been to the server, so
  // last() is valid afterwards.
  ASSERT_TRUE(answers->wait());
  EXPECT_FALSE(last().headers.contains("authorization"));
}

// Five operations check for a sign-in themselves. Four of them report a failure, while the list of
// own games answers with an empty list, which the receiver sees as a normal result.
TEST_F(RequestsTest, SignedOutChecksAnswerAtOnceAndSendNothing) {
  const std::vector<std::pair<Call, QString>> cases = {
      {[](StudioApi& a) { a.fetch_profile(); }, "profile_failed: Sign in first."},
      {[](StudioApi& a) { a.fetch_my_games(); }, "games_loaded: []"},
      {[&](StudioApi& a) { a.submit_cosmetic("accessory", "Hat", "hat", file("hat.zvmodel")); },
       "cosmetic_submit_failed: Sign in to Studio to publish an accessory."},
      {[](StudioApi& a) { a.fetch_team_contacts(); }, "team_contacts_failed: Sign in to Studio first."},
      {[](StudioApi& a) { a.fetch_team_sessions(); }, "team_sessions_failed: Sign in to Studio first."},
  };
  for (const auto& [call, line] : cases) {
    answers->lines.clear();
    call(*api);
    // The line is read right after the call with no waiting in between, so the signal must be
    // emitted before the call returns.
    EXPECT_EQ(answers->lines, QStringList{line});
    EXPECT_EQ(api->requests_in_flight(), 0);
  }
  // A request sent by mistake would need a moment to arrive. Without the pause the check for an
  // empty server could pass too early.
  zvtest::wait_until([] { return false; }, 50);
  EXPECT_TRUE(server.requests().isEmpty());
}

// Each row scripts one reply, makes one call and compares the exact signal lines, then checks
// whether the account is still signed in.
TEST_F(RequestsTest, RepliesReachTheSignalOfTheirKind) {
  sign_in();
  struct Case {
    Call call;
    QByteArray path;
    int status;
    QByteArray body;
    QStringList lines;
    // True unless a row says otherwise. The rows with false are 401 answers to profile, games,
    // cosmetic, contacts and team sessions; a 401 to submit, create or resolve leaves the account
    // signed in.
    bool signed_in_after = true;
  };
  const Call start = [](StudioApi& a) { a.start_auth(); };
  const Call poll = [](StudioApi& a) { a.poll_auth("d"); };
  const Call profile = [](StudioApi& a) { a.fetch_profile(); };
  const Call games = [](StudioApi& a) { a.fetch_my_games(); };
  const Call submit = [&](StudioApi& a) { a.submit_game("G", "D", file("w.zvproj"), ""); };
  const Call edit = [](StudioApi& a) { a.edit_game("g1", "G", "D"); };
  const Call draft = [](StudioApi& a) { a.save_project_draft("d1", "P", "", ""); };
  const Call del = [](StudioApi& a) { a.delete_game("g1"); };
  const Call cosmetic = [&](StudioApi& a) { a.submit_cosmetic("accessory", "Hat", "hat", file("hat.zvmodel")); };
  const Call contacts = [](StudioApi& a) { a.fetch_team_contacts(); };
  const Call sessions = [](StudioApi& a) { a.fetch_team_sessions(); };
  const Call create = [](StudioApi& a) { a.create_team_session(47100, {}, {}); };
  const Call resolve = [](StudioApi& a) { a.resolve_team_session("ABC123"); };
  const Call beat = [](StudioApi& a) { a.heartbeat_team_session("ABC123", 1, {}, {}); };
  const Call end = [](StudioApi& a) { a.delete_team_session("ABC123"); };
  const QByteArray auth_start = "/api/studio/auth/start", auth_poll = "/api/studio/auth/poll", me = "/api/auth/me",
                   mine = "/api/games/mine", submit_p = "/api/games/submit", edit_p = "/api/games/g1/edit",
                   draft_p = "/api/games/draft", game_p = "/api/games/g1", cos_p = "/api/cosmetics",
                   contacts_p = "/api/team/contacts", sessions_p = "/api/team/sessions", create_p = "/api/sessions",
                   session_p = "/api/sessions/ABC123", beat_p = "/api/sessions/ABC123/heartbeat";
  // A message in the answer usually replaces the built-in text, but not when the session has
  // expired or a game was deleted. Success depends on the kind: a cosmetic accepts 200 and 201,
  // while submit, edit, draft and delete treat 201 as a failure. Polling takes 429 as pending even
  // with an empty body, 410 as expired, and a 400 as failed although its body says "ok" and has a
  // token. A draft failure is stale for 404 and 409, not for 500 or 201. A field of the wrong type
  // reads as empty: "game":"x" gives {}.
  const std::vector<Case> cases = {
      {start, auth_start, 200, R"({"deviceCode":"d","userCode":"U"})", {R"(auth_started: {"deviceCode":"d","userCode":"U"})"}},
      {start, auth_start, 500, "{}", {"auth_failed: Could not start sign-in."}},
      {start, auth_start, 503, R"({"message":"Down for upkeep."})", {"auth_failed: Down for upkeep."}},
      {poll, auth_poll, 429, R"({"userCode":"AB"})", {"auth_pending: AB"}},
      {poll, auth_poll, 429, "", {"auth_pending: "}},
      {poll, auth_poll, 200, R"({"status":"pending","userCode":"X"})", {"auth_pending: X"}},
      {poll, auth_poll, 200, R"({"status":"waiting"})", {"auth_failed: Sign-in failed."}},
      {poll, auth_poll, 200, R"({"status":"waiting","message":"Denied."})", {"auth_failed: Denied."}},
      {poll, auth_poll, 410, "{}", {"auth_expired: The sign-in code has expired. Start again."}},
      {poll, auth_poll, 410, R"({"message":"Gone."})", {"auth_expired: Gone."}},
      {poll, auth_poll, 400, R"({"status":"ok","token":"t"})", {"auth_failed: Sign-in failed."}},
      {profile, me, 500, "{}", {"profile_failed: Could not load the account."}},
      {profile, me, 401, R"({"message":"Bad token."})", {"profile_failed: Session expired. Sign in again."}, false},
      {games, mine, 200, R"([{"_id":"a"}])", {R"(games_loaded: [{"_id":"a"}])"}},
      {games, mine, 200, R"({"message":"Not a list."})", {"games_failed: Not a list."}},
      {games, mine, 200, "{}", {"games_failed: Could not load your games."}},
      {games, mine, 401, "[]", {"games_failed: Session expired. Sign in again."}, false},
      {submit, submit_p, 200, "{}", {"game_submitted: Game submitted for review!"}},
      {submit, submit_p, 200, R"({"message":"Thanks."})", {"game_submitted: Thanks."}},
      {submit, submit_p, 201, R"({"game":{}})", {"game_action_failed: Could not publish the game."}},
      {submit, submit_p, 503, "<html>busy</html>", {"game_action_failed: Could not publish the game."}},
      {submit, submit_p, 401, "{}", {"game_action_failed: Could not publish the game."}},
      {edit, edit_p, 200, R"({"game":{"_id":"g1"}})", {R"(game_saved: Game updated. | {"_id":"g1"})"}},
      {edit, edit_p, 200, R"({"message":"Saved.","game":"x"})", {"game_saved: Saved. | {}"}},
      {edit, edit_p, 201, "{}", {"game_action_failed: Could not update the game."}},
      {draft, draft_p, 200, R"({"game":{"_id":"d1"}})", {R"(project_saved: {"_id":"d1"})"}},
      {draft, draft_p, 200, "[1]", {"project_saved: {}"}},
      {draft, draft_p, 409, "{}", {"project_save_failed: Could not save the project to the server. | stale"}},
      {draft, draft_p, 404, R"({"message":"Gone."})", {"project_save_failed: Gone. | stale"}},
      {draft, draft_p, 500, "{}", {"project_save_failed: Could not save the project to the server. | not stale"}},
      {draft, draft_p, 201, "{}", {"project_save_failed: Could not save the project to the server. | not stale"}},
      {del, game_p, 200, R"({"message":"Bye."})", {"game_saved: Game deleted. | {}"}},
      {del, game_p, 201, "{}", {"game_action_failed: Could not delete the game."}},
      {del, game_p, 403, R"({"message":"Not yours."})", {"game_action_failed: Not yours."}},
      {cosmetic, cos_p, 201, "{}", {"cosmetic_submitted: Accessory sent for moderation."}},
      {cosmetic, cos_p, 200, R"({"message":"Queued."})", {"cosmetic_submitted: Queued."}},
      {cosmetic, cos_p, 413, R"({"message":"Too big."})", {"cosmetic_submit_failed: Too big."}},
      {cosmetic, cos_p, 401, R"({"message":"x"})", {"cosmetic_submit_failed: Session expired. Sign in to Studio again."}, false},
      {contacts, contacts_p, 200, R"({"clanMembers":[],"friends":["bob"]})",
       {R"(team_contacts_loaded: {"clanMembers":[],"friends":["bob"]})"}},
      {contacts, contacts_p, 500, "{}", {"team_contacts_failed: Could not load contacts."}},
      {contacts, contacts_p, 401, "{}", {"team_contacts_failed: Session expired. Sign in again."}, false},
      {sessions, sessions_p, 200, R"({"sessions":[{"code":"ABC123"}]})", {R"(team_sessions_loaded: [{"code":"ABC123"}])"}},
      {sessions, sessions_p, 200, R"({"sessions":"none"})", {"team_sessions_loaded: []"}},
      {sessions, sessions_p, 500, "{}", {"team_sessions_failed: Could not load Raru Vivudi sessions."}},
      {sessions, sessions_p, 401, "{}", {"team_sessions_failed: Session expired. Sign in again."}, false},
      {create, create_p, 200, R"({"code":"ABC123"})", {R"(team_session_created: {"code":"ABC123"})"}},
      {create, create_p, 500, "{}", {"team_session_failed: Could not start the Raru Vivudi session."}},
      {create, create_p, 401, "{}", {"team_session_failed: Could not start the Raru Vivudi session."}},
      {resolve, session_p, 200, R"({"port":5})", {R"(team_session_resolved: {"port":5})"}},
      {resolve, session_p, 401, "{}", {"team_session_failed: Sign in to join this session."}},
      {resolve, session_p, 401, R"({"message":"Members only."})", {"team_session_failed: Members only."}},
      {resolve, session_p, 404, "{}", {"team_session_failed: Could not join the session."}},
      {beat, beat_p, 200, R"({"relayHost":"r"})", {R"(team_heartbeat_ok: {"relayHost":"r"})"}},
      {beat, beat_p, 410, "{}", {"team_session_failed: The Raru Vivudi session expired."}},
      {beat, beat_p, 500, "{}", {}},
      {end, session_p, 200, "{}", {}},
      {end, session_p, 403, "{}", {}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.path.toStdString() + " " + std::to_string(c.status) + " #" + std::to_string(i));
    // An earlier row may have ended signed out through a 401. Without a new sign-in the next fetch
    // would answer by itself, and the request count below would not grow.
    sign_in();
    answers->lines.clear();
    // Dropping the replies of earlier rows leaves only the one for this row, so a call to an
    // unexpected path cannot pick up an old answer.
    replies.clear();
    reply(c.path, c.status, c.body);
    const qsizetype before = server.requests().size();
    run(c.call);
    EXPECT_EQ(server.requests().size(), before + 1);
    // An empty expected list is a check too: a heartbeat answered with 500 and both deletions must
    // emit nothing.
    EXPECT_EQ(answers->lines, c.lines);
    EXPECT_EQ(api->is_logged_in(), c.signed_in_after);
  }
}

// A failed heartbeat or deletion emits no signal, so the console line is the only trace of it. The
// heartbeat line includes the status, the one for a deletion is a fixed text.
TEST_F(RequestsTest, AnswersWithoutASignalWarnOnTheConsole) {
  sign_in();
  struct Case {
    Call call;
    QByteArray path;
    int status;
    QString line;
  };
  const std::vector<Case> cases = {
      {[](StudioApi& a) { a.heartbeat_team_session("ABC123", 1, {}, {}); }, "/api/sessions/ABC123/heartbeat", 503,
       "Raru Vivudi: heartbeat failed with HTTP 503"},
      {[](StudioApi& a) { a.delete_team_session("ABC123"); }, "/api/sessions/ABC123", 404,
       "Raru Vivudi: could not delete the session."},
  };
  for (const Case& c : cases) {
    // The capture is made anew for each row, so a line found in it was printed by this row's call.
    zvtest::ConsoleCapture console;
    reply(c.path, c.status, "{}");
    run(c.call);
    EXPECT_TRUE(console.has(c.line)) << console.lines.join('\n').toStdString();
  }
  EXPECT_TRUE(answers->lines.isEmpty()) << answers->lines.join('\n').toStdString();
}

// Follows one successful poll through all it must change: the signal, the account fields, the
// stored token and the config file.
TEST_F(RequestsTest, ADeviceSignInThatSucceedsSignsInAndSavesTheTokenOutsideTheFile) {
  reply("/api/studio/auth/poll", 200,
        R"({"status":"ok","token":"tk-new","user":{"username":"ann","role":"creator","blacklisted":true,)"
        R"("publishWhitelist":true,"emailVerified":true}})");
  // The answer says emailVerified is true. Starting from false makes it visible if the sign-in
  // were to take that flag over.
  api->email_verified = false;
  run([](StudioApi& a) { a.poll_auth("d"); });
  ASSERT_EQ(answers->lines.size(), 1);
  // Only the start is compared, since the rest of the line is the account data, which the field
  // checks below cover.
  EXPECT_TRUE(answers->lines[0].startsWith("auth_succeeded: {")) << answers->lines[0].toStdString();
  EXPECT_TRUE(api->is_logged_in());
  EXPECT_EQ(api->token, "tk-new");
  EXPECT_EQ(api->username, "ann");
  EXPECT_EQ(api->role, "creator");
  EXPECT_TRUE(api->blacklisted);
  EXPECT_TRUE(api->publish_whitelist);
  EXPECT_FALSE(api->email_verified) << "a sign-in leaves the e-mail flag to the profile";
  // The account is blacklisted and its e-mail unverified, yet it may publish: here it has the
  // whitelist flag and the creator role. The profile test below has the opposite outcome,
  // blacklisted without the whitelist flag.
  EXPECT_TRUE(api->can_publish());
  EXPECT_EQ(stored_token(), "tk-new");
  engine::ConfigFile cfg;
  ASSERT_EQ(cfg.load(data_file("studio.cfg")), engine::ConfigFile::LoadResult::Ok);
  // The exact key list shows that the flags are not written to the file either; only the address,
  // the name and the role are.
  EXPECT_EQ(cfg.get_section_keys("studio"), (QStringList{"site_url", "username", "role"}));
  // Searching the raw text finds the token under any key or section, which the key list of one
  // section could not.
  EXPECT_FALSE(read_all(data_file("studio.cfg")).contains("tk-new"));
}

// The answer leaves out role and publishWhitelist on purpose, and both are given a value first, to
// show that a missing text and a missing flag are treated differently.
TEST_F(RequestsTest, AProfileAnswerFillsTheAccountAndIsSaved) {
  sign_in();
  api->role = QStringLiteral("member");
  api->publish_whitelist = true;
  reply("/api/auth/me", 200, R"({"username":"ann2","blacklisted":true,"emailVerified":true})");
  run([](StudioApi& a) { a.fetch_profile(); });
  ASSERT_EQ(answers->lines.size(), 1);
  EXPECT_TRUE(answers->lines[0].startsWith("profile_loaded: "));
  EXPECT_EQ(api->username, "ann2");
  EXPECT_EQ(api->role, "member") << "a missing role stays";
  EXPECT_TRUE(api->blacklisted);
  EXPECT_FALSE(api->publish_whitelist) << "a missing flag reads false";
  EXPECT_TRUE(api->email_verified);
  EXPECT_FALSE(api->can_publish());
  // The test never calls save_config() itself, so the new name can be in the file only because
  // handling the profile answer saved it.
  engine::ConfigFile cfg;
  ASSERT_EQ(cfg.load(data_file("studio.cfg")), engine::ConfigFile::LoadResult::Ok);
  EXPECT_EQ(cfg.get_value("studio", "username").toString(), "ann2");
}

// The answer must clear the account in memory, in the token store and in the config file, but
// leave the site address alone.
TEST_F(RequestsTest, ASessionExpiredAnswerSignsOutAndSaves) {
  sign_in(QStringLiteral("tok-old"));
  api->save_config();
  // If the token had not been stored to begin with, finding it empty at the end would prove
  // nothing, so the test stops here.
  ASSERT_EQ(stored_token(), "tok-old");
  reply("/api/auth/me", 401, "{}");
  run([](StudioApi& a) { a.fetch_profile(); });
  EXPECT_FALSE(api->is_logged_in());
  EXPECT_TRUE(api->username.isEmpty());
  EXPECT_EQ(api->site_url, site()) << "the site stays";
  EXPECT_EQ(stored_token(), "");
  engine::ConfigFile cfg;
  ASSERT_EQ(cfg.load(data_file("studio.cfg")), engine::ConfigFile::LoadResult::Ok);
  EXPECT_EQ(cfg.get_value("studio", "username").toString(), "");
}

// Address checks come before anything is sent, and each kind reports them through its own failure
// signal. That includes the heartbeat, which emits team_session_failed here, whereas one lost on
// the way only warns.
TEST_F(RequestsTest, AnEmptySiteAddressFailsEveryKindBeforeAnyRequest) {
  sign_in();
  api->site_url = QString();
  const QString text = QStringLiteral("Site address must start with http:// or https://.");
  const std::vector<std::pair<Call, QString>> cases = {
      {[](StudioApi& a) { a.start_auth(); }, "auth_failed: " + text},
      {[](StudioApi& a) { a.poll_auth("d"); }, "auth_failed: " + text},
      {[](StudioApi& a) { a.fetch_profile(); }, "profile_failed: " + text},
      {[](StudioApi& a) { a.fetch_my_games(); }, "games_failed: " + text},
      {[&](StudioApi& a) { a.submit_game("G", "D", file("w.zvproj"), ""); }, "game_action_failed: " + text},
      {[](StudioApi& a) { a.edit_game("g", "G", "D"); }, "game_action_failed: " + text},
      {[](StudioApi& a) { a.save_project_draft("", "P", "", ""); }, "project_save_failed: " + text + " | not stale"},
      {[](StudioApi& a) { a.delete_game("g"); }, "game_action_failed: " + text},
      {[](StudioApi& a) { a.download_game({{"_id", "g"}, {"fileUrl", "/uploads/g.zvproj"}}); },
       "game_download_failed: " + text},
      {[&](StudioApi& a) { a.submit_cosmetic("accessory", "H", "", file("hat.zvmodel")); }, "cosmetic_submit_failed: " + text},
      {[](StudioApi& a) { a.fetch_team_contacts(); }, "team_contacts_failed: " + text},
      {[](StudioApi& a) { a.fetch_team_sessions(); }, "team_sessions_failed: " + text},
      {[](StudioApi& a) { a.create_team_session(1, {}, {}); }, "team_session_failed: " + text},
      {[](StudioApi& a) { a.resolve_team_session("ABC123"); }, "team_session_failed: " + text},
      {[](StudioApi& a) { a.heartbeat_team_session("ABC123", 1, {}, {}); }, "team_session_failed: " + text},
  };
  for (const auto& [call, line] : cases) {
    answers->lines.clear();
    call(*api);
    // As with the signed-out checks there is no waiting: the failure is emitted during the call,
    // and nothing may be left counted as in flight.
    EXPECT_EQ(answers->lines, QStringList{line});
    EXPECT_EQ(api->requests_in_flight(), 0);
  }
  // Deleting a session has no failure signal, so it is checked apart from the table, by its
  // console line.
  zvtest::ConsoleCapture console;
  answers->lines.clear();
  api->delete_team_session("ABC123");
  EXPECT_TRUE(answers->lines.isEmpty());
  EXPECT_TRUE(console.has("StudioApi: " + text));
}

TEST_F(RequestsTest, ARequestThatCannotStartReportsItsAddressAndErrorNumber) {
  sign_in();
  // A token never goes over plain http to another machine.
  api->site_url = QStringLiteral("http://example.invalid/");
  api->fetch_profile();
  EXPECT_EQ(answers->lines,
            QStringList{"profile_failed: Cannot reach http://example.invalid/api/auth/me (error 3)."});
  EXPECT_EQ(api->requests_in_flight(), 0);
  answers->lines.clear();
  // A download words the failure differently from the other kinds: it names the site in general
  // and not the full address, but carries the same error number.
  api->download_game({{"name", "X"}, {"_id", "g"}, {"fileUrl", "/uploads/x.zvproj"}});
  EXPECT_EQ(answers->lines, QStringList{"game_download_failed: Cannot reach the site (error 3)."});
  EXPECT_TRUE(QDir(data_file("projects")).entryList(QDir::Files).isEmpty()) << "no temporary file stays";
}

// Covers failures that come from the connection and not from an HTTP answer. They arrive later, so
// unlike the two tests above this one waits for each line.
TEST_F(RequestsTest, TransportFailuresUseTheSharedTextsAndOneLostHeartbeatOnlyWarns) {
  sign_in();
  QTcpServer closed;
  // Port 0 lets the system choose a free port. Closing the server again leaves a local port with
  // no listener, so a connection to it is refused.
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  // The port has to be read before close(), because a QTcpServer that is not listening reports
  // port 0.
  api->site_url = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
  closed.close();
  const QString text = QStringLiteral("Cannot connect: is the site running?");
  const std::vector<std::pair<Call, QString>> cases = {
      {[](StudioApi& a) { a.fetch_profile(); }, "profile_failed: " + text},
      {[](StudioApi& a) { a.save_project_draft("d", "P", "", ""); }, "project_save_failed: " + text + " | not stale"},
      {[&](StudioApi& a) { a.submit_cosmetic("accessory", "H", "", file("hat.zvmodel")); }, "cosmetic_submit_failed: " + text},
      {[](StudioApi& a) { a.resolve_team_session("ABC123"); }, "team_session_failed: " + text},
  };
  for (const auto& [call, line] : cases) {
    answers->lines.clear();
    call(*api);
    ASSERT_TRUE(answers->wait());
    EXPECT_EQ(answers->lines, QStringList{line});
  }
  // Only an answer from the site can end the session; failing to reach it keeps the token, so the
  // user can try again.
  EXPECT_TRUE(api->is_logged_in()) << "a failed request is no sign-out";
  answers->lines.clear();
  zvtest::ConsoleCapture console;
  // The heartbeat and the deletion emit nothing, so answers->wait() would have no line to wait
  // for. run() watches the in-flight count instead.
  run([](StudioApi& a) { a.heartbeat_team_session("ABC123", 2, {}, {}); });
  run([](StudioApi& a) { a.delete_team_session("ABC123"); });
  EXPECT_TRUE(answers->lines.isEmpty()) << answers->lines.join('\n').toStdString();
  // HTTP 0 means that no status was received at all.
  EXPECT_TRUE(console.has("Raru Vivudi: heartbeat failed with HTTP 0"));
  EXPECT_TRUE(console.has("StudioApi: " + text));
}

// Two requests are held open for good while a third is answered, then the node leaves the tree
// with both still pending.
TEST_F(RequestsTest, RequestsRunSideBySideAndLeavingTheTreeDropsThemSilently) {
  engine::Node* root = zvtest::tree().root();
  root->add_child(api.get());
  sign_in();
  api->site_url = site();
  zvtest::HttpStandin::Reply silent;
  // A reply that never comes keeps its request in flight for as long as the test needs, with no
  // dependence on timing.
  silent.never_answer = true;
  replies["/api/auth/me"] = silent;
  replies["/api/team/sessions"] = silent;
  reply("/api/games/mine", 200, "[]");
  api->fetch_profile();
  api->fetch_team_sessions();
  // The one call that gets an answer is made last, so its line can arrive only if requests are not
  // queued behind each other.
  api->fetch_my_games();
  ASSERT_TRUE(answers->wait());
  EXPECT_EQ(answers->lines, QStringList{"games_loaded: []"}) << "an answer does not wait for earlier requests";
  // The games answer may be back before the server has recorded the other two requests, so their
  // arrival is waited for separately.
  ASSERT_TRUE(zvtest::wait_until([&] { return server.requests().size() == 3; }));
  EXPECT_EQ(api->requests_in_flight(), 2);
  root->remove_child(api.get());
  // Checked with no wait in between: removal drops the pending requests right away, not on a later
  // turn of the event loop.
  EXPECT_EQ(api->requests_in_flight(), 0);
  // Gives a dropped request time to report a failure after all. The count of one below is the
  // games line from before, so any late signal would raise it.
  zvtest::wait_until([] { return false; }, 200);
  EXPECT_EQ(answers->lines.size(), 1) << answers->lines.join('\n').toStdString();
}

}  // namespace
