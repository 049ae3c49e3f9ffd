// Listing a hosted game: the request itself, its failures, the router port,
// the heartbeat and the relay proxy, and ending it.

#include "hosting_fixture.h"

#include "client/relay_proxy.h"
#include "client/session_addresses.h"
#include "shell/network_manager.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

// A transport hosting with one guest connected to it.
struct HostWithGuest {
  NetworkManager* host = new NetworkManager(QStringLiteral("HostNet"));
  NetworkManager* guest = new NetworkManager(QStringLiteral("GuestNet"));
  HostWithGuest() {
    zvtest::tree().root()->add_child(host);
    zvtest::tree().root()->add_child(guest);
  }
  ~HostWithGuest() {
    delete guest;
    delete host;
  }
  bool connect_guest() {
    // Port 0 lets the system pick a free one, which the guest then reads from the host's peer.
    if (host->host(0) != NetworkManager::Error::Ok) return false;
    if (guest->join(QStringLiteral("127.0.0.1"), host->peer()->port()) != NetworkManager::Error::Ok) return false;
    return zvtest::wait_until([&] {
      // Both ends are nodes in the tree, so each check runs a frame to let them process the
      // connection.
      zvtest::pump_frames(1);
      return host->peer_ids().size() == 1;
    }, 4000);
  }
};

}  // namespace

TEST_F(HostingTest, NothingIsListedWithoutASignInOrWithAPortOutOfRange) {
  start(false);
  session()->announce_session(4242);
  EXPECT_TRUE(console.has(QStringLiteral("🎮 Session: not signed in, the session stays LAN-only")));
  session()->token = QStringLiteral("tok-ann");
  session()->username = QStringLiteral("ann");
  // Both edges just outside 1 to 65535 are tried, now with a token, so the port alone is the
  // reason for the refusal.
  for (const int port : {0, -1, 65536, 70000}) session()->announce_session(port);
  // Gives a wrongly sent request time to arrive before the empty record is checked. The refusals
  // also raise no session_failed.
  settle();
  EXPECT_TRUE(server.requests().isEmpty());
  EXPECT_TRUE(sig->got.isEmpty());
  EXPECT_TRUE(router->mapped.isEmpty()) << "no router port without a listing";
  EXPECT_EQ(session()->session_port(), 0);
}

TEST_F(HostingTest, ListingSendsTheGameAndStartsRelayHeartbeatAndPresence) {
  start();
  // Set before listing, because the id travels in the body of the create request.
  session()->pending_game_id = QStringLiteral("g1");
  list_session(4242);
  // The code is kept exactly as the site wrote it.
  EXPECT_EQ(session()->session_code, QStringLiteral("ab12cd"));
  EXPECT_EQ(sig->got, QStringList{"ready ab12cd"});
  EXPECT_TRUE(console.has(QStringLiteral("🎮 Session listed: ab12cd")));

  // Presence posts are filtered out here, so index 0 is the create request whatever the timing of
  // the others.
  const Request create = session_requests().value(0);
  EXPECT_EQ(create.method, "POST");
  EXPECT_EQ(create.path, "/api/sessions");
  EXPECT_EQ(create.headers.value("accept"), "application/json");
  EXPECT_EQ(create.headers.value("content-type"), "application/json");
  EXPECT_EQ(create.headers.value("authorization"), "Bearer tok-ann");
  const QVariantMap body = body_of(create);
  EXPECT_EQ(body.value("port").toInt(), 4242);
  EXPECT_EQ(body.value("version").toString(), QString::fromLatin1(ClientSession::CLIENT_BUILD));
  EXPECT_EQ(body.value("gameId").toString(), QStringLiteral("g1"));
  // This machine has its own private addresses or none; the key follows them.
  const QStringList locals = SessionAddresses::local_candidates();
  EXPECT_EQ(body.contains("localIp"), !locals.isEmpty());

  // The relay proxy is a child and registered with the relay.
  ASSERT_TRUE(session()->relay_active);
  ASSERT_NE(session()->relay_proxy(), nullptr);
  EXPECT_EQ(session()->relay_proxy()->parent_node(), session());
  EXPECT_EQ(session()->relay_proxy()->name(), QStringLiteral("RelayProxy"));
  EXPECT_TRUE(zvtest::wait_until([&] { return relay.has_host(); }, 3000));

  // The two are the create request and the presence post that follows it with the new code.
  ASSERT_TRUE(wait_for_requests(2));
  EXPECT_EQ(presence_codes(), QStringList{"ab12cd"});

  // Twenty seconds later the heartbeat goes out with the player count, and presence after it.
  zvtest::tree().step(ClientSession::SESSION_HEARTBEAT_SEC + 0.1);
  // Four in all: create, presence, heartbeat and the second presence.
  ASSERT_TRUE(wait_for_requests(4));
  const Request beat = session_requests().value(1);
  EXPECT_EQ(beat.path, "/api/sessions/ab12cd/heartbeat");
  // The host counts itself, so the number is 1 even with no transport set.
  EXPECT_EQ(body_of(beat), (QVariantMap{{"players", 1}}));
  EXPECT_EQ(presence_codes(), (QStringList{"ab12cd", "ab12cd"}));
}

TEST_F(HostingTest, PublishFailuresReachTheCallerAsOneSentence) {
  struct Case {
    const char* why;
    Reply reply;
    QString message;
  };
  Reply silent_close;
  // The site's own message is preferred, then the bare status. The last body is a list that merely
  // contains the word message, so it must fall back to HTTP 500 too. A 2xx answer is no success
  // unless it carries a code.
  const Case cases[] = {
      {"2xx without a code", json_reply({{"relayHost", "127.0.0.1"}}), "The site did not return a session code."},
      {"error with a message", json_reply({{"message", "Sign in first."}}, 401), "Sign in first."},
      {"error without one", json_reply({}, 503), "HTTP 503"},
      {"error whose body is no object", [] {
         Reply r;
         r.status = 500;
         r.body = "[\"message\"]";
         return r;
       }(), "HTTP 500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    start();
    // Copied so that the handler, which stays set after this round, does not refer to the case.
    const Reply reply = c.reply;
    handler = [reply](const Request& r) { return r.path == "/api/sessions" ? reply : Reply(); };
    session()->announce_session(4242);
    ASSERT_TRUE(zvtest::wait_until([&] { return !sig->got.isEmpty(); }, 3000));
    EXPECT_EQ(sig->got, QStringList{"failed " + c.message});
    EXPECT_TRUE(console.has("🎮 Session: could not publish (" + c.message + ")"));
    EXPECT_TRUE(session()->session_code.isEmpty());
    EXPECT_FALSE(session()->relay_active);
    s.reset();
    // Lines of this case must not satisfy the console check of the next; start renews the signal
    // record by itself.
    console.lines.clear();
  }
}

TEST_F(HostingTest, ASiteThatCannotBeReachedOrRefusesTheTokenFails) {
  // Nobody listens on a port just closed: no HTTP answer at all.
  quint16 closed = 0;
  {
    // Binding to port 0 yields a free port number, and leaving the block closes it again, so a
    // connection attempt is refused quickly instead of timing out.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    closed = probe.serverPort();
  }
  // This --site comes after the fixture's own and has to win, or the session would reach the
  // running server.
  start(true, {QStringLiteral("--site=http://127.0.0.1:%1/").arg(closed)});
  session()->announce_session(4242);
  ASSERT_TRUE(zvtest::wait_until([&] { return !sig->got.isEmpty(); }, 5000));
  EXPECT_EQ(sig->got, QStringList{"failed The site did not answer."});
  s.reset();

  // The token never travels over plain http to another machine.
  start(true, {QStringLiteral("--site=http://zolvar.test")});
  session()->announce_session(4242);
  // Checked without a wait: the refusal is raised inside announce_session, before any request goes
  // out.
  EXPECT_EQ(sig->got, QStringList{"failed Cannot reach the site (error 3)."});
  EXPECT_TRUE(console.has(QStringLiteral("🎮 Session: could not publish (Cannot reach the site (error 3).)")));
}

TEST_F(HostingTest, RouterPortOutcomes) {
  using R = PortMapper::Result;
  struct Case {
    R discovery, mapping;
    bool open;
    QString message, printed;
  };
  const QString forward = " If friends outside your network cannot join, forward UDP port 4242 on your router.";
  // The three discovery outcomes have different texts but share the forwarding hint, and none of
  // them asks for a mapping although the script would grant it. The router's error number 718 is
  // set in every case and shows only where the mapping itself failed.
  const Case cases[] = {
      {R::DiscoveryFailed, R::Success, false, "UPnP is unavailable." + forward, ""},
      {R::NoDevices, R::Success, false, "No UPnP router found." + forward, ""},
      {R::InvalidGateway, R::Success, false, "UPnP gateway is not usable." + forward, ""},
      {R::Success, R::Success, true, "UPnP: UDP 4242 is open (external 198.51.100.9).",
       "🌐 UPnP: UDP 4242 is open (external 198.51.100.9)."},
      {R::Success, R::MappingFailed, false,
       "UPnP could not open UDP port 4242. Forward it on your router for players outside your network.",
       "🌐 UPnP: port mapping failed (718), players outside the LAN need port forwarding"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    // A new script per case, since the mapper made in start keeps a pointer to the one it was
    // given.
    router = std::make_shared<RouterScript>();
    router->discovery = c.discovery;
    router->mapping = c.mapping;
    router->router_error = 718;
    start();
    // Both fields start out wrong on purpose, so the checks below pass only if listing really
    // writes them.
    session()->upnp_open = !c.open;
    session()->upnp_message = QStringLiteral("stale");
    list_session(4242);
    // Read right after the listing with no further wait: by the time the code is set, the router's
    // outcome must be known.
    EXPECT_EQ(router->discovered_with, (QList<int>{600, 2}));
    EXPECT_EQ(session()->upnp_open, c.open);
    EXPECT_EQ(session()->upnp_message, c.message);
    if (!c.printed.isEmpty()) {
      EXPECT_TRUE(console.has(c.printed));
    }
    EXPECT_EQ(router->mapped, c.discovery == R::Success ? QStringList{"4242 Zolvar"} : QStringList{});

    // Only a port this process opened is closed again, when the session stops.
    session()->stop_session(true);
    EXPECT_EQ(router->unmapped, c.open ? QList<int>{4242} : QList<int>{});
    // The second call finds no mapped port any more, so the list must not grow.
    session()->stop_session(true);
    EXPECT_EQ(router->unmapped.size(), c.open ? 1 : 0) << "closed once";
    s.reset();
    console.lines.clear();
  }
}

TEST_F(HostingTest, TheRouterPortClosesWhenTheProgramEnds) {
  start();
  list_session(5000);
  ASSERT_EQ(session()->mapped_port(), 5000);
  // No stop_session is called here; destroying the session has to close the port by itself. The
  // script outlives it because the test holds a share.
  s.reset();
  EXPECT_EQ(router->unmapped, QList<int>{5000});
}

TEST_F(HostingTest, HeartbeatAnswered410ListsTheGameAgain) {
  start();
  session()->pending_game_id = QStringLiteral("g1");
  list_session(4242);
  int creates = 0;
  // Set after the first listing, so the new code can come only from a second create request sent
  // in answer to the 410.
  handler = [&](const Request& r) {
    if (r.path.endsWith("/heartbeat")) return json_reply({{"message", "The session has expired."}}, 410);
    if (r.path == "/api/sessions") return json_reply(host_reply(QStringLiteral("ZZ99YY")));
    return Reply();
  };
  // The game scene forgets the game id once the first listing succeeded.
  session()->pending_game_id.clear();
  zvtest::tree().step(ClientSession::SESSION_HEARTBEAT_SEC + 0.1);
  ASSERT_TRUE(zvtest::wait_until([&] { return session()->session_code == QLatin1String("ZZ99YY"); }, 3000));
  EXPECT_EQ(sig->got, (QStringList{"ready ab12cd", "ready ZZ99YY"}));
  // Counted over the whole session, so 2 means the first listing and exactly one repeat.
  for (const Request& r : session_requests()) creates += r.path == "/api/sessions" ? 1 : 0;
  EXPECT_EQ(creates, 2);
  EXPECT_FALSE(body_of(session_requests().last()).contains("gameId"));
  // The port is remembered from the first announcement, while the game id is read afresh and is
  // gone by now.
  EXPECT_EQ(body_of(session_requests().last()).value("port").toInt(), 4242);
  // A 410 that leads to a new listing is not reported as a heartbeat failure.
  EXPECT_FALSE(console.has(QStringLiteral("🎮 Session (heartbeat)")));
}

TEST_F(HostingTest, HeartbeatFailuresArePrintedOnly) {
  start();
  // Written by hand, with no listing behind it: there is a code, but no timer and no port.
  session()->session_code = QStringLiteral("AB12CD");
  handler = [](const Request& r) { return r.path.endsWith("/heartbeat") ? json_reply({}, 410) : Reply(); };
  // The timer runs only for a session listed or taken over here.
  zvtest::tree().step(ClientSession::SESSION_HEARTBEAT_SEC + 0.1);
  settle();
  EXPECT_TRUE(server.requests().isEmpty());

  // No port is known, so a 410 cannot list the game again.
  session()->send_heartbeat();
  ASSERT_TRUE(zvtest::wait_until([&] { return console.has(QStringLiteral("🎮 Session (heartbeat): HTTP 410")); }));
  // One request means the heartbeat alone, with no create request after it.
  EXPECT_EQ(session_requests().size(), 1);

  handler = [](const Request& r) {
    if (r.path.endsWith("/heartbeat")) return json_reply({{"message", "Only the host keeps this session alive."}}, 403);
    return Reply();
  };
  session()->send_heartbeat();
  ASSERT_TRUE(zvtest::wait_until(
      [&] { return console.has(QStringLiteral("🎮 Session (heartbeat): Only the host keeps this session alive.")); }));
  EXPECT_TRUE(sig->got.isEmpty()) << "no signal for a heartbeat";
  EXPECT_EQ(session()->session_code, QStringLiteral("AB12CD")) << "the session stays listed";

  // Without a code or a token nothing is sent.
  const qsizetype before = server.requests().size();
  // Each guard is tried on its own: first the code without a token, then the token without a code.
  session()->token.clear();
  session()->send_heartbeat();
  session()->token = QStringLiteral("tok-ann");
  session()->session_code.clear();
  session()->send_heartbeat();
  settle();
  EXPECT_EQ(server.requests().size(), before);
}

TEST_F(HostingTest, RelayRestartsOnlyForNewRelayDataAndCountsPeers) {
  // Declared before the session is built and destroyed after this test body, so the transport must
  // not be used by the session in TearDown beyond what its own stop needs.
  HostWithGuest net;
  ASSERT_TRUE(net.connect_guest());
  start();
  session()->set_transport(net.host);
  list_session(4242);
  ASSERT_NE(session()->relay_proxy(), nullptr);
  // Each start of the proxy prints one such line, so the count tells a restart from a proxy left
  // running.
  const auto starts = [&] { return console.count(QStringLiteral("🌐 Relay proxy: ")); };
  ASSERT_EQ(starts(), 1);

  QString token = QString::fromLatin1(RELAY_TOKEN);
  // token is captured by reference, so changing the variable below changes the next answer. The
  // empty code shows that a heartbeat answer needs no code to bring relay data.
  handler = [&](const Request& r) {
    return r.path.endsWith("/heartbeat") ? json_reply(host_reply(QString(), token)) : Reply();
  };
  // Steps the tree past one interval and waits for the request, then a little longer, because the
  // answer has to be taken in before the proxy is checked.
  const auto beat = [&] {
    const qsizetype before = session_requests().size();
    zvtest::tree().step(ClientSession::SESSION_HEARTBEAT_SEC + 0.1);
    ASSERT_TRUE(zvtest::wait_until([&] { return session_requests().size() > before; }, 3000));
    settle(150);
  };
  beat();
  // The host and its one guest.
  EXPECT_EQ(body_of(session_requests().last()), (QVariantMap{{"players", 2}}));
  EXPECT_EQ(starts(), 1) << "the same relay data leaves the proxy running";
  EXPECT_TRUE(session()->relay_active);

  token = QStringLiteral("new-token");
  beat();
  EXPECT_EQ(starts(), 2);
  EXPECT_EQ(session()->relay_token, QStringLiteral("new-token"));
  EXPECT_TRUE(session()->relay_active);
  // The old proxy has to be gone from the tree; a leftover would match the pattern and make two.
  EXPECT_EQ(session()->find_children(QStringLiteral("RelayProxy*"), false).size(), 1);

  // Incomplete relay data changes nothing.
  handler = [&](const Request& r) {
    // A blank host makes the set incomplete, so neither the port nor the token x is adopted.
    return r.path.endsWith("/heartbeat") ? json_reply({{"relayHost", " "}, {"relayPort", 9}, {"relayToken", "x"}})
                                         : Reply();
  };
  beat();
  EXPECT_EQ(starts(), 2);
  EXPECT_EQ(session()->relay_token, QStringLiteral("new-token"));
}

TEST_F(HostingTest, StoppingDeletesTheListingOnlyWhenNoGuestCanTakeItOver) {
  struct Case {
    const char* why;
    int transport;  // 0 none, 1 host with a guest, 2 stopped after having a guest
    bool signed_in;
    bool remove;
    bool deleted;
  };
  // The listing is deleted only if the caller asks for it, the player is signed in and nobody
  // could take over. With a guest, now or before the transport stopped, the site gets a leave
  // request instead; asked to keep the listing, it gets neither.
  const Case cases[] = {
      {"host alone", 0, true, true, true},
      {"a guest is connected", 1, true, true, false},
      {"the transport had peers when it stopped", 2, true, true, false},
      {"asked to keep it", 0, true, false, false},
      {"signed out meanwhile", 0, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Made anew in each round. The session is reset at the end of the round, before net goes out
    // of scope, so it does not outlive its transport.
    HostWithGuest net;
    start();
    if (c.transport > 0) {
      ASSERT_TRUE(net.connect_guest());
      session()->set_transport(net.host);
    }
    // Stopped before the stop is tested, so the session has to learn about the guest from what the
    // transport remembers, not from its current peers.
    if (c.transport == 2) net.host->stop();
    list_session(4242);
    // The first presence post must be in, or the later check for the two posts in order could not
    // hold.
    ASSERT_TRUE(zvtest::wait_until([&] { return presence_codes().size() == 1; }));
    session()->joined_session_code = QStringLiteral("QQ11QQ");
    // The token stays set; the missing name alone is enough to count as signed out.
    if (!c.signed_in) session()->username.clear();
    session()->stop_session(c.remove);
    // Read with no wait: the local state is cleared at once, whatever the site answers later.
    EXPECT_TRUE(session()->session_code.isEmpty());
    EXPECT_TRUE(session()->joined_session_code.isEmpty());
    EXPECT_FALSE(session()->relay_active);
    EXPECT_EQ(session()->relay_proxy(), nullptr);
    EXPECT_TRUE(session()->find_children(QStringLiteral("RelayProxy*"), false).isEmpty());
    settle(300);
    const QList<Request> out = session_requests();
    ASSERT_FALSE(out.isEmpty());
    if (c.deleted) {
      EXPECT_EQ(out.last().method, "DELETE");
      EXPECT_EQ(out.last().path, "/api/sessions/ab12cd");
      EXPECT_FALSE(out.last().headers.contains("content-type"));
      EXPECT_TRUE(out.last().body.isEmpty());
    } else if (c.transport > 0) {
      // Guests may take it over, at once: the service hears that the host left.
      ASSERT_EQ(out.size(), 2);
      EXPECT_EQ(out.last().method, "POST");
      EXPECT_EQ(out.last().path, "/api/sessions/ab12cd/leave");
    } else {
      EXPECT_EQ(out.size(), 1) << "only the listing";
    }
    if (c.signed_in) {
      // The second post has an empty code, which withdraws the session from the player's presence.
      EXPECT_EQ(presence_codes(), (QStringList{"ab12cd", ""}));
    }
    // The heartbeat has stopped with the session.
    const qsizetype before = sent().size();
    zvtest::tree().step(ClientSession::SESSION_HEARTBEAT_SEC + 0.1);
    settle(150);
    EXPECT_EQ(sent().size(), before);
    s.reset();
  }
}

TEST_F(HostingTest, TakingOverListsTheSessionHereWithoutTheRouter) {
  start();
  // One fault each: a code of three characters, port 0, and a code of six characters with a dash
  // in it. All three fail inside the call, before a request.
  for (const auto& bad : {QPair<QString, int>{"xyz", 4242}, {"AB12CD", 0}, {"AB-12C", 4242}}) {
    session()->takeover_session(bad.first, bad.second);
  }
  EXPECT_EQ(sig->got, QStringList(3, "takeover_failed Could not take over the session."));
  EXPECT_TRUE(server.requests().isEmpty());
  sig->got.clear();

  handler = [this](const Request& r) {
    // The code is trimmed and put in upper case for the path, and the site's " qw12er " is treated
    // the same way, unlike a listing, whose code is kept as written.
    return r.path == "/api/sessions/QW12ER/takeover" ? json_reply(host_reply(QStringLiteral(" qw12er "))) : Reply();
  };
  session()->takeover_session(QStringLiteral(" qw12er"), 5151);
  ASSERT_TRUE(zvtest::wait_until([&] { return !sig->got.isEmpty(); }, 3000));
  EXPECT_EQ(sig->got, QStringList{"takeover QW12ER"});
  EXPECT_EQ(session()->session_code, QStringLiteral("QW12ER"));
  EXPECT_EQ(session()->session_port(), 5151);
  EXPECT_EQ(body_of(session_requests().value(0)), (QVariantMap{{"port", 5151}}));
  EXPECT_TRUE(session()->relay_active);
  // The scripted router would have agreed, so empty lists prove it was not asked at all.
  EXPECT_TRUE(router->mapped.isEmpty());
  EXPECT_TRUE(router->discovered_with.isEmpty());
  ASSERT_TRUE(zvtest::wait_until([&] { return presence_codes() == QStringList{"QW12ER"}; }));
  zvtest::tree().step(ClientSession::SESSION_HEARTBEAT_SEC + 0.1);
  ASSERT_TRUE(zvtest::wait_until([&] { return session_requests().size() == 2; }));
  EXPECT_EQ(session_requests()[1].path, "/api/sessions/QW12ER/heartbeat");

  // A site that answers without the session.
  sig->got.clear();
  // A blank code counts as none, although the answer is a 200.
  handler = [](const Request&) { return json_reply({{"code", " "}}); };
  session()->takeover_session(QStringLiteral("QW12ER"), 5151);
  ASSERT_TRUE(zvtest::wait_until([&] { return !sig->got.isEmpty(); }, 3000));
  EXPECT_EQ(sig->got, QStringList{"takeover_failed The site did not return the session."});
}

// The listing counts players as they come and go, not only every twenty seconds.
TEST_F(HostingTest, AGuestArrivingOrLeavingIsCountedWithinASecond) {
  start();
  NetworkManager host;
  zvtest::tree().root()->add_child(&host);
  session()->set_transport(&host);
  ASSERT_EQ(host.host(0), engine::net::NetError::Ok);
  list_session(host.peer()->port());
  // The player numbers of the heartbeats so far, in order, so both how many were sent and what
  // they said can be checked.
  const auto beats = [&] {
    QList<int> out;
    for (const Request& r : session_requests())
      if (r.path.endsWith("/heartbeat")) out << body_of(r).value("players").toInt();
    return out;
  };
  NetworkManager guest;
  zvtest::tree().root()->add_child(&guest);
  ASSERT_EQ(guest.join("127.0.0.1", host.peer()->port()), engine::net::NetError::Ok);
  // The wait is far shorter than the heartbeat interval, so this one must come from the guest's
  // arrival.
  ASSERT_TRUE(zvtest::wait_until([&] { return !beats().isEmpty(); }, 3000));
  EXPECT_EQ(beats(), QList<int>{2});
  guest.stop();
  // Exactly two: one for the arrival with 2 players, one for the departure with 1.
  ASSERT_TRUE(zvtest::wait_until([&] { return beats().size() == 2; }, 3000));
  EXPECT_EQ(beats().last(), 1);
  // The host lives on this stack while the session lasts until TearDown, so the session must let
  // go of it first. Both nodes then leave the tree, which would otherwise keep pointers to them.
  session()->set_transport(nullptr);
  host.stop();
  zvtest::tree().root()->remove_child(&guest);
  zvtest::tree().root()->remove_child(&host);
}

// A web service that still counts the old host as online names a wait; the
// takeover is asked again after it, and given up past the session's patience.
TEST_F(HostingTest, ATakeoverDeferredByTheSiteIsAskedAgainAfterItsWait) {
  start();
  int asked = 0;
  handler = [&](const Request& r) {
    if (!r.path.endsWith("/takeover")) return Reply();
    // The first two requests are put off by 2 s each, and the third is granted.
    if (++asked < 3) return json_reply({{"message", "The host is still online."}, {"retryAfter", 2}}, 409);
    return json_reply(host_reply(QStringLiteral("QW12ER")));
  };
  // Answers arrive without game time passing.
  const auto answers_until = [](const std::function<bool()>& pred) {
    // Runs the event loop without stepping the tree, so the session's wait moves on only by the
    // step calls below.
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return pred();
  };
  // The session has taken in the refusal when it says how long it waits.
  const auto deferred = [&](int n) {
    return answers_until([&] { return console.count(QStringLiteral("🎮 Session: the old host still counts as online, taking over in 2 s")) == n; });
  };
  session()->takeover_session(QStringLiteral("QW12ER"), 5151);
  ASSERT_TRUE(deferred(1));
  EXPECT_TRUE(sig->got.isEmpty()) << "no failure while waiting";
  // 1.9 s stays under the wait of 2 s; the next 0.2 s brings the sum to 2.1 and triggers the
  // second request.
  zvtest::tree().step(1.9);
  // Watches for the full three seconds of real time, which shows that the wait follows game time.
  EXPECT_FALSE(answers_until([&] { return asked > 1; })) << "not before the wait";
  zvtest::tree().step(0.2);
  ASSERT_TRUE(deferred(2));
  EXPECT_EQ(asked, 2);
  // The second refusal starts its own wait of 2 s, so one longer step is needed again.
  zvtest::tree().step(2.1);
  ASSERT_TRUE(answers_until([&] { return !sig->got.isEmpty(); }));
  EXPECT_EQ(sig->got, QStringList{"takeover QW12ER"});

  // Past its patience, or without a wait named, the refusal is the answer.
  for (const int wait : {int(ClientSession::TAKEOVER_PATIENCE_SEC) + 1, 0}) {
    sig->got.clear();
    handler = [wait](const Request&) { return json_reply({{"message", "The host is still online."}, {"retryAfter", wait}}, 409); };
    session()->takeover_session(QStringLiteral("QW12ER"), 5151);
    ASSERT_TRUE(zvtest::wait_until([&] { return !sig->got.isEmpty(); }, 3000)) << wait;
    EXPECT_EQ(sig->got, QStringList{"takeover_failed The host is still online."});
  }
}
