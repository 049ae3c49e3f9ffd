// The elected guest's ports: the session's own when it opens, else the first
// of 4242 to 4259 that does, else the takeover fails.

#include "../net/net_fixture.h"
#include "support/http_standin.h"

#include <QHostAddress>
#include <QUdpSocket>
#include <memory>
#include <vector>

// Both tests set the session port to 4242 and occupy ports before the guest opens, so the outcome
// rests on what can still be bound once orphan() has stopped the host. Sockets in held stay bound
// as long as the fixture lives.
class TakeoverPortsTest : public NetSceneTest {
protected:
  void SetUp() override {
    NetSceneTest::SetUp();
    session->site_url = QString::fromLatin1(site.base());
    // Any request gets a 200 with the code ABC234, the same code that orphan() stores as the
    // joined session's.
    site.set_handler([](const zvtest::HttpStandin::Request&) { return zvtest::HttpStandin::Reply{200, R"({"code":"ABC234"})"}; });
  }
  // Holds a UDP port on every interface, as a host would; false when it is taken already.
  bool hold(int port) {
    auto s = std::make_unique<QUdpSocket>();
    if (!s->bind(QHostAddress::AnyIPv4, quint16(port))) return false;
    // The socket moves into held because a local one would close on return and free the port
    // again.
    held.push_back(std::move(s));
    return true;
  }
  // A lone guest of a session that has lost its host.
  GameRoot* orphan() {
    GameRoot* r = open();
    Peer* host = new Peer();
    hosts.emplace_back(host);
    EXPECT_EQ(host->nm->host(0), NetworkManager::Error::Ok);
    session->joined_session_code = QStringLiteral("ABC234");
    session->relay_host = QStringLiteral("127.0.0.1");
    session->relay_port = 9;
    r->join_game("127.0.0.1", host->port());
    EXPECT_TRUE(frames_until([&] { return !host->of("hello").isEmpty(); }));
    // The guest's hello supplies the sender to answer. The host stops only after the world has
    // arrived, so the guest is orphaned in play and not while it still waits.
    host->nm->send_to(host->of("hello").last().sender, NetProtocol::MSG_WORLD_SNAPSHOT, {{"blocks", world_blocks(2)}});
    EXPECT_TRUE(frames_until([&] { return !r->net().awaiting_world; }));
    host->nm->stop();
    EXPECT_TRUE(zvtest::pump_until([&] { return !r->is_online; }, 200));
    return r;
  }
  zvtest::HttpStandin site;
  std::vector<std::unique_ptr<QUdpSocket>> held;
  std::vector<std::unique_ptr<Peer>> hosts;
};

TEST_F(TakeoverPortsTest, ATakenSessionPortGivesWayToTheFirstFreeOfTheRange) {
  session->port = 4242;
  if (!hold(4242)) GTEST_SKIP() << "4242 is in use on this machine";
  int expected = 0;
  for (int p = 4243; p <= 4259 && expected == 0; ++p) {
    // The probe closes at the end of its pass, which leaves the port free for the guest. With 4243
    // busy and 4244 free, expected becomes 4244 and the loop stops.
    QUdpSocket probe;
    if (probe.bind(QHostAddress::AnyIPv4, quint16(p))) expected = p;
  }
  ASSERT_GT(expected, 0);
  GameRoot* r = orphan();
  ASSERT_TRUE(frames_until([&] { return notice(r) == "You are the host now."; }, 8000));
  EXPECT_EQ(host_port(), expected);
  ASSERT_FALSE(site.requests().isEmpty());
  EXPECT_TRUE(site.requests()[0].body.contains(QByteArray("\"port\":") + QByteArray::number(expected)));
}

TEST_F(TakeoverPortsTest, NoFreePortFailsTheTakeover) {
  session->port = 4242;
  // A false result can be ignored here: a port that another program holds is just as closed to the
  // guest.
  for (int p = 4242; p <= 4259; ++p) hold(p);
  GameRoot* r = orphan();
  ASSERT_TRUE(frames_until([&] { return notice(r).startsWith("Could not take over"); }, 8000));
  EXPECT_EQ(notice(r), "Could not take over the session: Could not start a new host on this device.");
  EXPECT_EQ(r->hud()->net_status(), "Offline");
  EXPECT_FALSE(transport->is_networked());
  EXPECT_TRUE(site.requests().isEmpty());
}
