// Five players in one listed session, against the local web service and a
// relay on loopback: each host in turn leaves, and every time the game goes
// on with the players left, on the world they share.

#include "client/client_session.h"
#include "engine/core/json.h"
#include "engine/core/scene_tree.h"
#include "engine/platform/credential_store.h"
#include "engine/platform/http_request.h"
#include "engine/platform/os.h"
#include "game/game_root.h"
#include "game/game_scene.h"
#include "relay/relay_stand_in.h"
#include "shell/network_manager.h"
#include "shell/settings.h"
#include "support/test_util.h"
#include "support/web_service_process.h"
#include "world/world_builder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>
#include <gtest/gtest.h>
#include <memory>

namespace {

const char* const RELAY_TOKEN = "succession-relay";
// The world file is written with this many blocks and has_world() expects the same number, so a
// partly received world does not pass.
constexpr int BLOCKS = 6;

int free_udp_port() {
  QUdpSocket s;
  // Port 0 lets the system choose a free port. The socket closes on return, which releases the
  // port for the game to bind.
  s.bind(QHostAddress::LocalHost, 0);
  return s.localPort();
}

// Runs frames at the pace of the clock, so the game's own waits take as long
// as the network's.
bool live_until(const std::function<bool()>& pred, int ms) {
  QElapsedTimer t;
  t.start();
  qint64 last = 0;
  while (t.elapsed() < ms) {
    if (pred()) return true;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 now = t.elapsed();
    // At least one millisecond is stepped, because a frame within the same tick of the timer would
    // otherwise have a length of zero.
    zvtest::tree().step(double(std::max<qint64>(now - last, 1)) / 1000.0);
    last = now;
    QThread::msleep(8);
  }
  return pred();
}

QVariantMap login(const QString& site, const QString& name) {
  engine::HttpRequest req;
  // The request gives up after 5 s, before the wait of 6 s below does.
  req.set_timeout(5.0);
  req.set_header("Content-Type", "application/json");
  bool done = false;
  // Connected before send(), so the end of the request cannot be missed. The flag and the request
  // are both locals, and the function stays here until the wait is over.
  QObject::connect(&req, &engine::HttpRequest::finished, [&] { done = true; });
  req.send("POST", QUrl(site + "/api/client/login"), engine::Json::write(QVariantMap{{"username", name}, {"password", "pw-" + name}}));
  zvtest::wait_until([&] { return done; }, 6000);
  // A body that is not valid JSON ends as an empty map, which shows up later as a player who is
  // not signed in.
  return engine::Json::parse_or_null(req.response().body).toMap();
}

// One player's program: its session, its transport and its game scene.
struct Participant {
  QString name;
  std::unique_ptr<ClientSession> session;
  std::unique_ptr<NetworkManager> transport;
  GameRoot* root = nullptr;

  Participant(const QString& n, const QString& site) : name(n) {
    // The command line is shared by the whole process, so it is set just while this player's
    // session and transport are made and put in the tree, then reset before the next player.
    engine::Os::set_command_line({QStringLiteral("--site=") + site, QStringLiteral("--no-ipc")});
    session = std::make_unique<ClientSession>();
    session->set_link_registration_enabled(false);
    transport = std::make_unique<NetworkManager>();
    zvtest::tree().root()->add_child(transport.get());
    zvtest::tree().root()->add_child(session.get());
    session->set_transport(transport.get());
    engine::Os::reset_command_line();
  }
  ~Participant() {
    // The game scene goes first because it works with the session and the transport through plain
    // pointers.
    leave();
    for (engine::Node* n : {static_cast<engine::Node*>(session.get()), static_cast<engine::Node*>(transport.get())}) {
      // The unique_ptr members own these nodes. They have to leave the tree before they are
      // destroyed, or the tree would keep pointers to deleted nodes.
      if (n->parent_node()) n->parent_node()->remove_child(n);
    }
  }
  void sign_in(const QString& site) { session->apply_login(login(site, name)); }

  // Opens the game scene the way the Client does once it knows what to play.
  void open_game() {
    GameServices s;
    s.session = session.get();
    s.transport = transport.get();
    root = GameScene::create(s);
    zvtest::tree().root()->add_child(root);
  }
  // Leaving as the game's menu does: the transport first, then the listing.
  void leave() {
    // Makes a second call harmless: a host leaves explicitly during a round, and its destructor
    // calls leave() again.
    if (!root) return;
    transport->stop();
    session->stop_session(true);
    zvtest::tree().root()->remove_child(root);
    delete root;
    root = nullptr;
  }
  bool has_world() const {
    // The online flag and the end of the wait are not enough on their own; the blocks are counted
    // in the scene itself.
    return root && root->is_online && !root->net().awaiting_world &&
           int(WorldBuilder::collect_blocks_from_nodes(root->world_root()).size()) == BLOCKS;
  }
};

}  // namespace

TEST(Succession, TheGameOutlivesFourHostsLeavingInTurn) {
  Settings::accept_terms();
  engine::CredentialStore::instance()->set_memory_only(QStringLiteral("tests"));
  QTemporaryDir dir;
  const QString data = dir.filePath(QStringLiteral("web.sqlite"));
  const QString program = QStringLiteral(ZV_WEB_STANDIN);
  const QStringList names{"ann", "bob", "cy", "dee", "eve"};
  for (const QString& n : names) {
    // The accounts are written to the data file before the service starts on it. The password line
    // is built the same way as in login().
    const QString out = zvtest::web_admin(program, data, {QStringLiteral("add-user"), n}, ("pw-" + n + "\n").toUtf8());
    ASSERT_TRUE(out.contains(QStringLiteral("added"))) << out.toStdString();
  }
  RelayStandIn relay;
  // The relay has to listen first, since its port goes into the service's command line.
  ASSERT_TRUE(relay.listen(QString::fromLatin1(RELAY_TOKEN)));
  zvtest::WebServiceProcess service(program, data,
                                    {QStringLiteral("--relay=127.0.0.1:%1").arg(relay.port()),
                                     QStringLiteral("--relay-token=%1").arg(QString::fromLatin1(RELAY_TOKEN))});
  ASSERT_TRUE(service.wait_for(QStringLiteral("\n")));
  // Output from the service does not yet prove that it has a port, so the port is checked before
  // the address is built from it.
  ASSERT_GT(service.port(), 0) << service.output().toStdString();
  const QString site = QStringLiteral("http://127.0.0.1:%1").arg(service.port());

  QVariantList blocks;
  for (int i = 0; i < BLOCKS; ++i) blocks << QVariantMap{{"Id", QStringLiteral("b%1").arg(i)}, {"Type", "Cube"}, {"X", i * 2.0}, {"Y", 1.0}, {"Z", 0.0}};
  const QString world = dir.filePath(QStringLiteral("world.json"));
  {
    // The inner scope closes the file, which writes out its buffer before Ann's game reads it.
    QFile f(world);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(engine::Json::write(QVariantMap{{"blocks", blocks}}));
  }

  std::vector<std::unique_ptr<Participant>> players;
  for (const QString& n : names) {
    players.push_back(std::make_unique<Participant>(n, site));
    players.back()->sign_in(site);
    ASSERT_TRUE(players.back()->session->is_signed_in()) << n.toStdString();
    // Every player's own port, as on five machines.
    players.back()->session->port = free_udp_port();
  }

  // Ann hosts her world and lists it.
  Participant& ann = *players[0];
  // The mode and the world path are set before the scene opens, because the scene works from the
  // session it is handed.
  ann.session->client_mode = true;
  ann.session->mode = QStringLiteral("host");
  ann.session->world_path = world;
  ann.open_game();
  ASSERT_TRUE(live_until([&] { return !ann.session->session_code.isEmpty() && ann.session->relay_active; }, 8000));
  // Kept as a copy, since Ann's session is gone after the first round and the later hosts are
  // compared with this code.
  const QString code = ann.session->session_code;

  // The others join by the code, one after the other.
  for (size_t i = 1; i < players.size(); ++i) {
    Participant& p = *players[i];
    // The port starts at 0 and doubles as the sign that the join was resolved. The connection
    // fires once, so it cannot write to these locals after a resolved round of the loop has ended.
    QString host;
    int port = 0;
    QObject::connect(p.session.get(), &ClientSession::join_resolved, p.session.get(),
                     [&](const QString& h, int pt, const QString&, const QString&) { host = h, port = pt; },
                     Qt::SingleShotConnection);
    p.session->resolve_join(code);
    ASSERT_TRUE(live_until([&] { return port > 0; }, 5000)) << p.name.toStdString();
    p.session->client_mode = true;
    p.session->mode = QStringLiteral("join");
    p.session->host_ip = host;
    // For a guest this replaces the free port chosen earlier with the port that the code resolved
    // to.
    p.session->port = port;
    p.open_game();
    ASSERT_TRUE(live_until([&] { return p.has_world(); }, 10000)) << p.name.toStdString();
  }
  // Every guest knows every other before the first host goes.
  ASSERT_TRUE(live_until([&] {
    // Both loops start at 1 because Ann is about to leave. The four guests make 12 ordered pairs,
    // and each has to be in place, since knowledge in one direction does not prove the other.
    for (size_t i = 1; i < players.size(); ++i) {
      for (size_t j = 1; j < players.size(); ++j) {
        if (i != j && !players[i]->root->find_remote_player(players[j]->root->my_net_id)) return false;
      }
    }
    return true;
  }, 8000));

  // Each host leaves in turn; the lowest peer id left takes over, the rest
  // come back to it through the relay.
  for (int round = 1; round <= 4; ++round) {
    // Five players become four, three, two and one. In the last round there is nobody to
    // reconnect, so the check comes down to the remaining player becoming host.
    SCOPED_TRACE(round);
    auto host = std::find_if(players.begin(), players.end(), [](const auto& p) { return p->transport->is_host(); });
    ASSERT_NE(host, players.end());
    (*host)->leave();
    // Erasing destroys the participant, and the others keep their order. The iterator is not valid
    // after this.
    players.erase(host);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(live_until([&] {
      int hosts = 0;
      for (const auto& p : players) {
        if (p->transport->is_host()) ++hosts;
        else if (!p->has_world()) return false;
      }
      // Exactly one host is required, so two players taking over at once would not pass. The
      // guests have to hold the full world at the same moment.
      return hosts == 1;
    }, 15000)) << "the players left have the world within 15 s";
    // Looked up after the wait, when one host is known to exist. The pointer holds until the next
    // erase.
    Participant* now_host = nullptr;
    for (const auto& p : players) {
      if (p->transport->is_host()) now_host = p.get();
    }
    ASSERT_TRUE(live_until([&] { return now_host->session->session_code == code; }, 5000))
        << "the session keeps its code with the new host";
    ASSERT_TRUE(live_until([&] { return now_host->session->relay_active; }, 5000));
    EXPECT_EQ(now_host->root->is_online, true);
    // The waits alone would allow 25 s in total; this holds the whole handover, including the code
    // and the relay, to 15 s from when the old host was removed.
    EXPECT_LT(clock.elapsed(), 15000);
  }
  ASSERT_EQ(players.size(), 1u);
  EXPECT_TRUE(players[0]->transport->is_host());
  // The last player is torn down here and not at the end of the scope, so two more frames run
  // without players while the relay and the service are still up.
  players.clear();
  zvtest::pump_frames(2);
}
