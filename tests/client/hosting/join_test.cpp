// A guest turns a session code into an address; one web request at a time;
// presence follows what the player is in.

#include "hosting_fixture.h"

namespace {

// Builds the site's answer to a code lookup; only the host address and port vary. The code is
// padded and in lower case and the relay host has spaces around it, so the exact values expected
// later show that the session tidies them. yourIp differs from the host addresses used here, which
// puts guest and host on different networks.
QVariantMap lookup(const QString& host_ip, int port) {
  return QVariantMap{{"code", " ab12cd "},  {"hostIp", host_ip},     {"port", port},
                     {"localIp", ""},       {"yourIp", "192.0.2.50"}, {"relayHost", " 127.0.0.1 "},
                     {"relayPort", 7777},   {"gameId", "g1"},         {"gameName", "Obby"}};
}

}  // namespace

TEST_F(HostingTest, ResolvingACodeGivesTheHostAndArmsTheRelayFallback) {
  start();
  // Five characters are refused inside the call itself, so the failure is read without waiting and
  // the server must have seen no request.
  session()->resolve_join(QStringLiteral("abc12"));
  EXPECT_EQ(sig->got, QStringList{"join_failed A session code is 6 letters or digits."});
  EXPECT_TRUE(server.requests().isEmpty());
  sig->got.clear();

  handler = [](const Request& r) {
    return r.path == "/api/sessions/AB12CD" ? json_reply(lookup(" [::ffff:203.0.113.7] ", 4242)) : Reply();
  };
  session()->resolve_join(QStringLiteral(" ab12cd "));
  ASSERT_TRUE(zvtest::wait_until([&] { return !sig->got.isEmpty(); }, 3000));
  const Request get = session_requests().value(0);
  EXPECT_EQ(get.method, "GET");
  EXPECT_EQ(get.path, "/api/sessions/AB12CD");
  EXPECT_TRUE(get.body.isEmpty());
  // A GET carries no body, so it must not announce a content type either.
  EXPECT_FALSE(get.headers.contains("content-type"));
  EXPECT_EQ(get.headers.value("authorization"), "Bearer tok-ann");
  // A guest on another network than the host joins the public address.
  EXPECT_EQ(sig->got, QStringList{"resolved 203.0.113.7:4242 g1 Obby"});
  EXPECT_EQ(session()->joined_session_code, QStringLiteral("AB12CD"));
  EXPECT_EQ(session()->join_fallback_host, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(session()->join_fallback_port, 7777);
  EXPECT_EQ(session()->relay_host, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(session()->relay_port, 7777);
  // The presence post is a request of its own that follows the resolve, so it is waited for. It
  // carries the joined code.
  ASSERT_TRUE(zvtest::wait_until([&] { return presence_codes() == QStringList{"AB12CD"}; }));

  // A lookup without relay clears the fallback but keeps the relay fields.
  sig->got.clear();
  // relayPort stays 7777 in this answer while relayHost is gone. A port without a host is no
  // fallback, so join_fallback_port must drop to 0 although relay_port keeps the 7777 of the first
  // lookup.
  handler = [](const Request&) {
    QVariantMap m = lookup("203.0.113.8", 4243);
    m.remove("relayHost");
    return json_reply(m);
  };
  session()->resolve_join(QStringLiteral("AB12CD"));
  ASSERT_TRUE(zvtest::wait_until([&] { return !sig->got.isEmpty(); }, 3000));
  EXPECT_EQ(sig->got, QStringList{"resolved 203.0.113.8:4243 g1 Obby"});
  EXPECT_TRUE(session()->join_fallback_host.isEmpty());
  EXPECT_EQ(session()->join_fallback_port, 0);
  EXPECT_EQ(session()->relay_port, 7777);
}

// Each row is one answer to the same valid code. An address of one space counts as missing, and so
// does port 0, even though both answers have status 200. For error statuses the site's own message
// is passed on if it is text; the number 5 is not, so the text becomes "HTTP 502".
TEST_F(HostingTest, ResolveFailures) {
  struct Case {
    const char* why;
    Reply reply;
    QString message;
  };
  const Case cases[] = {
      {"no host address", json_reply(lookup(" ", 4242)), "The host address is missing."},
      {"no port", json_reply(lookup("203.0.113.7", 0)), "The host address is missing."},
      {"unknown code", json_reply({{"message", "No session with this code is open."}}, 404),
       "No session with this code is open."},
      {"error without message", json_reply({{"message", 5}}, 502), "HTTP 502"},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    sig->got.clear();
    // The handler keeps its own copy of the reply, since it stays installed after this pass of the
    // loop is over.
    const Reply reply = c.reply;
    handler = [reply](const Request&) { return reply; };
    session()->resolve_join(QStringLiteral("AB12CD"));
    ASSERT_TRUE(zvtest::wait_until([&] { return !sig->got.isEmpty(); }, 3000));
    EXPECT_EQ(sig->got, QStringList{"join_failed " + c.message});
    // A failed lookup must leave no joined code behind, because post_presence would report it as
    // the game the player is in.
    EXPECT_TRUE(session()->joined_session_code.isEmpty());
  }
}

// The session has one request slot. A new request takes it over at once, and what the old caller
// hears depends on its kind: a lookup ends in join_failed, a heartbeat in nothing.
TEST_F(HostingTest, ANewerRequestReplacesTheOneInFlightAndItsCallerIsTold) {
  start();
  // The lookup is never answered; the stop that follows is.
  handler = [this](const Request& r) {
    if (r.path == "/api/sessions") return json_reply(host_reply(QStringLiteral("ab12cd")));
    Reply reply;
    // Only the GET is left hanging. The delete sent by stop_session gets a plain reply, so the
    // slot can become empty again.
    reply.never_answer = r.method == "GET";
    return reply;
  };
  list_session(4242);
  session()->resolve_join(QStringLiteral("ZZ11ZZ"));
  // The two requests are the listing and the lookup. Waiting until the server has both makes sure
  // the stop replaces a lookup that is really under way.
  ASSERT_TRUE(zvtest::wait_until([&] { return session_requests().size() == 2; }));
  EXPECT_EQ(session()->session_request(), QStringLiteral("resolve"));
  session()->stop_session(true);
  // Read directly after stop_session, with no wait between: the lookup's caller is told during
  // that call, and the slot already belongs to the delete.
  EXPECT_EQ(sig->got, (QStringList{"ready ab12cd", "join_failed The site did not answer."}));
  EXPECT_EQ(session()->session_request(), QStringLiteral("delete"));
  ASSERT_TRUE(zvtest::wait_until([&] { return session()->session_request().isEmpty(); }, 3000));
  // Time for a late result of the lookup to show up as a third signal.
  settle();
  EXPECT_EQ(sig->got.size(), 2) << "the lookup's answer is never handled";

  // A superseded heartbeat or delete stays silent.
  handler = [this](const Request& r) {
    if (r.path == "/api/sessions") return json_reply(host_reply(QStringLiteral("ab12cd")));
    Reply reply;
    // The heartbeat stays open so that the takeover finds the slot taken.
    reply.never_answer = r.path.endsWith("/heartbeat");
    return reply;
  };
  list_session(4242);
  sig->got.clear();
  session()->send_heartbeat();
  ASSERT_TRUE(zvtest::wait_until([&] { return session()->session_request() == QLatin1String("heartbeat"); }));
  // The takeover gets a reply without a session in it and so fails for its own reason. That one
  // signal must be the only one, and the console must hold no heartbeat line, or the replaced
  // request would have been reported too.
  session()->takeover_session(QStringLiteral("AB12CD"), 4242);
  ASSERT_TRUE(zvtest::wait_until([&] { return !sig->got.isEmpty(); }, 3000));
  EXPECT_EQ(sig->got, QStringList{"takeover_failed The site did not return the session."});
  EXPECT_FALSE(console.has(QStringLiteral("🎮 Session (heartbeat)")));
}

TEST_F(HostingTest, PresenceFollowsTheSessionAndRunsFromStartUp) {
  // The Client posts at start-up once the stored sign-in is known; this one has none.
  start(true, {QStringLiteral("--client"), QStringLiteral("--no-ipc")});
  settle();
  EXPECT_TRUE(presence_codes().isEmpty());
  s.reset();

  // The Studio face posts nothing at start-up but keeps the thirty-second beat.
  start();
  // Steps the tree's time just past one interval instead of waiting for it; the extra 0.1 keeps
  // the timer from falling just short. The code is empty because this session neither hosts nor
  // has joined.
  zvtest::tree().step(ClientSession::PRESENCE_SEC + 0.1);
  ASSERT_TRUE(zvtest::wait_until([&] { return presence_codes() == QStringList{""}; }, 3000));
  // The Studio session has to go before the Client is counted, or the next time step would make
  // both of them post.
  s.reset();

  // A saved sign-in: the first post goes out as soon as the store has answered.
  bool saved = false;
  engine::CredentialStore::instance()->save(QString::fromLatin1(ClientSession::CREDENTIAL_SERVICE),
                                             QString::fromLatin1(ClientSession::CREDENTIAL_ACCOUNT),
                                             QStringLiteral("tok-saved"), [&](bool) { saved = true; });
  // Saving finishes through a callback, so the Client may only be created once the token is really
  // stored.
  ASSERT_TRUE(zvtest::wait_until([&] { return saved; }, 2000));
  write_all(data_file(QStringLiteral("client.cfg")), "[client]\nusername=\"ann\"\n");
  // Moves the starting point for counting past the requests already made; the Studio's post would
  // otherwise appear in the Client's list.
  _from = server.requests().size();
  SessionUnderTest client({site_arg(), QStringLiteral("--client"), QStringLiteral("--no-ipc")});
  ASSERT_TRUE(zvtest::wait_until([&] { return presence_codes() == QStringList{""}; }, 3000));
  for (const Request& r : sent())
    if (r.path == "/api/presence") {
      EXPECT_EQ(r.headers.value("authorization"), "Bearer tok-saved");
    }

  // Every thirty seconds, in either face.
  zvtest::tree().step(ClientSession::PRESENCE_SEC + 0.1);
  ASSERT_TRUE(zvtest::wait_until([&] { return presence_codes().size() == 2; }, 3000));

  // The hosted code before the joined one; clearing the joined code posts once.
  client->joined_session_code = QStringLiteral("JJ22JJ");
  client->session_code = QStringLiteral("HH33HH");
  client->post_presence();
  client->session_code.clear();
  client->post_presence();
  client->clear_joined_session();
  client->clear_joined_session();
  ASSERT_TRUE(zvtest::wait_until([&] { return presence_codes().size() == 5; }, 3000));
  // Gives a sixth post the chance to arrive before the whole list is compared.
  settle();
  EXPECT_EQ(presence_codes(), (QStringList{"", "", "HH33HH", "JJ22JJ", ""}));

  // A 403 mutes the player.
  handler = [](const Request& r) { return r.path == "/api/presence" ? json_reply({}, 403) : Reply(); };
  client->post_presence();
  ASSERT_TRUE(zvtest::wait_until([&] { return client->muted; }, 3000));
}
