/*
 * Runs real peers against each other over loopback UDP, all in one thread. A Probe wraps a peer
 * and logs its signals; a Star builds one host with n connected guests. The tests advance the
 * network by polling the peers until a condition holds or time runs out, so a peer that is not
 * polled behaves like a program that has stalled. They cover ids, channels, closing, time-outs,
 * size limits and admission of guests. One test drives ENet directly to leave handshakes
 * unfinished.
 */
#include "engine/net/peer.h"
#include "support/test_util.h"

#include <QElapsedTimer>
#include <QThread>
#include <QUdpSocket>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <memory>

using engine::net::NetError;
using engine::net::Peer;

namespace {

struct Received {
  int sender;
  QByteArray data;
  int channel;
};

// A peer plus a log of everything it reported.
struct Probe {
  // The signal handlers below capture this, so a Probe has to stay at one address; Star therefore
  // holds its guests through unique_ptr, and growing the vector does not move them.
  Peer peer;
  QList<Received> got;
  QList<int> connected, disconnected;
  int to_server = 0, failed = 0, server_gone = 0;
  // Stays -1 until the connection is reported, which no real id can be mistaken for.
  int id_at_connect = -1;
  Probe() {
    QObject::connect(&peer, &Peer::packet_received, [this](int s, const QByteArray& d, int c) { got.append({s, d, c}); });
    QObject::connect(&peer, &Peer::peer_connected, [this](int id) { connected << id; });
    QObject::connect(&peer, &Peer::peer_disconnected, [this](int id) { disconnected << id; });
    // The id is read inside the handler, which shows that it is already assigned when the signal
    // fires and not merely some time later.
    QObject::connect(&peer, &Peer::connected_to_server, [this] { ++to_server; id_at_connect = peer.unique_id(); });
    QObject::connect(&peer, &Peer::connection_failed, [this] { ++failed; });
    QObject::connect(&peer, &Peer::server_disconnected, [this] { ++server_gone; });
  }
};

// Polls just the probes listed. Leaving one out is how a test plays a side that stops answering,
// and a predicate that is never true turns the call into a fixed wait during which late or
// unwanted events can show up.
bool run_until(std::initializer_list<Probe*> probes, const std::function<bool()>& pred, int ms = 4000) {
  return zvtest::wait_until([&] {
    for (Probe* p : probes) p->peer.poll();
    return pred();
  }, ms);
}

// A host on a free port with n clients connected to it.
struct Star {
  Probe host;
  std::vector<std::unique_ptr<Probe>> guests;
  explicit Star(int n) {
    // Port 0 lets the system choose a free port; the guests then ask the host for the real number
    // through port().
    EXPECT_EQ(host.peer.create_server(0, 16, "127.0.0.1"), NetError::Ok);
    for (int i = 0; i < n; ++i) {
      guests.push_back(std::make_unique<Probe>());
      EXPECT_EQ(guests.back()->peer.create_client("127.0.0.1", host.peer.port()), NetError::Ok);
    }
    // Both ends must have reported the connection, since they learn of it at different polls. The
    // checks are EXPECTs because gtest's fatal assertions cannot be used in a constructor, so a
    // test body still runs after a failed set-up.
    EXPECT_TRUE(pump([&] {
      for (auto& g : guests) if (g->to_server == 0) return false;
      return host.connected.size() == n;
    }));
  }
  bool pump(const std::function<bool()>& pred, int ms = 4000) {
    return zvtest::wait_until([&] {
      host.peer.poll();
      for (auto& g : guests) g->peer.poll();
      return pred();
    }, ms);
  }
};

}  // namespace

TEST(Peer, AddressesAreNormalised) {
  const std::pair<const char*, const char*> cases[] = {
      {" [::FFFF:127.0.0.1] ", "127.0.0.1"}, {"::ffff:10.0.0.5", "10.0.0.5"},
      {"[fe80::1]", "fe80::1"},              {"relay.example.org", "relay.example.org"},
      {"[]", ""},
  };
  // Blanks and brackets are stripped and an IPv4-mapped prefix is removed in either letter case,
  // while host names and plain IPv6 pass through. Empty brackets leave an empty string.
  for (auto [in, out] : cases) EXPECT_EQ(Peer::normalize_address(in), QString(out)) << in;
}

TEST(Peer, GuestsGetUniqueIdsBeforeConnectedAndBothChannelsCarrySenderIds) {
  Star s(2);
  Probe& a = *s.guests[0];
  Probe& b = *s.guests[1];
  EXPECT_EQ(s.host.peer.unique_id(), 1);
  EXPECT_TRUE(s.host.peer.is_server());
  // Id 1 belongs to the host, so a guest's id has to be greater.
  EXPECT_GT(a.id_at_connect, 1);
  EXPECT_GT(b.id_at_connect, 1);
  EXPECT_NE(a.id_at_connect, b.id_at_connect);
  QList<int> ids = s.host.connected;
  // The guests may be admitted in either order, so the log is sorted before comparing. peer_ids()
  // is compared unsorted below and must come back in ascending order.
  std::sort(ids.begin(), ids.end());
  QList<int> expected{a.id_at_connect, b.id_at_connect};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(s.host.peer.peer_ids(), expected);
  EXPECT_EQ(a.peer.peer_ids(), QList<int>{1});

  // Reliable order on channel 0, unreliable arrival on channel 1 (loopback loses nothing).
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(a.peer.send(1, QByteArray::number(i), Peer::CHANNEL_RELIABLE));
  ASSERT_TRUE(b.peer.send(1, "state", Peer::CHANNEL_UNRELIABLE));
  // 20 numbered packets from a and one from b make 21.
  ASSERT_TRUE(s.pump([&] { return s.host.got.size() == 21; }));
  // Counts reliable packets alone, because the unreliable one may land anywhere between them.
  int next = 0;
  for (const Received& r : s.host.got) {
    if (r.channel == Peer::CHANNEL_RELIABLE) {
      EXPECT_EQ(r.sender, a.id_at_connect);
      EXPECT_EQ(r.data, QByteArray::number(next++));
    } else {
      EXPECT_EQ(r.sender, b.id_at_connect);
      EXPECT_EQ(r.data, "state");
    }
  }
  EXPECT_EQ(next, 20);

  // Sending to oneself delivers nothing; a host broadcast reaches both guests, not the host.
  EXPECT_FALSE(s.host.peer.send(1, "self", Peer::CHANNEL_RELIABLE));
  s.host.got.clear();
  ASSERT_TRUE(s.host.peer.broadcast("all", Peer::CHANNEL_RELIABLE));
  ASSERT_TRUE(s.pump([&] { return a.got.size() == 1 && b.got.size() == 1; }));
  EXPECT_EQ(a.got[0].sender, 1);
  EXPECT_EQ(a.got[0].data, "all");
  // A guest's broadcast goes to the host only.
  ASSERT_TRUE(a.peer.broadcast("up", Peer::CHANNEL_RELIABLE));
  ASSERT_TRUE(s.pump([&] { return s.host.got.size() == 1; }));
  // Leaves 100 ms for a wrongly relayed or echoed copy to arrive; checking at once would prove
  // nothing.
  s.pump([] { return false; }, 100);
  EXPECT_EQ(a.got.size(), 1);
  EXPECT_EQ(b.got.size(), 1);

  EXPECT_GE(s.host.peer.round_trip_time(a.id_at_connect), 0);
  EXPECT_GE(a.peer.round_trip_time(1), 0);
  // An unknown id yields -1, which cannot be confused with a measured time of 0.
  EXPECT_EQ(s.host.peer.round_trip_time(12345), -1);
}

TEST(Peer, KickArrivesBeforeTheDropAndHostKeepsOthers) {
  Star s(2);
  Probe& a = *s.guests[0];
  const int id = a.id_at_connect;
  bool kick_then_drop = false;
  // The log is inspected at the moment of the drop. Looking at it after the wait would not tell
  // whether the message came before or after.
  QObject::connect(&a.peer, &Peer::server_disconnected, [&] { kick_then_drop = a.got.size() == 1 && a.got[0].data == "kick"; });
  ASSERT_TRUE(s.host.peer.send(id, "kick", Peer::CHANNEL_RELIABLE));
  // No poll lies between the send and this call, so the message is still on its way and the
  // disconnect must let it through first.
  s.host.peer.disconnect_peer(id);
  ASSERT_TRUE(s.pump([&] { return a.server_gone == 1 && s.host.disconnected.size() == 1; }));
  EXPECT_TRUE(kick_then_drop);
  // The host does report a guest it removed itself, unlike the guests it loses by closing.
  EXPECT_EQ(s.host.disconnected, QList<int>{id});
  EXPECT_FALSE(a.peer.is_open());
  EXPECT_EQ(a.peer.unique_id(), 0);
  EXPECT_EQ(s.host.peer.peer_ids(), QList<int>{s.guests[1]->id_at_connect});
}

TEST(Peer, HostStopEmitsNothingLocallyAndGuestsSeeServerGone) {
  Star s(2);
  s.host.peer.close();
  EXPECT_FALSE(s.host.peer.is_open());
  // The pump goes on polling the closed host, so poll() has to tolerate a peer that is not open.
  ASSERT_TRUE(s.pump([&] { return s.guests[0]->server_gone == 1 && s.guests[1]->server_gone == 1; }));
  EXPECT_TRUE(s.host.disconnected.isEmpty());
  EXPECT_EQ(s.guests[0]->failed, 0);
  // Closing the guest side is silent too.
  Star t(1);
  t.guests[0]->peer.close();
  EXPECT_EQ(t.guests[0]->server_gone, 0);
  ASSERT_TRUE(t.pump([&] { return t.host.disconnected.size() == 1; }));
}

// A host that vanishes without a word (its program killed) is given up
// within seconds, not after the library's half a minute; a long frame of
// both sides, past the shorter time-out, drops nobody.
TEST(Peer, AVanishedHostIsNoticedWithinSecondsAndALongFrameIsForgiven) {
  Star s(1);
  Probe& guest = *s.guests[0];
  ASSERT_TRUE(guest.peer.send(Peer::SERVER_ID, "x", Peer::CHANNEL_RELIABLE));
  ASSERT_TRUE(s.pump([&] { return s.host.got.size() == 1; }));
  // Both stall past the shorter time-out: the acknowledgements still unread count.
  ASSERT_TRUE(guest.peer.send(Peer::SERVER_ID, "y", Peer::CHANNEL_RELIABLE));
  // The host alone is polled, so it takes in "y" and can answer while the guest does not read. The
  // reply then waits in the guest's socket through the long sleep.
  zvtest::wait_until([&] {
    s.host.peer.poll();
    return false;
  }, 300);
  QThread::msleep(5500);
  ASSERT_TRUE(s.pump([&] { return s.host.got.size() == 2; }, 2000));
  // Gives a mistaken time-out another 300 ms to surface before the check.
  s.pump([] { return false; }, 300);
  EXPECT_EQ(guest.server_gone, 0) << "a long frame is not a lost host";

  // The host stops answering altogether.
  QElapsedTimer clock;
  clock.start();
  // The host is left out of the polling, which looks to the guest like a killed program. The wait
  // allows 12 s but the check below demands less than 9, so a slow detection is reported with its
  // measured time.
  ASSERT_TRUE(run_until({&guest}, [&] { return guest.server_gone == 1; }, 12000));
  EXPECT_LT(clock.elapsed(), 9000);
}

TEST(Peer, JoinToClosedPortFailsWithinItsTimeout) {
  QUdpSocket probe;  // a port that was free a moment ago and has no listener now
  // Binding to port 0 and closing again yields a port number that nobody is listening on.
  ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
  const int port = probe.localPort();
  probe.close();
  Probe g;
  ASSERT_EQ(g.peer.create_client("127.0.0.1", port, 400), NetError::Ok);
  // Opening succeeds at once even though no one is there; the failure can only come later, through
  // polling.
  EXPECT_EQ(g.peer.status(), Peer::Status::Connecting);
  EXPECT_EQ(g.peer.unique_id(), 0);
  QElapsedTimer t;
  t.start();
  ASSERT_TRUE(run_until({&g}, [&] { return g.failed == 1; }, 3000));
  // Well above the 400 ms asked for, to leave room for a slow machine.
  EXPECT_LT(t.elapsed(), 1500);
  EXPECT_FALSE(g.peer.is_open());
  EXPECT_EQ(g.to_server, 0);
}

TEST(Peer, OpenErrors) {
  Probe h;
  ASSERT_EQ(h.peer.create_server(0, 16, "127.0.0.1"), NetError::Ok);
  // A peer that is already open answers AlreadyInUse; a different peer asking for the occupied
  // port gets CantCreate. A failed open leaves the peer closed with id 0.
  EXPECT_EQ(h.peer.create_server(0, 16), NetError::AlreadyInUse);
  Probe other;
  EXPECT_EQ(other.peer.create_server(h.peer.port(), 16, "127.0.0.1"), NetError::CantCreate);
  EXPECT_FALSE(other.peer.is_open());
  EXPECT_EQ(other.peer.unique_id(), 0);
  EXPECT_EQ(other.peer.create_client("[fe80::1]", 4242), NetError::Unsupported);
  EXPECT_EQ(other.peer.create_client("", 4242), NetError::InvalidParameter);
  EXPECT_EQ(other.peer.create_client("127.0.0.1", 0), NetError::InvalidParameter);
  EXPECT_FALSE(other.peer.is_open());
  EXPECT_FALSE(other.peer.send(0, "x", 0));
}

TEST(Peer, OversizedPacketsAreRefused) {
  Star s(1);
  Probe& a = *s.guests[0];
  s.host.peer.set_max_packet_size(1000);
  a.peer.set_max_packet_size(1000);
  // One byte over the limit of 1000 is refused by the sender itself.
  EXPECT_FALSE(a.peer.send(1, QByteArray(1001, 'x'), Peer::CHANNEL_RELIABLE));
  // A sender with a larger limit: the receiver drops what exceeds its own.
  a.peer.set_max_packet_size(100000);
  // 5000 bytes pass the sender's raised limit but exceed the host's 1000. The send still returns
  // true, so a drop at the receiver is not visible here.
  ASSERT_TRUE(a.peer.send(1, QByteArray(5000, 'x'), Peer::CHANNEL_RELIABLE));
  ASSERT_TRUE(a.peer.send(1, "small", Peer::CHANNEL_UNRELIABLE));
  ASSERT_TRUE(s.pump([&] { return !s.host.got.isEmpty(); }));
  // The two packets use different channels, so "small" may overtake the large one; the extra wait
  // lets the large one show up if it was not dropped.
  s.pump([] { return false; }, 200);
  ASSERT_EQ(s.host.got.size(), 1);
  EXPECT_EQ(s.host.got[0].data, "small");
}

TEST(Peer, ASendLimitAboveTheReceiveLimitHoldsForSendingOnly) {
  Probe h, g;
  h.peer.set_max_packet_size(1000);
  // Set after the general limit, this raises sending alone: 100001 bytes are refused and 50000
  // pass, though the host's own limit is 1000.
  h.peer.set_max_send_size(100000);
  ASSERT_EQ(h.peer.create_server(0, 16, "127.0.0.1"), NetError::Ok);
  ASSERT_EQ(g.peer.create_client("127.0.0.1", h.peer.port()), NetError::Ok);
  ASSERT_TRUE(run_until({&h, &g}, [&] { return g.to_server == 1 && h.connected.size() == 1; }));
  const int guest = h.connected[0];
  EXPECT_FALSE(h.peer.send(guest, QByteArray(100001, 'x'), Peer::CHANNEL_RELIABLE));
  ASSERT_TRUE(h.peer.send(guest, QByteArray(50000, 'x'), Peer::CHANNEL_RELIABLE));
  ASSERT_TRUE(run_until({&h, &g}, [&] { return !g.got.isEmpty(); }));
  EXPECT_EQ(g.got[0].data.size(), 50000);
  // The link goes on both ways.
  ASSERT_TRUE(g.peer.send(1, "small", Peer::CHANNEL_RELIABLE));
  ASSERT_TRUE(run_until({&h, &g}, [&] { return !h.got.isEmpty(); }));
  EXPECT_EQ(h.got[0].data, "small");
}

// Half-open connections: the library's handshake is never completed (the
// verification is never acknowledged), and one admitted guest.
TEST(Peer, HalfOpenFloodLeavesRoomAndAdmittedGuestsStay) {
  Probe host;
  // Admission is configured before the server opens.
  host.peer.set_admission(1200, 4);
  ASSERT_EQ(host.peer.create_server(0, 16, "127.0.0.1"), NetError::Ok);
  ENetAddress to;
  ASSERT_EQ(enet_address_set_host_ip(&to, "127.0.0.1"), 0);
  to.port = quint16(host.peer.port());
  ENetHost* flood = enet_host_create(nullptr, 100, 2, 0, 0);
  ASSERT_NE(flood, nullptr);
  // 100 attempts are far more than the 16 places the server was opened with.
  for (int i = 0; i < 100; ++i) enet_host_connect(flood, &to, 2, 0);
  // Flushing sends the queued connection requests but reads nothing back, so the host's replies
  // stay unanswered.
  enet_host_flush(flood);  // and never serviced again
  run_until({&host}, [] { return false; }, 200);

  Probe admitted, silent;
  ASSERT_EQ(admitted.peer.create_client("127.0.0.1", host.peer.port()), NetError::Ok);
  ASSERT_TRUE(run_until({&host, &admitted}, [&] { return admitted.to_server == 1; }, 6000));
  // Admission is a separate step after connecting. The second guest connects just as well but is
  // never admitted, and that alone decides which of the two is dropped.
  host.peer.admit(admitted.id_at_connect);
  ASSERT_EQ(silent.peer.create_client("127.0.0.1", host.peer.port()), NetError::Ok);
  ASSERT_TRUE(run_until({&host, &admitted, &silent}, [&] { return silent.to_server == 1; }, 6000));
  // The one that never finished is dropped when its time is up, and told.
  ASSERT_TRUE(run_until({&host, &admitted, &silent}, [&] { return silent.server_gone == 1; }, 4000));
  // The list holds one id, so the unfinished handshakes were not reported as guests that left.
  EXPECT_EQ(host.disconnected, QList<int>{silent.id_at_connect});
  run_until({&host, &admitted}, [] { return false; }, 300);
  EXPECT_EQ(host.peer.peer_ids(), QList<int>{admitted.id_at_connect});
  EXPECT_EQ(admitted.server_gone, 0);
  enet_host_destroy(flood);
}
