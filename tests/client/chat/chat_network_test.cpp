#include "chat_rig.h"

#include "shell/network_manager.h"
#include "support/test_util.h"

#include <QHash>
#include <gtest/gtest.h>

using engine::net::NetError;

namespace {

// One player on a real transport in the tree, with the chat service on top.
struct Player {
  NetworkManager* nm = new NetworkManager();
  ClientChatService* chat = nullptr;
  QHash<int, ChatPeer> greeted;  // the host's records of its guests
  QList<ShownLine> lines;
  QList<Roster> rosters;
  double t = 50.0;  // the service's clock, moved by hand

  explicit Player(const QString& nick) {
    zvtest::tree().root()->add_child(nm);
    nm->set_nick(nick);
    ChatServices s = ChatServices::from(nm, nullptr);
    s.player_record = [this](int peer) -> std::optional<ChatPeer> {
      if (!greeted.contains(peer)) return std::nullopt;
      return greeted.value(peer);
    };
    s.now = [this] { return t; };
    chat = new ClientChatService(std::move(s));
    QObject::connect(chat, &ChatFeed::line_added, [this](const QString& f, const QString& x, const QString& k,
                                                         const QString& c) { lines << ShownLine{f, x, k, c}; });
    QObject::connect(chat, &ChatFeed::roster_changed, [this](const Roster& r, int) { rosters << r; });
    chat->setup(nullptr);
  }
  ~Player() {
    delete chat;
    delete nm;
  }
  int port() const { return nm->peer() ? nm->peer()->port() : 0; }
  bool saw(const QString& text) const {
    for (const ShownLine& l : lines) {
      if (l.text == text) return true;
    }
    return false;
  }
  int count(const QString& text) const {
    int n = 0;
    for (const ShownLine& l : lines) n += l.text == text ? 1 : 0;
    return n;
  }
};

bool frames_until(const std::function<bool()>& pred, int ms = 4000) {
  return zvtest::wait_until([&] {
    zvtest::pump_frames(1);
    return pred();
  }, ms);
}

void settle(int ms = 150) { frames_until([] { return false; }, ms); }

}  // namespace

// Host Hal with guests Ann and Bob on loopback: lines and the roster cross the
// real transport, and each side follows the transport's events.
TEST(ChatOverNetwork, LinesWhispersRosterAndLostHost) {
  Player hal(QStringLiteral("Hal")), ann(QStringLiteral("Ann")), bob(QStringLiteral("Bob"));
  ASSERT_EQ(hal.nm->host(0), NetError::Ok);
  ASSERT_EQ(ann.nm->join(QStringLiteral("127.0.0.1"), hal.port()), NetError::Ok);
  ASSERT_EQ(bob.nm->join(QStringLiteral("127.0.0.1"), hal.port()), NetError::Ok);
  ASSERT_TRUE(frames_until([&] { return ann.nm->my_id() > 1 && bob.nm->my_id() > 1 && hal.nm->peer_ids().size() == 2; }));
  const QString connected = QStringLiteral("Connected. Loading the host's world…");
  EXPECT_TRUE(ann.saw(connected));
  EXPECT_TRUE(bob.saw(connected));
  const int ann_id = ann.nm->my_id(), bob_id = bob.nm->my_id();
  hal.greeted[ann_id] = ChatPeer{QStringLiteral("Ann"), {{QStringLiteral("shirt"), QStringLiteral("#f80")}}};

  // Bob has not greeted yet, so the host lists him by his id.
  hal.chat->push_roster();
  ASSERT_TRUE(frames_until([&] { return !ann.rosters.isEmpty() && ann.rosters.last().size() == 3; }));
  Roster want{{1, QStringLiteral("Hal"), true, 0}, {ann_id, QStringLiteral("Ann"), false, -1},
              {bob_id, QStringLiteral("Player %1").arg(bob_id), false, -1}};
  std::sort(want.begin() + 1, want.end(), [](const RosterEntry& a, const RosterEntry& b) { return a.id < b.id; });
  Roster got = ann.chat->players();
  ASSERT_EQ(got.size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(got[i].id, want[i].id);
    EXPECT_EQ(got[i].nick, want[i].nick);
    EXPECT_EQ(got[i].host, want[i].host);
  }
  EXPECT_EQ(got[0].rtt, 0);
  hal.greeted[bob_id] = ChatPeer{QStringLiteral("Bob"), {}};

  ann.chat->send(QStringLiteral("hello all"));
  ASSERT_TRUE(frames_until([&] { return bob.saw(QStringLiteral("hello all")) && ann.saw(QStringLiteral("hello all")); }));
  const ShownLine public_line{QStringLiteral("Ann"), QStringLiteral("hello all"), QStringLiteral("public"), QStringLiteral("#f80")};
  EXPECT_EQ(bob.lines.last(), public_line);
  EXPECT_EQ(hal.lines.last(), public_line);

  // Guest to guest: both see it once, the host nothing.
  hal.t += 1.0;
  const int hal_lines = int(hal.lines.size());
  ann.chat->send(QStringLiteral("/W BOB psst"));
  ASSERT_TRUE(frames_until([&] { return bob.saw(QStringLiteral("psst")) && ann.saw(QStringLiteral("psst")); }));
  settle();
  EXPECT_EQ(bob.count(QStringLiteral("psst")), 1);
  EXPECT_EQ(ann.count(QStringLiteral("psst")), 1);
  EXPECT_EQ(bob.lines.last().kind, QStringLiteral("private"));
  EXPECT_EQ(hal.lines.size(), hal_lines);

  // Errors come back to the sender alone.
  hal.t += 1.0;
  bob.chat->send(QStringLiteral("/w zed hi"));
  ASSERT_TRUE(frames_until([&] { return bob.saw(QStringLiteral("No player named \"zed\" on this server.")); }));
  EXPECT_FALSE(ann.saw(QStringLiteral("No player named \"zed\" on this server.")));

  // A guest that speaks for the host is not believed: its roster goes nowhere.
  ann.nm->send_to(1, NetProtocol::MSG_ROSTER, {{QStringLiteral("players"), QVariantList{}}});
  settle();
  EXPECT_EQ(hal.chat->players().size(), 3);

  hal.nm->stop();
  // The game scene tells of the lost host; the chat lists only its own player.
  ASSERT_TRUE(frames_until([&] { return ann.chat->players() == Roster{{0, QStringLiteral("Ann"), true, 0}}; }));
  EXPECT_FALSE(ann.saw(QStringLiteral("Connection to the host was lost.")));
}

TEST(ChatOverNetwork, TransportEventsStopWhenTheServiceLeaves) {
  Player ann(QStringLiteral("Ann"));
  Q_EMIT ann.nm->connection_failed();
  EXPECT_TRUE(ann.saw(QStringLiteral("Could not connect. Check the IP, the port and that the host is running.")));
  ann.chat->exit_tree();
  const int before = int(ann.lines.size());
  Q_EMIT ann.nm->connection_failed();
  Q_EMIT ann.nm->connected_to_server();
  Q_EMIT ann.nm->message_received(1, NetProtocol::MSG_CHAT, {{QStringLiteral("from"), QStringLiteral("Hal")},
                                                             {QStringLiteral("text"), QStringLiteral("hi")}});
  EXPECT_EQ(ann.lines.size(), before);
}
