// Hosted sessions: codes, lookups with the peers' addresses, heartbeats that
// lapse, host-only changes, takeover; co-editing sessions with their access
// list and tickets.

#include "web_fixture.h"

#include <QRegularExpression>

using namespace webtest;
using Sessions = WebFixture;

namespace {
QString code_of(const Reply& r) { return r.json.value(QStringLiteral("code")).toString(); }
}  // namespace

TEST_F(Sessions, PublishLookUpAndLapse) {
  zvweb::WebOptions o;
  o.relay_host = QStringLiteral("127.0.0.1");
  o.relay_port = 47999;
  o.relay_token = QStringLiteral("relay-secret");
  restart(o);
  const QString ann = user(QStringLiteral("ann"));
  const QString bob = user(QStringLiteral("bob"));
  const QString game = published_game(QStringLiteral("ann"), QStringLiteral("Castle"));

  EXPECT_EQ(post(QStringLiteral("/api/sessions"), {{QStringLiteral("port"), 4242}}).status, 401);
  for (const QJsonValue& port : {QJsonValue(0), QJsonValue(70000), QJsonValue(QStringLiteral("4242")), QJsonValue(1.5)})
    EXPECT_EQ(post(QStringLiteral("/api/sessions"), {{QStringLiteral("port"), port}}, ann).status, 400);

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

  const Reply found = get(QStringLiteral("/api/sessions/") + code.toLower(), bob);
  ASSERT_EQ(found.status, 200);
  EXPECT_EQ(found.json.value(QStringLiteral("hostIp")).toString(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(found.json.value(QStringLiteral("yourIp")).toString(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(found.json.value(QStringLiteral("port")).toInt(), 4242);
  EXPECT_EQ(found.json.value(QStringLiteral("localIp")).toString(), QStringLiteral("192.168.1.20,10.0.0.5"));
  EXPECT_EQ(found.json.value(QStringLiteral("gameId")).toString(), game);
  EXPECT_EQ(found.json.value(QStringLiteral("gameName")).toString(), QStringLiteral("Castle"));
  EXPECT_EQ(found.json.value(QStringLiteral("relayPort")).toInt(), 47999);
  EXPECT_FALSE(found.json.contains(QStringLiteral("relayToken")));  // the host's registration stays the host's
  EXPECT_EQ(get(QStringLiteral("/api/sessions/") + code).status, 200);  // a plain game needs no sign-in
  EXPECT_EQ(get(QStringLiteral("/api/sessions/ZZZZZZ")).status, 404);

  EXPECT_EQ(post(QStringLiteral("/api/sessions/") + code + QStringLiteral("/heartbeat"), {{QStringLiteral("players"), 2}}, bob).status, 403);
  now += 50;
  const Reply beat = post(QStringLiteral("/api/sessions/") + code + QStringLiteral("/heartbeat"), {{QStringLiteral("players"), 3}}, ann);
  EXPECT_EQ(beat.status, 200);
  EXPECT_EQ(beat.json.value(QStringLiteral("relayToken")).toString(), QStringLiteral("relay-secret"));
  EXPECT_EQ(get(QStringLiteral("/api/sessions/") + code).json.value(QStringLiteral("players")).toInt(), 3);

  // Past the time without a heartbeat: 410 to the host, unknown to guests.
  now += service->options().session_ttl + 1;
  const Reply gone = post(QStringLiteral("/api/sessions/") + code + QStringLiteral("/heartbeat"), {{QStringLiteral("players"), 1}}, ann);
  EXPECT_EQ(gone.status, 410);
  EXPECT_FALSE(gone.message().isEmpty());
  EXPECT_EQ(get(QStringLiteral("/api/sessions/") + code, bob).status, 404);

  for (const QString& line : log) {
    EXPECT_FALSE(line.contains(code)) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("relay-secret")));
  }
}

TEST_F(Sessions, OnlyTheHostEndsAndAPlayerTakesOver) {
  const QString ann = user(QStringLiteral("ann"));
  const QString bob = user(QStringLiteral("bob"));
  const QString eve = user(QStringLiteral("eve"));
  const QString code = code_of(post(QStringLiteral("/api/sessions"), {{QStringLiteral("port"), 4242}}, ann));

  EXPECT_EQ(call("DELETE", QStringLiteral("/api/sessions/") + code, {}, bob).status, 403);
  // Taking over needs a player who looked the session up.
  EXPECT_EQ(post(QStringLiteral("/api/sessions/") + code + QStringLiteral("/takeover"), {{QStringLiteral("port"), 5000}}, eve).status, 403);
  ASSERT_EQ(get(QStringLiteral("/api/sessions/") + code, bob).status, 200);
  EXPECT_EQ(post(QStringLiteral("/api/sessions/") + code + QStringLiteral("/takeover"), {{QStringLiteral("port"), 0}}, bob).status, 400);
  const Reply taken = post(QStringLiteral("/api/sessions/") + code + QStringLiteral("/takeover"), {{QStringLiteral("port"), 5000}}, bob);
  ASSERT_EQ(taken.status, 200);
  EXPECT_EQ(code_of(taken), code);
  EXPECT_EQ(get(QStringLiteral("/api/sessions/") + code).json.value(QStringLiteral("port")).toInt(), 5000);
  EXPECT_EQ(get(QStringLiteral("/api/sessions/") + code).json.value(QStringLiteral("host")).toString(), QStringLiteral("bob"));
  EXPECT_EQ(post(QStringLiteral("/api/sessions/") + code + QStringLiteral("/heartbeat"), {}, ann).status, 403);
  EXPECT_EQ(post(QStringLiteral("/api/sessions/") + code + QStringLiteral("/heartbeat"), {}, bob).status, 200);

  EXPECT_EQ(call("DELETE", QStringLiteral("/api/sessions/") + code, {}, ann).status, 403);
  EXPECT_EQ(call("DELETE", QStringLiteral("/api/sessions/") + code, {}, bob).status, 200);
  EXPECT_EQ(get(QStringLiteral("/api/sessions/") + code).status, 404);
  EXPECT_EQ(call("DELETE", QStringLiteral("/api/sessions/") + code, {}, bob).status, 404);
}

TEST_F(Sessions, CoEditingSessionsNameRolesAndProveGuestsByTicket) {
  zvweb::WebOptions o;
  o.ticket_ttl = 30;  // shorter than a session's life
  restart(o);
  const QString ann = user(QStringLiteral("ann"));
  const QString bob = user(QStringLiteral("bob"));
  const QString cat = user(QStringLiteral("cat"));
  const QString dan = user(QStringLiteral("dan"));
  ASSERT_TRUE(admin->add_friend(QStringLiteral("ann"), QStringLiteral("bob")).ok);
  ASSERT_TRUE(admin->add_clan(QStringLiteral("Builders"), {QStringLiteral("ann"), QStringLiteral("cat"), QStringLiteral("dan")}).ok);

  const QJsonObject team{{QStringLiteral("port"), 47100},
                         {QStringLiteral("team"), true},
                         {QStringLiteral("teamMembers"), QJsonArray{QStringLiteral("BOB")}},
                         {QStringLiteral("teamViewers"), QJsonArray{QStringLiteral("cat")}},
                         {QStringLiteral("gameId"), QString()},
                         {QStringLiteral("projectName"), QStringLiteral("Harbour")}};
  const QString code = code_of(post(QStringLiteral("/api/sessions"), team, ann));
  ASSERT_FALSE(code.isEmpty());

  EXPECT_EQ(get(QStringLiteral("/api/sessions/") + code).status, 401);
  struct Case {
    QString token;
    QString role;
  };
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
  EXPECT_TRUE(get(QStringLiteral("/api/client/home"), bob).json.value(QStringLiteral("sessions")).toArray().isEmpty());

  // The host asks who holds a ticket; each ticket answers once.
  const QString verify = QStringLiteral("/api/sessions/") + code + QStringLiteral("/verify");
  EXPECT_EQ(post(verify, {{QStringLiteral("ticket"), bob_ticket}}, bob).status, 403);
  const Reply who = post(verify, {{QStringLiteral("ticket"), bob_ticket}}, ann);
  ASSERT_EQ(who.status, 200);
  EXPECT_EQ(who.json.value(QStringLiteral("username")).toString(), QStringLiteral("bob"));
  EXPECT_EQ(post(verify, {{QStringLiteral("ticket"), bob_ticket}}, ann).status, 403);
  EXPECT_EQ(post(verify, {{QStringLiteral("ticket"), QStringLiteral("made-up")}}, ann).status, 403);
  EXPECT_EQ(post(verify, {{QStringLiteral("ticket"), dan_ticket}}, ann).json.value(QStringLiteral("username")).toString(),
            QStringLiteral("dan"));
  // A ticket of one session proves nothing in another.
  const QString other = code_of(post(QStringLiteral("/api/sessions"), team, ann));
  const QString ticket = get(QStringLiteral("/api/sessions/") + code, bob).json.value(QStringLiteral("ticket")).toString();
  EXPECT_EQ(post(QStringLiteral("/api/sessions/") + other + QStringLiteral("/verify"), {{QStringLiteral("ticket"), ticket}}, ann).status, 403);
  // A late ticket is refused.
  const QString late = get(QStringLiteral("/api/sessions/") + code, bob).json.value(QStringLiteral("ticket")).toString();
  now += service->options().ticket_ttl + 1;
  EXPECT_EQ(post(verify, {{QStringLiteral("ticket"), late}}, ann).status, 403);

  // A heartbeat carries the changed access list.
  post(QStringLiteral("/api/sessions/") + code + QStringLiteral("/heartbeat"),
       {{QStringLiteral("players"), 2}, {QStringLiteral("teamMembers"), QJsonArray{}}, {QStringLiteral("teamViewers"), QJsonArray{QStringLiteral("bob")}}},
       ann);
  EXPECT_EQ(get(QStringLiteral("/api/sessions/") + code, bob).json.value(QStringLiteral("teamRole")).toString(), QStringLiteral("view"));

  const Reply contacts = get(QStringLiteral("/api/team/contacts"), ann);
  EXPECT_EQ(contacts.json.value(QStringLiteral("friends")).toArray(), QJsonArray{QStringLiteral("bob")});
  EXPECT_EQ(contacts.json.value(QStringLiteral("clanMembers")).toArray(), (QJsonArray{QStringLiteral("cat"), QStringLiteral("dan")}));
  EXPECT_EQ(get(QStringLiteral("/api/team/contacts")).status, 401);
  EXPECT_FALSE(data_file_bytes().contains(bob_ticket.toUtf8()));
}
