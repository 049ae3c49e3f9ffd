// Latency and loss of the UDP peer on loopback: 1,000 small messages per second
// each way between two local peers, on the unreliable and on the reliable
// channel, beside plain UDP sockets and plain ENet hosts carrying the same
// traffic in the same run. The peer's round trip is held against plain ENet's
// on the same channel (target: at most 1.1 times). Each run is cut into
// slices, and the peer's and ENet's slices alternate, so that a machine whose
// load drifts during the run weighs on both alike.
//
// The round trip is the median delivery time of each way, added. A median over
// both ways at once would not do: the guest's messages wait for the next pump
// and the host's mostly arrive within the pump that sent them, so that median
// falls in the gap between the two and jumps from run to run.
//
//   bench_net_peer_bench [--seconds N]     (default 5 s per run)

#include "engine/net/peer.h"

#include <QCoreApplication>
#include <enet/enet.h>
#include <QUdpSocket>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

using engine::net::NetError;
using engine::net::Peer;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int RATE = 1000;     // messages per second, each way
constexpr int PAYLOAD = 32;    // bytes per message
constexpr int SLICES = 6;      // alternating slices of each run
constexpr double TARGET = 1.1; // peer round trip / plain ENet round trip

qint64 now_ns() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

QByteArray make_message(quint32 seq) {
  QByteArray b(PAYLOAD, '\0');
  const qint64 t = now_ns();
  memcpy(b.data(), &seq, sizeof(seq));
  memcpy(b.data() + 4, &t, sizeof(t));
  return b;
}

struct Stats {
  std::vector<double> latency_ms;
  int sent = 0;
  void record(const QByteArray& b) {
    if (b.size() < 12) return;
    qint64 t = 0;
    memcpy(&t, b.constData() + 4, sizeof(t));
    latency_ms.push_back(double(now_ns() - t) / 1e6);
  }
};

struct Summary {
  double p50 = 0, p90 = 0, p99 = 0, max = 0, loss = 0;
};

// The directions of every slice of one kind of run.
using Pool = std::deque<Stats>;

Summary summarise(const Pool& pool) {
  std::vector<const Stats*> dirs;
  for (const Stats& s : pool) dirs.push_back(&s);
  std::vector<double> all;
  int sent = 0;
  for (const Stats* s : dirs) {
    all.insert(all.end(), s->latency_ms.begin(), s->latency_ms.end());
    sent += s->sent;
  }
  Summary r;
  if (sent > 0) r.loss = 100.0 * double(sent - int(all.size())) / sent;
  if (all.empty()) return r;
  std::sort(all.begin(), all.end());
  auto pct = [&](double p) { return all[std::min(all.size() - 1, size_t(p * double(all.size())))]; };
  r.p50 = pct(0.50);
  r.p90 = pct(0.90);
  r.p99 = pct(0.99);
  r.max = all.back();
  return r;
}

// One way's delivery times over every slice: each run adds its way to the host,
// then its way to the guest.
Summary summarise_way(const Pool& pool, size_t way) {
  Pool one;
  for (size_t i = way; i < pool.size(); i += 2) one.push_back(pool[i]);
  return summarise(one);
}

double round_trip_ms(const Pool& pool) { return summarise_way(pool, 0).p50 + summarise_way(pool, 1).p50; }

// Calls send_due(n) so that n messages per direction are out at the planned rate,
// and pump() as often as possible, for the given seconds plus a drain.
void drive(double seconds, const std::function<void()>& send_one_each_way, const std::function<void()>& pump) {
  const auto start = Clock::now();
  const int total = int(seconds * RATE);
  int done = 0;
  for (;;) {
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const int due = std::min(total, int(elapsed * RATE));
    while (done < due) {
      send_one_each_way();
      ++done;
    }
    pump();
    if (done >= total && elapsed > seconds + 0.5) break;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

void run_peer(double seconds, int channel, Pool& pool) {
  Peer host, guest;
  Stats& to_host = pool.emplace_back();
  Stats& to_guest = pool.emplace_back();
  QObject::connect(&host, &Peer::packet_received, [&](int, const QByteArray& d, int) { to_host.record(d); });
  QObject::connect(&guest, &Peer::packet_received, [&](int, const QByteArray& d, int) { to_guest.record(d); });
  if (host.create_server(0, 16, "127.0.0.1") != NetError::Ok) return;
  if (guest.create_client("127.0.0.1", host.port()) != NetError::Ok) return;
  bool up = false;
  QObject::connect(&guest, &Peer::connected_to_server, [&] { up = true; });
  for (int i = 0; i < 5000 && !up; ++i) {
    host.poll();
    guest.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!up) return;
  const int guest_id = host.peer_ids().value(0);
  quint32 seq = 0;
  drive(
      seconds,
      [&] {
        if (host.send(guest_id, make_message(seq), channel)) ++to_guest.sent;
        if (guest.send(Peer::SERVER_ID, make_message(seq), channel)) ++to_host.sent;
        ++seq;
      },
      [&] {
        host.poll();
        guest.poll();
      });
}

void run_udp(double seconds, Pool& pool) {
  QUdpSocket a, b;
  a.bind(QHostAddress::LocalHost, 0);
  b.bind(QHostAddress::LocalHost, 0);
  Stats& to_a = pool.emplace_back();
  Stats& to_b = pool.emplace_back();
  quint32 seq = 0;
  QByteArray buf(2048, '\0');
  auto drain = [&](QUdpSocket& s, Stats& st) {
    while (s.hasPendingDatagrams()) {
      const qint64 n = s.readDatagram(buf.data(), buf.size());
      if (n > 0) st.record(buf.left(int(n)));
    }
  };
  drive(
      seconds,
      [&] {
        if (a.writeDatagram(make_message(seq), QHostAddress::LocalHost, b.localPort()) > 0) ++to_b.sent;
        if (b.writeDatagram(make_message(seq), QHostAddress::LocalHost, a.localPort()) > 0) ++to_a.sent;
        ++seq;
      },
      [&] {
        drain(a, to_a);
        drain(b, to_b);
      });
}

// Two bare ENet hosts, polled and flushed as the peer is, without its ids,
// envelope or signals.
void run_enet(double seconds, int channel, Pool& pool) {
  if (enet_initialize() != 0) return;
  ENetAddress addr;
  enet_address_set_host_ip(&addr, "127.0.0.1");
  addr.port = 0;
  ENetHost* server = enet_host_create(&addr, 16, 2, 0, 0);
  ENetHost* client = enet_host_create(nullptr, 1, 2, 0, 0);
  if (!server || !client) return;
  ENetAddress to;
  enet_address_set_host_ip(&to, "127.0.0.1");
  to.port = server->address.port;
  ENetPeer* to_server = enet_host_connect(client, &to, 2, 0);
  ENetPeer* to_client = nullptr;
  Stats& to_host = pool.emplace_back();
  Stats& to_guest = pool.emplace_back();
  auto service = [&](ENetHost* h, Stats& st) {
    ENetEvent ev;
    while (enet_host_service(h, &ev, 0) > 0) {
      if (ev.type == ENET_EVENT_TYPE_CONNECT && h == server) to_client = ev.peer;
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        st.record(QByteArray(reinterpret_cast<const char*>(ev.packet->data), int(ev.packet->dataLength)));
        enet_packet_destroy(ev.packet);
      }
    }
    enet_host_flush(h);
  };
  for (int i = 0; i < 5000 && (!to_client || to_server->state != ENET_PEER_STATE_CONNECTED); ++i) {
    service(server, to_host);
    service(client, to_guest);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!to_client) return;
  const enet_uint32 flags = channel == 0 ? ENET_PACKET_FLAG_RELIABLE : 0;
  auto send = [&](ENetPeer* p, const QByteArray& b) {
    ENetPacket* packet = enet_packet_create(b.constData(), size_t(b.size()), flags);
    return enet_peer_send(p, enet_uint8(channel), packet) == 0;
  };
  quint32 seq = 0;
  drive(
      seconds,
      [&] {
        if (send(to_client, make_message(seq))) ++to_guest.sent;
        if (send(to_server, make_message(seq))) ++to_host.sent;
        ++seq;
      },
      [&] {
        service(server, to_host);
        service(client, to_guest);
      });
  enet_host_destroy(client);
  enet_host_destroy(server);
}

void print_row(const char* name, const Summary& s, const Summary& base) {
  std::printf("%-24s p50 %7.3f ms  p90 %7.3f ms  p99 %7.3f ms  max %8.3f ms  loss %6.2f %%  p50 ratio %6.2f\n", name,
              s.p50, s.p90, s.p99, s.max, s.loss, base.p50 > 0 ? s.p50 / base.p50 : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  double seconds = 5.0;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(0.5, std::atof(argv[i + 1]));
  }
  std::printf("%d messages/s each way, %d bytes, %.1f s per run, loopback\n", RATE, PAYLOAD, seconds);
  Pool udp_pool, peer_pool[2], enet_pool[2];
  run_udp(seconds, udp_pool);
  const double slice = seconds / SLICES;
  for (int i = 0; i < SLICES; ++i) {
    for (int channel : {Peer::CHANNEL_UNRELIABLE, Peer::CHANNEL_RELIABLE}) {
      if (i % 2 == 0) {
        run_peer(slice, channel, peer_pool[channel]);
        run_enet(slice, channel, enet_pool[channel]);
      } else {
        run_enet(slice, channel, enet_pool[channel]);
        run_peer(slice, channel, peer_pool[channel]);
      }
    }
  }
  const Summary udp = summarise(udp_pool);
  const Summary unreliable = summarise(peer_pool[Peer::CHANNEL_UNRELIABLE]);
  const Summary reliable = summarise(peer_pool[Peer::CHANNEL_RELIABLE]);
  const Summary enet_unreliable = summarise(enet_pool[Peer::CHANNEL_UNRELIABLE]);
  const Summary enet_reliable = summarise(enet_pool[Peer::CHANNEL_RELIABLE]);
  print_row("plain UDP (baseline)", udp, udp);
  print_row("plain ENet channel 1", enet_unreliable, udp);
  print_row("plain ENet channel 0", enet_reliable, udp);
  print_row("peer channel 1", unreliable, udp);
  print_row("peer channel 0", reliable, udp);
  auto against = [](const char* name, const Pool& peer, const Pool& enet) {
    const double peer_ms = round_trip_ms(peer), enet_ms = round_trip_ms(enet);
    const double ratio = enet_ms > 0 ? peer_ms / enet_ms : 0.0;
    std::printf("%s: peer round trip / plain ENet round trip = %.2f (p50 each way, added: %.3f / %.3f; target %.2f: %s)\n",
                name, ratio, peer_ms, enet_ms, TARGET, ratio <= TARGET ? "met" : "missed");
  };
  against("channel 1", peer_pool[Peer::CHANNEL_UNRELIABLE], enet_pool[Peer::CHANNEL_UNRELIABLE]);
  against("channel 0", peer_pool[Peer::CHANNEL_RELIABLE], enet_pool[Peer::CHANNEL_RELIABLE]);
  return 0;
}
