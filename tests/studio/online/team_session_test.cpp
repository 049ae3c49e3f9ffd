// Co-editing sessions: hosting, joining by code, admission by the access list
// and the account behind a guest, rights, removal and how sessions end.

#include "team_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QUdpSocket>

namespace {

// A bare transport that says hello as told, and what the host answers.
struct RawGuest {
  NetworkManager* net = new NetworkManager();
  // An entry is the type, a space, then reason and role run together. A missing key reads as empty
  // text, so a message carrying just one of the two gives "tc_welcome view" or "tc_reject " plus
  // its reason.
  QStringList got;
  explicit RawGuest(int port) {
    zvtest::tree().root()->add_child(net);
    // Connected before the join below, so no answer can arrive unheard.
    QObject::connect(net, &NetworkManager::message_received, net,
                     [this](int, const QString& type, const QVariantMap& data) {
                       got << type + " " + data.value("reason").toString() + data.value("role").toString();
                     });
    net->join("127.0.0.1", port);
  }
  ~RawGuest() {
    net->stop();
    net->queue_free();
  }
  // Id 1 is the host's, the one every hello here is sent to. An id above 1 therefore means the
  // host has let this transport in and a message can be sent.
  bool connected() { return zvtest::wait_until([&] { return net->my_id() > 1; }, 10000); }
};

// The lookup as the account makes it: the reply with its ticket.
QVariantMap lookup(const QString& site, const QString& token, const QString& code) {
  engine::HttpRequest req;
  QVariantMap reply;
  // A flag of its own, because an error or an unreadable body can leave the reply an empty map.
  // Waiting for a filled reply would then run the whole 10 seconds.
  bool done = false;
  QObject::connect(&req, &engine::HttpRequest::finished, [&](const engine::HttpRequest::Response& r) {
    reply = engine::Json::parse_or_null(r.body).toMap();
    done = true;
  });
  req.set_bearer_token(token);
  req.get(QUrl(site + "/api/sessions/" + code));
  zvtest::wait_until([&] { return done; }, 10000);
  return reply;
}

}  // namespace

TEST_F(TeamTest, AGuestJoinsByCodeIsMadeViewOnlyAndRemoved) {
  TeamStudio& ann = studio("ann");
  TeamStudio& bob = studio("bob");
  const QString code = host(ann, {{"bob", "edit"}});
  ASSERT_EQ(code.size(), 6);
  EXPECT_EQ(ann.status(), "Hosting. Share the code " + code + " with your team.");

  // Typed with spaces around it and in lower case, the code is trimmed and put in upper case
  // before use, and the field shows the cleaned form.
  join(bob, "  " + code.toLower() + " ");
  EXPECT_EQ(bob.team->_code_field->text(), code);
  // No world model stands behind either Studio here, so the join ends with this line. The tests
  // with a world wait for "World received." instead.
  ASSERT_TRUE(wait_status(bob, "You are in. Role: edit.")) << bob.statuses.join('\n').toStdString();
  EXPECT_TRUE(bob.team->is_guest());
  EXPECT_EQ(bob.team->_session_code, code);
  EXPECT_FALSE(bob.view_only);
  EXPECT_FALSE(bob.team->_join_btn->isEnabled());
  // Entries in the order first stored: the owner's comes with its first presence.
  ASSERT_TRUE(zvtest::wait_until([&] { return ann.team->players_line.contains("bob (edit)"); }, 5000));
  ASSERT_TRUE(zvtest::wait_until([&] { return ann.team->players_line.contains("ann (owner)"); }, 5000));
  EXPECT_TRUE(ann.team->players_line.startsWith("In this session: ")) << ann.team->players_line.toStdString();

  // The right changes while bob is connected: he gets his new role over the running session,
  // without joining again.
  ann.team->_on_row_right_changed("bob", "view");
  ASSERT_TRUE(wait_status(bob, "Your role is now view only."));
  EXPECT_TRUE(bob.view_only);
  ASSERT_TRUE(zvtest::wait_until([&] { return ann.team->players_line.contains("bob (view)"); }, 5000));

  ann.team->_on_remove_pressed("bob");
  ASSERT_TRUE(wait_status(bob, "Your access was removed."));
  EXPECT_TRUE(bob.team->_role.isEmpty());
  // The view-only lock was on from the step before. If leaving did not lift it, bob could not edit
  // his own world afterwards.
  EXPECT_FALSE(bob.view_only);
  EXPECT_TRUE(bob.team->_join_btn->isEnabled());
  // Checked without a wait: once bob has heard of his removal, the host must already have dropped
  // him from its players line and its table of peers.
  EXPECT_FALSE(ann.team->players_line.contains("bob"));
  EXPECT_TRUE(ann.team->_peer_roles.isEmpty());

  // The host going away ends a guest's session.
  ann.team->_set_right("bob", "view");
  // The session was never stopped, so the same code still works, but removal took bob off the
  // access list and he needed a right again first.
  join(bob, code);
  ASSERT_TRUE(wait_status(bob, "You are in. Role: view only."));
  EXPECT_TRUE(bob.view_only);
  ann.team->_stop_session(true);
  EXPECT_EQ(ann.status(), "Session ended.");
  ASSERT_TRUE(wait_status(bob, "The owner ended the Raru Vivudi session.", 40000));
  EXPECT_FALSE(bob.view_only);
  EXPECT_TRUE(bob.team->_players.isEmpty());
}

TEST_F(TeamTest, JoiningAsksAboutUnsavedWorkBeforeAnythingIsSent) {
  TeamStudio& ann = studio("ann");
  TeamStudio& bob = studio("bob");
  const QString code = host(ann, {{"bob", "edit"}});
  ASSERT_EQ(code.size(), 6);
  QStringList asked;
  std::function<void()> go;
  // Keeping the continuation without calling it stands for a question still open on the screen.
  // The test decides later when, and whether, the join goes on.
  bob.confirm_leave = [&](const QString& what, std::function<void()> then) {
    asked << what;
    go = std::move(then);
  };
  // Unanswered (and so after Cancel) nothing is looked up and Join stays.
  join(bob, code);
  EXPECT_EQ(asked, QStringList{"joining a Raru Vivudi session"});
  // The login of the fixture goes through a request object of its own, so a lookup started too
  // early would be the one counted here.
  EXPECT_EQ(bob.api->requests_in_flight(), 0);
  EXPECT_TRUE(bob.team->_join_btn->isEnabled());
  EXPECT_TRUE(bob.team->_role.isEmpty());
  // The history is searched, not the current status, so even a lookup line that was replaced at
  // once would be found.
  EXPECT_FALSE(bob.statuses.contains("Looking up the session…"));
  // Saved or given up: the join goes on.
  ASSERT_TRUE(go);
  // The button goes off within this call, before any reply, so a second press cannot start another
  // join.
  go();
  EXPECT_FALSE(bob.team->_join_btn->isEnabled());
  ASSERT_TRUE(wait_status(bob, "You are in. Role: edit.")) << bob.statuses.join('\n').toStdString();
}

TEST_F(TeamTest, AdmissionChecksTheNickTheListAndTheAccountBehindTheTicket) {
  TeamStudio& ann = studio("ann");
  // The list holds "BOB" in capitals to show that case does not matter, and dan, for whom no
  // ticket of his own is ever presented.
  const QString code = host(ann, {{"BOB", "view"}, {"dan", "edit"}});
  ASSERT_FALSE(code.isEmpty());
  // Read from the host because the raw guests connect straight to it. They skip the lookup a
  // Studio would do, and so can send any nick with any ticket.
  const int port = ann.team->_local_port;
  const QString bob_token = login("bob").value("token").toString();
  const QString cat_token = login("cat").value("token").toString();
  // Each call makes a new lookup and so gets a new ticket, which the cases need because a ticket
  // admits once.
  auto ticket = [&](const QString& token) { return lookup(site, token, code).value("ticket").toString(); };
  // Without this check an empty ticket would let the refusals below pass for the wrong reason.
  ASSERT_FALSE(ticket(bob_token).isEmpty());

  // The blank nick and the owner's nick come with bob's genuine ticket, so the nick alone is
  // refused. The last five cases share one answer, whether the account is not listed, the ticket
  // belongs to someone else, or it is absent or made up.
  const struct {
    const char* nick;
    const char* whose_ticket;  // "bob", "cat" or none
    const char* answer;
  } cases[] = {
      {"bob", "bob", "tc_welcome view"},  // the list's "BOB": its right
      {" ", "bob", "tc_reject The guest did not send a nickname."},
      {"ann", "bob", "tc_reject That is the owner's nickname."},
      {"cat", "cat", "tc_reject You are not on the access list."},
      {"bob", "cat", "tc_reject You are not on the access list."},  // another account's ticket
      {"dan", "cat", "tc_reject You are not on the access list."},
      {"bob", "", "tc_reject You are not on the access list."},
      {"bob", "forged", "tc_reject You are not on the access list."},
  };
  for (const auto& c : cases) {
    const QString who = QString::fromLatin1(c.whose_ticket);
    // Only "bob" and "cat" are exchanged for a fresh ticket. The other two values, the empty text
    // and "forged", are sent as they stand.
    QString t = who == "bob" ? ticket(bob_token) : who == "cat" ? ticket(cat_token) : who;
    RawGuest guest(port);
    ASSERT_TRUE(guest.connected()) << c.nick;
    guest.net->send_to(1, "tc_hello", {{"nick", c.nick}, {"ticket", t}});
    EXPECT_TRUE(zvtest::wait_until([&] { return !guest.got.isEmpty(); }, 10000)) << c.nick;
    // Each case has a new connection, so the first entry answers this hello. If nothing came,
    // value(0) is empty text and the case fails here without an index out of range.
    EXPECT_EQ(guest.got.value(0), c.answer) << c.nick << " with the ticket of " << c.whose_ticket;
  }
  // A ticket is good once.
  const QString once = ticket(bob_token);
  // Both rounds send the same nick and ticket on a new connection. The first spends the ticket, so
  // the second is refused although bob is on the list.
  for (const char* answer : {"tc_welcome view", "tc_reject You are not on the access list."}) {
    RawGuest guest(port);
    ASSERT_TRUE(guest.connected());
    guest.net->send_to(1, "tc_hello", {{"nick", "bob"}, {"ticket", once}});
    EXPECT_TRUE(zvtest::wait_until([&] { return !guest.got.isEmpty(); }, 10000));
    EXPECT_EQ(guest.got.value(0), answer);
  }
  // Messages for a guest are ignored by the host.
  ann.team->_on_message(2, "tc_kick", {{"reason", "x"}});
  // The message was handed to the handler directly, with no sender connected as 2. The role being
  // unchanged shows that the session went on.
  EXPECT_EQ(ann.team->_role, "host");
}

TEST_F(TeamTest, RefusalsBeforeAnythingIsSent) {
  TeamStudio& out = studio("");
  out.team->open();
  // An entry on the list rules out the refusal for an empty one, so the missing sign-in is what
  // stops the hosting.
  out.team->_set_right("bob", "edit");
  out.team->_on_start_hosting();
  EXPECT_EQ(out.status(), "Sign in to Zolvar Studio first, then try again.");
  // Six characters, so the check of the code's length cannot be what refuses it.
  out.team->_code_field->setText("ABC123");
  out.team->_on_join_pressed();
  EXPECT_EQ(out.status(), "Sign in to Zolvar Studio first, then try again.");

  TeamStudio& ann = studio("ann");
  ann.team->open();
  const struct {
    const char* typed;
    const char* status;
  } adds[] = {{"   ", "Enter a nickname first."}, {"ann", "You already host this session."}};
  for (const auto& c : adds) {
    ann.team->_nick_field->setText(c.typed);
    ann.team->_on_add_pressed();
    EXPECT_EQ(ann.status(), c.status) << c.typed;
  }
  // Neither refused add left an entry behind, which is why hosting is then refused for an empty
  // list.
  EXPECT_TRUE(ann.team->_rights.isEmpty());
  ann.team->_on_start_hosting();
  EXPECT_EQ(ann.status(), "Add at least one player to the access list.");
  EXPECT_TRUE(ann.team->_role.isEmpty());

  // Added twice: the right changes in place, the order stays.
  ann.team->_nick_field->setText(" bob ");
  ann.team->_on_add_pressed();
  // Index 1 is the view right. It stays chosen for both adds that follow, so cat comes in as a
  // viewer and bob, listed already, changes to one.
  ann.team->_add_right->setCurrentIndex(1);
  ann.team->_nick_field->setText("cat");
  ann.team->_on_add_pressed();
  ann.team->_nick_field->setText("bob");
  ann.team->_on_add_pressed();
  EXPECT_EQ(ann.team->_members(), QStringList());
  EXPECT_EQ(ann.team->_viewers(), QStringList({"bob", "cat"}));
  EXPECT_TRUE(ann.team->_nick_field->text().isEmpty());

  // Taken just before the press, so the comparison counts what the press itself sent.
  const int before = ann.api->requests_in_flight();
  ann.team->_code_field->setText("ab12c");
  ann.team->_on_join_pressed();
  EXPECT_EQ(ann.status(), "A session code is 6 letters or digits.");
  EXPECT_EQ(ann.api->requests_in_flight(), before);
  EXPECT_TRUE(ann.team->_join_btn->isEnabled());

  // A lookup the service answers with an error: Join again, the error shown.
  ann.team->_code_field->setText("zzzzzz");
  // "zzzzzz" has the right length, so it passes the check that stopped "ab12c" and reaches the
  // service.
  ann.team->_on_join_pressed();
  EXPECT_FALSE(ann.team->_join_btn->isEnabled());
  ASSERT_TRUE(wait_status(ann, "No session with this code is open."));
  EXPECT_TRUE(ann.team->status_error);
  EXPECT_TRUE(ann.team->_join_btn->isEnabled());
  EXPECT_TRUE(ann.team->_role.isEmpty());
}

TEST_F(TeamTest, HostingFallsBackToTheDefaultPortThenGivesUp) {
  const QList<int> ports = free_ports(4);
  QList<QUdpSocket*> taken;
  // The sockets stay open in the list until the end of the test, because a port is busy only while
  // its socket lives.
  auto take = [&](int port) {
    auto* s = new QUdpSocket();
    ASSERT_TRUE(s->bind(QHostAddress::Any, quint16(port)));
    taken << s;
  };
  for (int i = 0; i < 3; ++i) take(ports[i]);
  TeamStudio& ann = studio("ann");
  // The first two ports named are held and the last is free, so hosting must come to ports[3].
  // ports[1], not named here, is held as well.
  ann.team->set_ports({ports[0], ports[2], ports[3]});
  ann.team->open();
  ASSERT_FALSE(host(ann, {{"bob", "edit"}}).isEmpty());
  EXPECT_EQ(ann.team->_local_port, ports[3]);
  ann.team->_stop_session(true);

  // This bind succeeds only if stopping the session has released the port.
  take(ports[3]);
  // The access list still holds bob from the first hosting, so the attempt gets as far as the
  // ports.
  ann.team->_on_start_hosting();
  EXPECT_EQ(ann.status(), "Could not open a hosting port. Try again.");
  EXPECT_TRUE(ann.team->_role.isEmpty());
  EXPECT_TRUE(ann.team->_host_btn->isEnabled());
  qDeleteAll(taken);
}

TEST(TeamCandidates, RelayThenPublicThenLocalWhenBehindTheSameAddress) {
  // In the first case the host's address, once trimmed, equals the caller's, so the local address
  // is added last. In the second they differ and it is left out. Port 0 drops a candidate, relay
  // or direct, which empties the third. The fourth reads a port given as text, and its empty relay
  // host rules the relay out despite port 7000.
  const struct {
    QVariantMap reply;
    QStringList tried;
  } cases[] = {
      {{{"port", 47100}, {"hostIp", " 203.0.113.5 "}, {"yourIp", "203.0.113.5"}, {"localIp", "192.168.1.4"},
        {"relayHost", "relay.test"}, {"relayPort", 7000}},
       {"relay.test:7000 relay", "203.0.113.5:47100", "192.168.1.4:47100"}},
      {{{"port", 47100}, {"hostIp", "203.0.113.5"}, {"yourIp", "198.51.100.1"}, {"localIp", "192.168.1.4"},
        {"relayHost", "relay.test"}, {"relayPort", 7000}},
       {"relay.test:7000 relay", "203.0.113.5:47100"}},
      {{{"port", 0}, {"hostIp", "203.0.113.5"}, {"relayHost", "relay.test"}, {"relayPort", 0}}, {}},
      {{{"port", "47101"}, {"hostIp", "203.0.113.5"}, {"relayHost", ""}, {"relayPort", 7000}}, {"203.0.113.5:47101"}},
  };
  for (const auto& c : cases) {
    QStringList tried;
    for (const TeamJoinCandidate& t : team_join_candidates(c.reply))
      tried << QStringLiteral("%1:%2%3").arg(t.host).arg(t.port).arg(t.relay ? " relay" : "");
    EXPECT_EQ(tried, c.tried) << engine::Json::write(c.reply).toStdString();
  }
}

// Against a scripted site: what ends a hosted session and what the service is told.
class TeamScriptedTest : public ApiTest {
protected:
  void SetUp() override {
    ApiTest::SetUp();
    sign_in();
    // A fixed code makes the heartbeat and delete paths known in advance.
    reply("/api/sessions", 200, R"({"code":"QX7K2M"})");
    net = new NetworkManager();
    zvtest::tree().root()->add_child(net);
    team = new TeamCreate();
    zvtest::tree().root()->add_child(team);
    TeamCreate::Editor e;
    // The web API is the one door given. With no world model or project manager, these tests see
    // the session's life alone.
    e.api = [this] { return api.get(); };
    team->init(e, net);
    team->set_ports(own_ports());
    // Hosting is refused while the access list is empty.
    team->_set_right("bob", "edit");
  }
  void TearDown() override {
    // The session node reaches the API client through its lambda, so both nodes are freed, in the
    // pumped frame, before the base class takes its own things down.
    team->queue_free();
    net->queue_free();
    zvtest::pump_frames(1);
    ApiTest::TearDown();
  }
  void start() {
    team->_on_start_hosting();
    // A failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_TRUE(zvtest::wait_until([&] { return !team->_session_code.isEmpty(); }));
  }
  int calls(const QByteArray& method) const {
    int n = 0;
    for (const auto& r : server.requests()) n += r.method == method ? 1 : 0;
    return n;
  }
  NetworkManager* net = nullptr;
  TeamCreate* team = nullptr;
};

TEST_F(TeamScriptedTest, AHeartbeatAnswered410EndsTheSessionWithoutADelete) {
  // A message in the body is shown as it is; without one the node uses its own wording.
  const struct {
    const char* body;
    const char* status;
  } cases[] = {{R"({"message":"The session has expired."})", "The session has expired."},
               {"{}", "The Raru Vivudi session expired."}};
  for (const auto& c : cases) {
    reply("/api/sessions/QX7K2M/heartbeat", 410, c.body);
    start();
    // Sent by hand, so the test does not wait for the heartbeat's own interval. The second round
    // also shows that the same node can host again after an expiry.
    team->_send_heartbeat();
    EXPECT_TRUE(zvtest::wait_until([&] { return team->_role.isEmpty(); }));
    EXPECT_EQ(team->status_text, c.status);
    EXPECT_TRUE(team->status_error);
  }
  // Counted over both rounds: a 410 says the session is already gone, so there is nothing left to
  // delete.
  EXPECT_EQ(calls("DELETE"), 0);
  EXPECT_FALSE(net->is_networked());
}

TEST_F(TeamScriptedTest, ALostHeartbeatOrALateCreationChangesNothing) {
  start();
  reply("/api/sessions/QX7K2M/heartbeat", 500, "{}");
  team->_send_heartbeat();
  // With nothing in flight the 500 has been handled, so the role below is read after the failure
  // and not before it.
  ASSERT_TRUE(zvtest::wait_until([&] { return api->requests_in_flight() == 0; }));
  EXPECT_EQ(team->_role, "host");

  team->_stop_session(true);
  EXPECT_TRUE(zvtest::wait_until([&] { return calls("DELETE") == 1; }));
  // The reply of a creation sent before the stop arrives after it.
  team->_on_start_hosting();
  // Stopped with no wait after the start, so the creation is still unanswered. Its reply carries a
  // code, and taking it up would bring back a session the user has ended.
  team->_stop_session(true);
  ASSERT_TRUE(zvtest::wait_until([&] { return api->requests_in_flight() == 0; }));
  EXPECT_TRUE(team->_role.isEmpty());
  EXPECT_TRUE(team->_session_code.isEmpty());
  EXPECT_EQ(team->status_text, "Session ended.");
}

TEST_F(TeamScriptedTest, LoadingAnotherProjectEndsAHostedSessionOnTheService) {
  team->on_project_changed();  // idle: nothing
  EXPECT_TRUE(team->status_text.isEmpty());
  start();
  team->on_project_changed();
  EXPECT_EQ(team->status_text, "Raru Vivudi session ended because the project changed.");
  EXPECT_TRUE(team->status_error);
  EXPECT_TRUE(team->_role.isEmpty());
  // The session ends locally at once, but the request to the service travels on its own and needs
  // a wait.
  EXPECT_TRUE(zvtest::wait_until([&] { return calls("DELETE") == 1; }));
  EXPECT_EQ(last().path, "/api/sessions/QX7K2M");
}
