/*
 * Checks the player list from both ends of a connection: a host builds it and pushes it to its
 * peers, a guest takes over what the host sends. The tests drive the chat service of a ChatRig
 * through calls such as process, notify_join and on_message, then read the messages in net->sent
 * and the lists gathered in rosters. The push interval is met by the seconds handed to process,
 * not by real waiting.
 */
#include "chat_rig.h"

namespace {

TEST(ChatRoster, HostPushesSortedRosterEveryInterval) {
  ChatRig r;
  r.make_host(QStringLiteral("Hal"), {9, 3});
  r.name_peer(9, QStringLiteral(" Ivy "));
  r.net->rtts[9] = 42;
  zvtest::ConsoleCapture out;
  // The interval is two seconds: 1.5 sends nothing, and another 0.5 brings the sum to 2.0 and one
  // push.
  r.chat->process(1.5);
  EXPECT_TRUE(r.net->sent.isEmpty());
  r.chat->process(0.5);
  ASSERT_EQ(r.net->sent.size(), 1);
  const auto& msg = r.net->sent[0];
  EXPECT_EQ(msg.to, 0);
  EXPECT_EQ(msg.type, QStringLiteral("roster"));
  EXPECT_EQ(msg.data.value("max").toInt(), 16);
  // Peers were given as 9, 3 but come out ordered by id. Peer 3 has neither a name nor a measured
  // time, hence "Player 3" and -1; the name of peer 9 loses its outer blanks.
  const Roster want{{1, "Hal", true, 0}, {3, "Player 3", false, -1}, {9, "Ivy", false, 42}};
  EXPECT_EQ(r.chat->players(), want);
  EXPECT_EQ(r.rosters.last(), want);
  QList<int> ids;
  for (const QVariant& v : msg.data.value("players").toList()) ids << v.toMap().value("id").toInt();
  EXPECT_EQ(ids, (QList<int>{1, 3, 9}));
  // Pushed again two seconds later; the size is printed only when it changes.
  r.chat->process(2.0);
  EXPECT_EQ(r.net->sent.size(), 2);
  EXPECT_EQ(out.count(QStringLiteral("[roster] players online: 3")), 1);
  EXPECT_EQ(r.rosters.size(), 2);
  // A stopped service pushes no more.
  r.chat->exit_tree();
  r.chat->process(5.0);
  EXPECT_EQ(r.net->sent.size(), 2);
}

TEST(ChatRoster, JoinAndLeaveOnTheHost) {
  ChatRig r;
  r.make_host(QStringLiteral("Hal"), {5});
  r.name_peer(5, QStringLiteral("Ann"));
  r.chat->notify_join(5, QStringLiteral("Ann"));
  r.chat->notify_leave(5);
  EXPECT_EQ(r.texts(), (QStringList{QStringLiteral("Ann joined the game."), QStringLiteral("Ann left the game.")}));
  QStringList types;
  for (const auto& s : r.net->sent) types << s.type;
  // Each change sends its chat line first and then the roster at once, without a process call to
  // complete the interval.
  EXPECT_EQ(types, (QStringList{"chat", "roster", "chat", "roster"}));
  EXPECT_EQ(r.net->sent[0].data, (QVariantMap{{"from", "Server"}, {"text", "Ann joined the game."}, {"kind", "system"}}));

  ChatRig guest;
  guest.make_guest(5, QStringLiteral("Ann"));
  guest.chat->notify_join(6, QStringLiteral("Bob"));
  // Three seconds is more than one interval, yet a guest pushes nothing.
  guest.chat->process(3.0);
  EXPECT_TRUE(guest.lines.isEmpty());
  EXPECT_TRUE(guest.net->sent.isEmpty());
}

TEST(ChatRoster, GuestAppliesHostRoster) {
  ChatRig r;
  r.make_guest(5, QStringLiteral("Ann"));
  zvtest::ConsoleCapture out;
  // The numbers are doubles, as parsed JSON gives them, and are cut to whole ones: an rtt of 12.7
  // becomes 12.
  const QVariantList players{QVariantMap{{"id", 1.0}, {"nick", "Hal"}, {"host", true}, {"rtt", 0.0}},
                             QVariantMap{{"id", 5.0}, {"nick", "Ann"}, {"host", false}, {"rtt", 12.7}}};
  r.chat->on_message(1, QStringLiteral("roster"), {{"players", players}});
  EXPECT_EQ(r.chat->players(), (Roster{{1, "Hal", true, 0}, {5, "Ann", false, 12}}));
  // Without a max in the message the limit stays at 16.
  EXPECT_EQ(r.chat->max_players(), 16);
  r.chat->on_message(1, QStringLiteral("roster"), {{"players", players}, {"max", 8.0}});
  EXPECT_EQ(r.chat->max_players(), 8);
  EXPECT_EQ(r.rosters.size(), 2) << "emitted on every apply";
  EXPECT_EQ(out.count(QStringLiteral("[roster] players online: 2")), 1);
  // A players value that is no list is dropped whole: no signal, and the two players from before
  // remain.
  r.chat->on_message(1, QStringLiteral("roster"), {{"players", "nope"}});
  EXPECT_EQ(r.rosters.size(), 2);
  EXPECT_EQ(r.chat->players().size(), 2);
  // An item that is not a record keeps its place, marked, so the list can count it without a row.
  r.chat->on_message(1, QStringLiteral("roster"), {{"players", QVariantList{players[0], "junk", 7.0}}});
  ASSERT_EQ(r.chat->players().size(), 3);
  EXPECT_TRUE(r.chat->players()[0].record);
  EXPECT_FALSE(r.chat->players()[1].record);
  EXPECT_FALSE(r.chat->players()[2].record);

  // The host ignores roster messages.
  ChatRig host;
  host.make_host(QStringLiteral("Hal"));
  host.chat->on_message(1, QStringLiteral("roster"), {{"players", players}});
  EXPECT_TRUE(host.rosters.isEmpty());
}

TEST(ChatRoster, LocalRosterAndLookups) {
  ChatRig r;
  // Before any connection the list holds just the player, under id 0.
  EXPECT_EQ(r.chat->players(), (Roster{{0, "Player", true, 0}}));
  r.make_host(QStringLiteral("Hal"), {5, 7});
  r.name_peer(7, QStringLiteral("Bob"));
  EXPECT_EQ(r.chat->nick_for(1), QStringLiteral("Hal"));
  EXPECT_EQ(r.chat->nick_for(5), QStringLiteral("Player 5"));
  // Lookup trims and ignores case, and also finds the substitute name of an unnamed peer. 0 stands
  // for no match, which is what a blank name must give.
  EXPECT_EQ(r.chat->peer_by_nick(QStringLiteral(" BOB ")), 7);
  EXPECT_EQ(r.chat->peer_by_nick(QStringLiteral("hal")), 1);
  EXPECT_EQ(r.chat->peer_by_nick(QStringLiteral("player 5")), 5);
  EXPECT_EQ(r.chat->peer_by_nick(QStringLiteral("  ")), 0);
  EXPECT_EQ(r.chat->peer_by_nick(QStringLiteral("zed")), 0);
}

}  // namespace
