// What players see of one another (home lists, presence) and what they post
// for the record (usage, chat and play lines, reports).

#include "web_fixture.h"

using namespace webtest;
using Players = WebFixture;

// Ann watches two friends: bob, who hosts a game, and cat, who is online without playing. Both
// then fall silent and must drop out of view.
TEST_F(Players, HomeListsOpenGamesAndFriendsFromPresence) {
  const QString ann = user(QStringLiteral("ann"));
  const QString bob = user(QStringLiteral("bob"));
  const QString cat = user(QStringLiteral("cat"));
  ASSERT_TRUE(admin->add_friend(QStringLiteral("ann"), QStringLiteral("bob")).ok);
  ASSERT_TRUE(admin->add_friend(QStringLiteral("ann"), QStringLiteral("cat")).ok);
  EXPECT_FALSE(admin->add_friend(QStringLiteral("ann"), QStringLiteral("nobody")).ok);
  const QString game = published_game(QStringLiteral("bob"), QStringLiteral("Castle"));
  const QString code = post(QStringLiteral("/api/sessions"), {{QStringLiteral("port"), 4242}, {QStringLiteral("gameId"), game}}, bob)
                           .json.value(QStringLiteral("code")).toString();
  // The code is sent in lower case, yet the home list must show it as the session was given it, so
  // matching ignores case.
  EXPECT_EQ(post(QStringLiteral("/api/presence"), {{QStringLiteral("sessionCode"), code.toLower()}}, bob).status, 200);
  // An empty code means online but in no session, which is what cat's row shows below.
  EXPECT_EQ(post(QStringLiteral("/api/presence"), {{QStringLiteral("sessionCode"), QString()}}, cat).status, 200);
  EXPECT_EQ(post(QStringLiteral("/api/presence"), {{QStringLiteral("sessionCode"), QString()}}).status, 401);

  const Reply home = get(QStringLiteral("/api/client/home"), ann);
  ASSERT_EQ(home.status, 200);
  const QJsonArray sessions = home.json.value(QStringLiteral("sessions")).toArray();
  // Needed before first() is called, and it shows that cat's presence alone opens no session.
  ASSERT_EQ(sessions.size(), 1);
  const QJsonObject row = sessions.first().toObject();
  EXPECT_EQ(row.value(QStringLiteral("code")).toString(), code);
  EXPECT_EQ(row.value(QStringLiteral("host")).toString(), QStringLiteral("bob"));
  EXPECT_EQ(row.value(QStringLiteral("gameName")).toString(), QStringLiteral("Castle"));
  // The session was posted with a port and a game id and nothing else, so 16 is the value filled
  // in when no maximum is sent.
  EXPECT_EQ(row.value(QStringLiteral("maxPlayers")).toInt(), 16);

  const QJsonArray friends = home.json.value(QStringLiteral("friends")).toArray();
  // The rows are read by position: bob first, then cat. That is both the order they were added in
  // and the alphabetical one.
  ASSERT_EQ(friends.size(), 2);
  const QJsonObject b = friends[0].toObject();
  const QJsonObject c = friends[1].toObject();
  EXPECT_EQ(b.value(QStringLiteral("username")).toString(), QStringLiteral("bob"));
  EXPECT_TRUE(b.value(QStringLiteral("online")).toBool());
  EXPECT_TRUE(b.value(QStringLiteral("playing")).toBool());
  EXPECT_EQ(b.value(QStringLiteral("sessionCode")).toString(), code);
  EXPECT_EQ(b.value(QStringLiteral("gameName")).toString(), QStringLiteral("Castle"));
  EXPECT_TRUE(c.value(QStringLiteral("online")).toBool());
  EXPECT_FALSE(c.value(QStringLiteral("playing")).toBool());
  EXPECT_EQ(c.value(QStringLiteral("sessionCode")).toString(), QString());

  // Presence that is not renewed fades; so does a session without heartbeats.
  now += service->options().presence_window + 1;
  const Reply later = get(QStringLiteral("/api/client/home"), ann);
  EXPECT_TRUE(later.json.value(QStringLiteral("sessions")).toArray().isEmpty());
  for (const QJsonValue& f : later.json.value(QStringLiteral("friends")).toArray()) {
    EXPECT_FALSE(f.toObject().value(QStringLiteral("online")).toBool());
    EXPECT_FALSE(f.toObject().value(QStringLiteral("playing")).toBool());
  }
  EXPECT_EQ(get(QStringLiteral("/api/client/home")).status, 401);
}

// The same two posts are sent signed out, signed in and muted, and the table counts show which of
// them left a line.
TEST_F(Players, MutedAccountsAreRefusedChatAndPlayLines) {
  const QString ann = user(QStringLiteral("ann"));
  const QJsonObject chat{{QStringLiteral("text"), QStringLiteral("hello")}, {QStringLiteral("kind"), QStringLiteral("public")},
                         {QStringLiteral("to"), QString()}, {QStringLiteral("gameId"), QString()}, {QStringLiteral("gameName"), QString()}};
  const QJsonObject play{{QStringLiteral("gameId"), QStringLiteral("g")}, {QStringLiteral("gameName"), QStringLiteral("Castle")}};
  struct Case {
    const char* path;
    QJsonObject body;
    const char* table;
  };
  // Each row pairs a path with the table it writes to, so one loop can check both the answer and
  // the stored rows.
  const Case cases[] = {{"/api/chat/log", chat, "chat_log"}, {"/api/play/log", play, "play_log"}};
  for (const Case& c : cases) {
    EXPECT_EQ(post(QLatin1String(c.path), c.body).status, 401) << c.path;
    EXPECT_EQ(post(QLatin1String(c.path), c.body, ann).status, 200) << c.path;
  }
  ASSERT_TRUE(admin->mute(QStringLiteral("ann")).ok);
  // The token was issued before the mute and still works; the flag is looked up on the request, so
  // no new sign-in is needed.
  EXPECT_TRUE(get(QStringLiteral("/api/auth/me"), ann).json.value(QStringLiteral("chatMuted")).toBool());
  for (const Case& c : cases) {
    const Reply r = post(QLatin1String(c.path), c.body, ann);
    EXPECT_EQ(r.status, 403) << c.path;
    EXPECT_FALSE(r.message().isEmpty());
    // A count of 1 also rules out a line from the signed-out post, which was refused with 401
    // before the accepted one.
    EXPECT_EQ(service->data().activity.count(QLatin1String(c.table)), 1) << c.path;  // only the line before the mute
  }
  // A mute stops the logged lines and nothing more: the player can still report presence.
  EXPECT_EQ(post(QStringLiteral("/api/presence"), {{QStringLiteral("sessionCode"), QString()}}, ann).status, 200);
  // The second argument false lifts the mute, and the chat post after it goes through on the same
  // token.
  ASSERT_TRUE(admin->mute(QStringLiteral("ann"), false).ok);
  EXPECT_EQ(post(QStringLiteral("/api/chat/log"), chat, ann).status, 200);
  EXPECT_FALSE(admin->mute(QStringLiteral("nobody")).ok);
}

// Usage events may come from someone not signed in, while reports need an account. Both parts end
// by counting rows, so refused posts are shown to store nothing.
TEST_F(Players, UsageEventsAndReports) {
  const QString ann = user(QStringLiteral("ann"));
  const QString bob = user(QStringLiteral("bob"));
  const QJsonObject open{{QStringLiteral("event"), QStringLiteral("open")}, {QStringLiteral("clientId"), QStringLiteral("abcd1234")},
                         {QStringLiteral("platform"), QStringLiteral("linux")}, {QStringLiteral("version"), QStringLiteral("0.7 client-b202")}};
  EXPECT_EQ(post(QStringLiteral("/api/client/metrics"), open).status, 200);  // anonymous
  EXPECT_EQ(post(QStringLiteral("/api/client/metrics"), open, ann).status, 200);
  // An event without its name is refused, and the list of two below shows that it was not stored.
  EXPECT_EQ(post(QStringLiteral("/api/client/metrics"), {{QStringLiteral("clientId"), QStringLiteral("x")}}).status, 400);
  const QList<zvweb::UsageEvent> events = service->data().activity.usage_events(10);
  ASSERT_EQ(events.size(), 2);
  EXPECT_EQ(events[0].event, QStringLiteral("open"));
  EXPECT_EQ(events[0].version, QStringLiteral("0.7 client-b202"));
  // The newest event comes first, so index 0 is the post sent with ann's token and index 1 the
  // anonymous one, stored with user id 0.
  EXPECT_GT(events[0].user_id, 0);
  EXPECT_EQ(events[1].user_id, 0);

  const QJsonObject reason{{QStringLiteral("reason"), QStringLiteral("griefing my castle")}};
  const Reply sent = post(QStringLiteral("/api/players/bob/report"), reason, ann);
  EXPECT_EQ(sent.status, 200);
  EXPECT_FALSE(sent.message().isEmpty());
  // The refusals differ by cause: 401 without a token, 404 for an unknown player, 400 for
  // reporting oneself or giving a reason of nothing but spaces.
  EXPECT_EQ(post(QStringLiteral("/api/players/bob/report"), reason).status, 401);
  EXPECT_EQ(post(QStringLiteral("/api/players/nobody/report"), reason, ann).status, 404);
  EXPECT_EQ(post(QStringLiteral("/api/players/ann/report"), reason, ann).status, 400);
  EXPECT_EQ(post(QStringLiteral("/api/players/bob/report"), {{QStringLiteral("reason"), QStringLiteral("  ")}}, ann).status, 400);
  // A percent-encoded name is one path segment.
  EXPECT_EQ(post(QStringLiteral("/api/players/bo%2Fb/report"), reason, ann).status, 404);
  // One row, from the first accepted report; the five refused ones added none.
  EXPECT_EQ(service->data().activity.count(QStringLiteral("reports")), 1);
}
