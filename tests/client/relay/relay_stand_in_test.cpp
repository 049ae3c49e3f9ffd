#include "relay/relay_stand_in.h"
#include "support/test_util.h"

#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

// A socket on a loopback address that records what the relay sends it.
struct Endpoint {
  QUdpSocket socket;
  QList<QByteArray> got;
  explicit Endpoint(const char* address = "127.0.0.1") { EXPECT_TRUE(socket.bind(QHostAddress(QString(address)), 0)); }
  void send(const RelayStandIn& relay, const QByteArray& d) {
    socket.writeDatagram(d, QHostAddress::LocalHost, relay.port());
  }
  bool wait_for(int n, int ms = 2000) {
    return zvtest::wait_until([&] {
      while (socket.hasPendingDatagrams()) {
        QByteArray d(qMax<qint64>(socket.pendingDatagramSize(), 0), '\0');
        const qint64 k = socket.readDatagram(d.data(), d.size());
        if (k >= 0) got << d.left(k);
      }
      return got.size() >= n;
    }, ms);
  }
};

struct Relay {
  RelayStandIn relay;
  qint64 now = 1000;
  Relay() {
    EXPECT_TRUE(relay.listen("tok"));
    relay.set_time_source([this] { return now; });
  }
  // Lets the relay read what was sent to it.
  void settle() { zvtest::wait_until([] { return false; }, 80); }
};

}  // namespace

TEST(RelayStandIn, ALiveTokenStaysWithItsHost) {
  Relay r;
  Endpoint host, restarted, local_thief, other("127.0.0.2");
  host.send(r.relay, "AIUBC tok");
  ASSERT_TRUE(host.wait_for(1));
  ASSERT_TRUE(host.got[0].startsWith("AIUBC OK "));
  const QByteArray secret = host.got[0].mid(9);
  ASSERT_GE(secret.size(), 8);
  EXPECT_EQ(r.relay.host_port(), host.socket.localPort());

  struct Step {
    Endpoint* from;
    QByteArray registration;
    qint64 wait_ms;
    Endpoint* host_after;
  };
  const Step steps[] = {
      {&other, "AIUBC tok", 0, &host},                                    // another machine, host live: refused
      {&local_thief, "AIUBC tok", 0, &host},                              // this machine, without the secret
      {&local_thief, "AIUBC tok wrong-secret", 0, &host},                 // a guessed secret: no registration at all
      {&other, "AIUBC tok " + secret, 0, &host},                          // the secret from elsewhere
      {&other, "AIUBC tok", RelayStandIn::HOST_TIMEOUT_MS - 100, &host},  // still within the host's time
      {&restarted, "AIUBC tok " + secret, 0, &restarted},                 // the host itself on a new port
      {&host, "AIUBC tok", 0, &restarted},                                // its old socket is now someone else
      {&other, "AIUBC tok", RelayStandIn::HOST_TIMEOUT_MS + 1, &other},   // the host fell silent: taken over
  };
  for (const Step& s : steps) {
    r.now += s.wait_ms;
    s.from->send(r.relay, s.registration);
    r.settle();
    EXPECT_EQ(r.relay.host_port(), s.host_after->socket.localPort()) << s.registration.constData() << " after " << s.wait_ms;
    EXPECT_EQ(r.relay.host_address(), s.host_after->socket.localAddress());
  }
  EXPECT_EQ(r.relay.refused_registrations(), 5);
  EXPECT_TRUE(other.wait_for(1));
  ASSERT_EQ(other.got.size(), 1) << "refused registrations get no answer";
  EXPECT_TRUE(other.got[0].startsWith("AIUBC OK "));
  EXPECT_NE(other.got[0].mid(9), secret) << "a new host gets a new secret";
  EXPECT_TRUE(local_thief.got.isEmpty());
}

TEST(RelayStandIn, HostDatagramsGoToTheirGuestOnlyAndGuestsExpire) {
  Relay r;
  Endpoint host, a, b;
  host.send(r.relay, "AIUBC tok");
  ASSERT_TRUE(host.wait_for(1));
  r.relay.set_next_guest_id(0x0102);
  a.send(r.relay, "hi");
  ASSERT_TRUE(host.wait_for(2));
  b.send(r.relay, "yo");
  ASSERT_TRUE(host.wait_for(3));
  EXPECT_EQ(host.got[1], QByteArray("\x01\x02" "hi"));
  EXPECT_EQ(host.got[2], QByteArray("\x01\x03" "yo"));
  host.send(r.relay, QByteArray("\x01\x03" "for b"));
  host.send(r.relay, QByteArray("\x01\x02" "for a"));
  host.send(r.relay, QByteArray("\x01"));             // too short for an id
  host.send(r.relay, QByteArray("\x07\x07" "lost"));  // no such guest
  ASSERT_TRUE(a.wait_for(1));
  ASSERT_TRUE(b.wait_for(1));
  r.settle();
  a.wait_for(2, 50);
  b.wait_for(2, 50);
  EXPECT_EQ(a.got, QList<QByteArray>{"for a"});
  EXPECT_EQ(b.got, QList<QByteArray>{"for b"});
  EXPECT_EQ(r.relay.guest_count(), 2);

  // A guest silent past its time is forgotten; sending again makes it a new guest.
  r.now += RelayStandIn::GUEST_TIMEOUT_MS / 2;
  b.send(r.relay, "still here");
  ASSERT_TRUE(host.wait_for(4));
  r.now += RelayStandIn::GUEST_TIMEOUT_MS / 2 + 1000;
  b.send(r.relay, "and now");
  ASSERT_TRUE(host.wait_for(5));
  EXPECT_EQ(r.relay.guest_count(), 1);
  a.send(r.relay, "back");
  ASSERT_TRUE(host.wait_for(6));
  EXPECT_EQ(host.got[5], QByteArray("\x01\x04" "back"));
  EXPECT_EQ(r.relay.guest_count(), 2);
}
