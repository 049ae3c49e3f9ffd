// Hosted sessions: codes, lookups with the peers' addresses, heartbeats that
// lapse, host-only changes, takeover by a joined player of a silent host;
// co-editing sessions with their access list and tickets.

#include "web_fixture.h"

#include <QRegularExpression>

using namespace webtest;
using Sessions = WebFixture;

namespace {
// A reply without a code, such as a refusal, gives an empty string here, so a test that builds
// paths from the result should first assert the status or that the code is not empty.
QString code_of(const Reply& r) { return r.json.value(QStringLiteral("code")).toString(); }
}  // namespace

// Follows one session from publishing to lapsing. The order of the steps matters, because the
// clock only moves forward and the time limit is counted from the last heartbeat.
TEST_F(Sessions, PublishLookUpAndLapse) {
  zvweb::WebOptions o;
  o.relay_host = QStringLiteral("127.0.0.1");
  o.relay_port = 47999;
  o.relay_token = QStringLiteral("relay-secret");
  // The options go in when the service is built, so the relay settings need a restart. It comes
  // first because it replaces both the service and the admin object that SetUp made.
  restart(o);
  const QString ann = user(QStringLiteral("ann"));
  const QString bob = user(QStringLiteral("bob"));
  const QString game = published_game(QStringLiteral("ann"), QStringLiteral("Castle"));

  // The port is a good one, so the 401 can come from nothing but the missing token.
  EXPECT_EQ(post(QStringLiteral("/api/sessions"), {{QStringLiteral("port"), 4242}}).status, 401);
  // Ann is signed in for these, so the 400 is about the port: 0 and 70000 lie outside 1 to 65535,
  // the third is text although its digits would be fine, and the last is not a whole number.
  for (const QJsonValue& port : {QJsonValue(0), QJsonValue(70000), QJsonValue(QStringLiteral("4242")), QJsonValue(1.5)})
    EXPECT_EQ(post(QStringLiteral("/api/sessions"), {{QStringLiteral("port"), port}}, ann).status, 400);

  // The middle entry of localIp is no address. The service drops it without refusing the request
  // and keeps the other two in their order, as the lookup below shows.
  const Reply created = post(QStringLiteral("/api/sessions"),
                             {{QStringLiteral("port"), 4242}, {QStringLiteral("gameId"), game},
                              {QStringLiteral("localIp"), QStringLiteral("192.168.1.20,not-an-address,10.0.0.5")}},
                             ann);
  ASSERT_EQ(created.status, 200) << created.body.constData();
  const QString code = code_of(created);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-Z]{6}$")).match(code).hasMatch()) << code.toStdString();
  EXPECT_EQ(created.json.value(QStringLiteral("relayHost")).toString(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(created.json.value(QStringLiteral("relayPort")).toInt(), 47999);
  EXPECT_EQ(created.json.value(QStringLiteral("relayToken")).toString(), QStringLiteral("relay-secret"));

  // The code is sent in lower case although it was issued in capitals, so a guest may type it
  // either way.
  const Reply found = get(QStringLiteral("/api/sessions/") + code.toLower(), bob);
  ASSERT_EQ(found.status, 200);
  // The host sent no public address. The service takes hostIp and yourIp from the connections, and
  // both are loopback because host and guest run on this machine.
  EXPECT_EQ(found.json.value(QStringLiteral("hostIp")).toString(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(found.json.value(QStringLiteral("yourIp")).toString(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(found.json.value(QStringLiteral("port")).toInt(), 4242);
  EXPECT_EQ(found.json.value(QStringLiteral("localIp")).toString(), QStringLiteral("192.168.1.20,10.0.0.5"));
  EXPECT_EQ(found.json.value(QStringLiteral("gameId")).toString(), game);
  EXPECT_EQ(found.json.value(QStringLiteral("gameName")).toString(), QStringLiteral("Castle"));
  EXPECT_EQ(found.json.value(QStringLiteral("relayPort")).toInt(), 47999);
  EXPECT_FALSE(found.json.contains(QStringLiteral("relayToken")));  // the host's registration stays the host's
  EXPECT_EQ(get(QStringLiteral("/api/sessions/") + code).status, 200);  // a plain game needs no sign-in
  // This code has the right shape, six characters from the allowed set, so the 404 means that no
  // session goes by it.
  EXPECT_EQ(get(QStringLiteral("/api/sessions/ZZZZZZ")).status, 404);

  // Bob is signed in, so the refusal is 403 and not 401: a heartbeat belongs to the host alone.
  EXPECT_EQ(post(QStringLiteral("/api/sessions/") + code + QStringLiteral("/heartbeat"), {{QStringLiteral("players"), 2}}, bob).status, 403);
  // This step has to stay within session_ttl, or the heartbeat that follows would already get 410.
  now += 50;
  const Reply beat = post(QStringLiteral("/api/sessions/") + code + QStringLiteral("/heartbeat"), {{QStringLiteral("players"), 3}}, ann);
  EXPECT_EQ(beat.status, 200);
  // The heartbeat's reply hands the relay token to the host again, while a guest's lookup leaves
  // it out.
  EXPECT_EQ(beat.json.value(QStringLiteral("relayToken")).toString(), QStringLiteral("relay-secret"));
  EXPECT_EQ(get(QStringLiteral("/api/sessions/") + code).json.value(QStringLiteral("players")).toInt(), 3);

  // Past the time without a heartbeat: 410 to the host, unknown to guests.
  now += service->options().session_ttl + 1;
  // The clock has not moved between the last heartbeat and the jump, so this request comes one
  // second past the limit. A heartbeat that late does not revive the session, as the guest's 404
  // below confirms.
  const Reply gone = post(QStringLiteral("/api/sessions/") + code + QStringLiteral("/heartbeat"), {{QStringLiteral("players"), 1}}, ann);
  EXPECT_EQ(gone.status, 410);
  EXPECT_FALSE(gone.message().isEmpty());
  EXPECT_EQ(get(QStringLiteral("/api/sessions/") + code, bob).status, 404);

  // Several paths requested above contain the code, and two replies carried the relay token. The
  // request log may show neither, so a logged path has to leave the code out.
  for (const QString& line : log) {
    EXPECT_FALSE(line.contains(code)) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("relay-secret")));
  }
}

// Three accounts stand for three positions: ann hosts, bob looks the code up and joins, and eve
// looks it up without joining. A refused takeover is 403 for someone with no claim and 409 for
// someone who has one but must wait.
TEST_F(Sessions, OnlyTheHostEndsAndAJoinedPlayerTakesOverASilentHost) {
  const QString ann = user(QStringLiteral("ann"));
  const QString bob = user(QStringLiteral("bob"));
  const QString eve = user(QStringLiteral("eve"));
  // A port is all a plain session needs; the game and the local addresses may be left out.
  const QString code = code_of(post(QStringLiteral("/api/sessions"), {{QStringLiteral("port"), 4242}}, ann));
  const QString takeover = QStringLiteral("/api/sessions/") + code + QStringLiteral("/takeover");
  const QString heartbeat = QStringLiteral("/api/sessions/") + code + QStringLiteral("/heartbeat");
  // Reads the host's name through a lookup without a token, so asking does not count as a lookup
  // by bob or eve.
  const auto host_of = [&] { return get(QStringLiteral("/api/sessions/") + code).json.value(QStringLiteral("host")).toString(); };

  EXPECT_EQ(call("DELETE", QStringLiteral("/api/sessions/") + code, {}, bob).status, 403);
  // The host moves its own session at once.
  ASSERT_EQ(post(takeover, {{QStringLiteral("port"), 4300}}, ann).status, 200);
  EXPECT_EQ(get(QStringLiteral("/api/sessions/") + code).json.value(QStringLiteral("port")).toInt(), 4300);

  // A lookup is not a join: neither a stranger nor a looker-on takes a live session.
  EXPECT_EQ(post(takeover, {{QStringLiteral("port"), 5000}}, eve).status, 403);
  // Eve was refused above before she had looked the code up. This lookup makes her a looker-on,
  // and the same takeover is then tried again.
  ASSERT_EQ(get(QStringLiteral("/api/sessions/") + code, eve).status, 200);
  EXPECT_EQ(post(takeover, {{QStringLiteral("port"), 5000}}, eve).status, 403);
  // Ann's heartbeat is still accepted, which shows that the refused takeovers left her as host.
  EXPECT_EQ(post(heartbeat, {{QStringLiteral("players"), 1}}, ann).status, 200);
  EXPECT_EQ(host_of(), QStringLiteral("ann"));

  // A player that resolved the code and is in the game has joined; while the
  // host keeps beating it is told to wait.
  ASSERT_EQ(get(QStringLiteral("/api/sessions/") + code, bob).status, 200);
  // It takes this presence report on top of the lookup to count as joined: eve with a lookup alone
  // got 403, while bob gets 409 below.
  ASSERT_EQ(post(QStringLiteral("/api/presence"), {{QStringLiteral("sessionCode"), code}}, bob).status, 200);
  now += 10;
  const Reply early = post(takeover, {{QStringLiteral("port"), 5000}}, bob);
  EXPECT_EQ(early.status, 409);
  // The wait is counted from ann's last heartbeat, 10 seconds ago. If takeover_after were 30,
  // retryAfter would be 20. The step of 10 must therefore stay below takeover_after.
  EXPECT_EQ(early.json.value(QStringLiteral("retryAfter")).toInt(), service->options().takeover_after - 10);
  // This heartbeat starts the count of silence again, so the full takeover_after has to pass from
  // here.
  EXPECT_EQ(post(heartbeat, {{QStringLiteral("players"), 2}}, ann).status, 200);
  EXPECT_EQ(host_of(), QStringLiteral("ann"));

  // Once the host has been silent long enough the joined player takes over; the looker-on still cannot.
  now += service->options().takeover_after;
  // The clock now stands exactly takeover_after past ann's heartbeat, so reaching the limit is
  // enough. The session must still be alive at this point, which needs a takeover_after no longer
  // than session_ttl.
  EXPECT_EQ(post(takeover, {{QStringLiteral("port"), 5000}}, eve).status, 403);
  // Bob may take over by now, so the port is what gets refused. The failed try costs him nothing,
  // since the next one succeeds.
  EXPECT_EQ(post(takeover, {{QStringLiteral("port"), 0}}, bob).status, 400);
  const Reply taken = post(takeover, {{QStringLiteral("port"), 5000}}, bob);
  ASSERT_EQ(taken.status, 200) << taken.body.constData();
  // The code stays the same across a takeover, so guests who hold it find the new host without
  // being told.
  EXPECT_EQ(code_of(taken), code);
  EXPECT_EQ(get(QStringLiteral("/api/sessions/") + code).json.value(QStringLiteral("port")).toInt(), 5000);
  EXPECT_EQ(host_of(), QStringLiteral("bob"));
  // The former host gets 403 and not 410, because the session lives on under someone else. The
  // empty body shows that a heartbeat need not give a player count.
  EXPECT_EQ(post(heartbeat, {}, ann).status, 403);
  EXPECT_EQ(post(heartbeat, {}, bob).status, 200);

  EXPECT_EQ(call("DELETE", QStringLiteral("/api/sessions/") + code, {}, ann).status, 403);
  EXPECT_EQ(call("DELETE", QStringLiteral("/api/sessions/") + code, {}, bob).status, 200);
  EXPECT_EQ(get(QStringLiteral("/api/sessions/") + code).status, 404);
  // Once the session is gone, even its last host gets 404, the same answer as for a code that was
  // never issued.
  EXPECT_EQ(call("DELETE", QStringLiteral("/api/sessions/") + code, {}, bob).status, 404);
}

// A host that leaves its game with guests in it says so: a joined guest takes
// over at once instead of waiting for the heartbeats to stop.
TEST_F(Sessions, AHostThatLeavesLetsAJoinedGuestTakeOverAtOnce) {
  const QString ann = user(QStringLiteral("ann"));
  const QString bob = user(QStringLiteral("bob"));
  const QString code = code_of(post(QStringLiteral("/api/sessions"), {{QStringLiteral("port"), 4242}}, ann));
  const QString session = QStringLiteral("/api/sessions/") + code;
  ASSERT_EQ(get(session, bob).status, 200);
  ASSERT_EQ(post(QStringLiteral("/api/presence"), {{QStringLiteral("sessionCode"), code}}, bob).status, 200);
  // The clock does not move in this test, so the host is never silent. Bob has joined, hence 409,
  // and nothing but the host's own leave can open the takeover below.
  EXPECT_EQ(post(session + QStringLiteral("/takeover"), {{QStringLiteral("port"), 5000}}, bob).status, 409);
  EXPECT_EQ(post(session + QStringLiteral("/leave"), {}, bob).status, 403) << "only the host says it left";
  // Asked again to show that bob's refused leave did not mark the host as gone.
  EXPECT_EQ(post(session + QStringLiteral("/takeover"), {{QStringLiteral("port"), 5000}}, bob).status, 409);
  ASSERT_EQ(post(session + QStringLiteral("/leave"), {}, ann).status, 200);
  EXPECT_EQ(get(session).status, 200) << "still listed for the takeover";
  ASSERT_EQ(post(session + QStringLiteral("/takeover"), {{QStringLiteral("port"), 5000}}, bob).status, 200);
  EXPECT_EQ(get(session).json.value(QStringLiteral("host")).toString(), QStringLiteral("bob"));
  // With no session behind the code the answer is 404, not the 403 that a guest gets on a real
  // one.
  EXPECT_EQ(post(QStringLiteral("/api/sessions/NOCODE/leave"), {}, ann).status, 404);
}

// Taking over a co-editing session needs three things at once: edit rights, a ticket that the host
// has verified, and a silent host. The guests are chosen so that each of the refused ones lacks
// one of the first two.
TEST_F(Sessions, ACoEditingSessionPassesOnlyToAnEditorTheHostLetIn) {
  const QString ann = user(QStringLiteral("ann"));
  const QString bob = user(QStringLiteral("bob"));  // editor, admitted by the host
  const QString cat = user(QStringLiteral("cat"));  // viewer, admitted
  const QString dan = user(QStringLiteral("dan"));  // not on the list, admitted
  const QString eli = user(QStringLiteral("eli"));  // editor, only looked the code up
  // The teamMembers may edit and the teamViewers may look. Dan is in neither list.
  const QString code = code_of(post(QStringLiteral("/api/sessions"),
                                    {{QStringLiteral("port"), 47100},
                                     {QStringLiteral("team"), true},
                                     {QStringLiteral("teamMembers"), QJsonArray{QStringLiteral("bob"), QStringLiteral("eli")}},
                                     {QStringLiteral("teamViewers"), QJsonArray{QStringLiteral("cat")}}},
                                    ann));
  ASSERT_FALSE(code.isEmpty());
  const QString session = QStringLiteral("/api/sessions/") + code;
  // The lookup gives the guest a ticket and ann's verify redeems it. That counts as being let in,
  // and it works for dan too although he is on no list.
  for (const QString& guest : {bob, cat, dan}) {
    const QString ticket = get(session, guest).json.value(QStringLiteral("ticket")).toString();
    ASSERT_EQ(post(session + QStringLiteral("/verify"), {{QStringLiteral("ticket"), ticket}}, ann).status, 200);
  }
  // Eli gets a ticket here as well, but ann never verifies it, so he has edit rights without
  // having been let in.
  ASSERT_EQ(get(session, eli).status, 200);
  post(QStringLiteral("/api/presence"), {{QStringLiteral("sessionCode"), code}}, eli);  // no join for a co-editing session
  // Bob fulfils every condition except the host's silence, so he is told to wait.
  EXPECT_EQ(post(session + QStringLiteral("/takeover"), {{QStringLiteral("port"), 47200}}, bob).status, 409);

  now += service->options().takeover_after;
  // These tries must come before bob's, since his takeover ends the silence. Cat fails on her
  // role, dan on the list and eli on the missing admission.
  for (const QString& refused : {cat, dan, eli})
    EXPECT_EQ(post(session + QStringLiteral("/takeover"), {{QStringLiteral("port"), 47200}}, refused).status, 403);
  EXPECT_EQ(get(session, bob).json.value(QStringLiteral("teamRole")).toString(), QStringLiteral("edit"));
  ASSERT_EQ(post(session + QStringLiteral("/takeover"), {{QStringLiteral("port"), 47200}}, bob).status, 200);
  // The role follows the host: the same account that was an editor one step earlier is now the
  // owner.
  EXPECT_EQ(get(session, bob).json.value(QStringLiteral("teamRole")).toString(), QStringLiteral("owner"));
}

TEST_F(Sessions, CoEditingSessionsNameRolesAndProveGuestsByTicket) {
  zvweb::WebOptions o;
  o.ticket_ttl = 30;  // shorter than a session's life
  restart(o);
  const QString ann = user(QStringLiteral("ann"));
  const QString bob = user(QStringLiteral("bob"));
  const QString cat = user(QStringLiteral("cat"));
  const QString dan = user(QStringLiteral("dan"));
  // The friendship and the clan matter for the contacts at the end. They give no rights in the
  // session: dan shares a clan with ann and still has the role "none" below.
  ASSERT_TRUE(admin->add_friend(QStringLiteral("ann"), QStringLiteral("bob")).ok);
  ASSERT_TRUE(admin->add_clan(QStringLiteral("Builders"), {QStringLiteral("ann"), QStringLiteral("cat"), QStringLiteral("dan")}).ok);

  // Bob is listed in capitals and must still be matched to the account "bob". The empty gameId is
  // accepted, as a project need not be a published game.
  const QJsonObject team{{QStringLiteral("port"), 47100},
                         {QStringLiteral("team"), true},
                         {QStringLiteral("teamMembers"), QJsonArray{QStringLiteral("BOB")}},
                         {QStringLiteral("teamViewers"), QJsonArray{QStringLiteral("cat")}},
                         {QStringLiteral("gameId"), QString()},
                         {QStringLiteral("projectName"), QStringLiteral("Harbour")}};
  const QString code = code_of(post(QStringLiteral("/api/sessions"), team, ann));
  ASSERT_FALSE(code.isEmpty());

  // A plain game answers this lookup without a token; a co-editing session asks for a sign-in.
  EXPECT_EQ(get(QStringLiteral("/api/sessions/") + code).status, 401);
  struct Case {
    QString token;
    QString role;
  };
  // Dan's lookup also succeeds. Being on no list shows in the role and not in the status.
  const Case roles[] = {{ann, QStringLiteral("owner")}, {bob, QStringLiteral("edit")}, {cat, QStringLiteral("view")},
                        {dan, QStringLiteral("none")}};
  QString bob_ticket;
  QString dan_ticket;
  for (const Case& c : roles) {
    const Reply r = get(QStringLiteral("/api/sessions/") + code, c.token);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.json.value(QStringLiteral("teamRole")).toString(), c.role);
    if (c.token == bob) bob_ticket = r.json.value(QStringLiteral("ticket")).toString();
    if (c.token == dan) dan_ticket = r.json.value(QStringLiteral("ticket")).toString();
  }
  ASSERT_FALSE(bob_ticket.isEmpty());

  // The Studio's list of sessions open to an account.
  const QJsonArray bobs = get(QStringLiteral("/api/team/sessions"), bob).json.value(QStringLiteral("sessions")).toArray();
  ASSERT_EQ(bobs.size(), 1);
  EXPECT_EQ(bobs.first().toObject().value(QStringLiteral("role")).toString(), QStringLiteral("edit"));
  EXPECT_EQ(bobs.first().toObject().value(QStringLiteral("projectName")).toString(), QStringLiteral("Harbour"));
  EXPECT_EQ(bobs.first().toObject().value(QStringLiteral("host")).toString(), QStringLiteral("ann"));
  EXPECT_TRUE(get(QStringLiteral("/api/team/sessions"), dan).json.value(QStringLiteral("sessions")).toArray().isEmpty());
  // Co-editing sessions stay out of the client's home list, even for an editor who sees them in
  // the team list.
  EXPECT_TRUE(get(QStringLiteral("/api/client/home"), bob).json.value(QStringLiteral("sessions")).toArray().isEmpty());

  // The host asks who holds a ticket; each ticket answers once.
  const QString verify = QStringLiteral("/api/sessions/") + code + QStringLiteral("/verify");
  // Bob may not verify even his own ticket. The refusal must not use the ticket up, because ann
  // redeems the same one next.
  EXPECT_EQ(post(verify, {{QStringLiteral("ticket"), bob_ticket}}, bob).status, 403);
  const Reply who = post(verify, {{QStringLiteral("ticket"), bob_ticket}}, ann);
  ASSERT_EQ(who.status, 200);
  EXPECT_EQ(who.json.value(QStringLiteral("username")).toString(), QStringLiteral("bob"));
  EXPECT_EQ(post(verify, {{QStringLiteral("ticket"), bob_ticket}}, ann).status, 403);
  EXPECT_EQ(post(verify, {{QStringLiteral("ticket"), QStringLiteral("made-up")}}, ann).status, 403);
  // A ticket proves who someone is, not what they may do, so dan's is good although his role is
  // "none".
  EXPECT_EQ(post(verify, {{QStringLiteral("ticket"), dan_ticket}}, ann).json.value(QStringLiteral("username")).toString(),
            QStringLiteral("dan"));
  // A ticket of one session proves nothing in another.
  const QString other = code_of(post(QStringLiteral("/api/sessions"), team, ann));
  // A fresh ticket is needed, because bob_ticket is spent and would be refused anyway. Ann hosts
  // both sessions, so the 403 below comes from the ticket belonging to the other one.
  const QString ticket = get(QStringLiteral("/api/sessions/") + code, bob).json.value(QStringLiteral("ticket")).toString();
  EXPECT_EQ(post(QStringLiteral("/api/sessions/") + other + QStringLiteral("/verify"), {{QStringLiteral("ticket"), ticket}}, ann).status, 403);
  // A late ticket is refused.
  const QString late = get(QStringLiteral("/api/sessions/") + code, bob).json.value(QStringLiteral("ticket")).toString();
  // The ticket is new and unused, so age is the one reason left for refusing it: 31 seconds
  // against a limit of 30.
  now += service->options().ticket_ttl + 1;
  EXPECT_EQ(post(verify, {{QStringLiteral("ticket"), late}}, ann).status, 403);

  // A heartbeat carries the changed access list.
  post(QStringLiteral("/api/sessions/") + code + QStringLiteral("/heartbeat"),
       {{QStringLiteral("players"), 2}, {QStringLiteral("teamMembers"), QJsonArray{}}, {QStringLiteral("teamViewers"), QJsonArray{QStringLiteral("bob")}}},
       ann);
  // Bob was an editor until the heartbeat moved him to the viewers. The change reaches his next
  // lookup without a new session or code.
  EXPECT_EQ(get(QStringLiteral("/api/sessions/") + code, bob).json.value(QStringLiteral("teamRole")).toString(), QStringLiteral("view"));

  const Reply contacts = get(QStringLiteral("/api/team/contacts"), ann);
  EXPECT_EQ(contacts.json.value(QStringLiteral("friends")).toArray(), QJsonArray{QStringLiteral("bob")});
  // Ann belongs to the clan herself but is not listed among her own contacts.
  EXPECT_EQ(contacts.json.value(QStringLiteral("clanMembers")).toArray(), (QJsonArray{QStringLiteral("cat"), QStringLiteral("dan")}));
  EXPECT_EQ(get(QStringLiteral("/api/team/contacts")).status, 401);
  // The service is still running, so the check also covers the journal, where recent writes may
  // still sit. A ticket must not be stored there in readable form.
  EXPECT_FALSE(data_file_bytes().contains(bob_ticket.toUtf8()));
}
