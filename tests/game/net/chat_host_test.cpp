// The Client's game scene as host with its chat: a greeted guest's lines go
// out under the nickname and shirt of its greeting, and the roster follows.

#include "net_fixture.h"

class ChatHostTest : public NetSceneTest {};

TEST_F(ChatHostTest, GreetedGuestChatsUnderItsGreeting) {
  play_file(write_world("c.json", QVariantMap{{"blocks", QVariantList()}}));
  GameRoot* r = open_host();
  const QString host_nick = transport->nick();
  ASSERT_TRUE(r->chat_service());
  Peer ann, bob;
  ASSERT_TRUE(connect_guest(ann));
  ASSERT_TRUE(connect_guest(bob));
  // Before its greeting a guest is listed by its id.
  ASSERT_TRUE(frames_until([&] { return !ann.of("roster").isEmpty(); }, 4000));
  const QString bob_row = QStringLiteral("Player %1").arg(bob.nm->my_id());
  auto nicks = [](const NetMsg& m) {
    QStringList out;
    for (const QVariant& v : m.data.value("players").toList()) out << v.toMap().value("nick").toString();
    return out;
  };
  EXPECT_TRUE(nicks(ann.of("roster").last()).contains(bob_row));

  hello(ann, {{"nick", "Ann"}, {"protocol", 2}, {"appearance", QVariantMap{{"shirt", "#0a0"}}}});
  ASSERT_TRUE(frames_until([&] { return !ann.of("welcome").isEmpty(); }));
  EXPECT_TRUE(console.has(QStringLiteral("[chat] system Server: Ann joined the game.")));

  // The payload's "from" is ignored; the greeting names the sender.
  ann.nm->send_to(1, NetProtocol::MSG_CHAT, {{"text", "hi all"}, {"to", ""}, {"from", host_nick}});
  ASSERT_TRUE(frames_until([&] { return bob.of("chat").size() == 2; }));
  const QVariantMap line = bob.of("chat").last().data;
  EXPECT_EQ(line.value("from").toString(), QStringLiteral("Ann"));
  EXPECT_EQ(line.value("text").toString(), QStringLiteral("hi all"));
  EXPECT_EQ(line.value("color").toString(), QStringLiteral("#0a0"));
  EXPECT_TRUE(console.has(QStringLiteral("[chat] public Ann: hi all")));

  // A whisper to the host by its nickname shows on the host and echoes to the sender only.
  const int bob_chat = int(bob.of("chat").size());
  settle(700);  // past the shortest gap between two lines of one guest
  ann.nm->send_to(1, NetProtocol::MSG_CHAT, {{"text", "psst"}, {"to", host_nick.toUpper()}});
  ASSERT_TRUE(frames_until([&] { return console.has(QStringLiteral("[chat] private Ann: psst")); }));
  ASSERT_TRUE(frames_until([&] { return ann.of("chat").size() >= 3; }));
  EXPECT_EQ(ann.of("chat").last().data.value("kind").toString(), QStringLiteral("private"));
  settle();
  EXPECT_EQ(bob.of("chat").size(), bob_chat);

  ASSERT_TRUE(frames_until([&] { return nicks(bob.of("roster").last()).contains(QStringLiteral("Ann")); }, 4000));
  EXPECT_EQ(r->roster().size(), 3);
}
