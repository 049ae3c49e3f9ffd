// A hosting game scene with 500 moving bodies and 15 guests on loopback that
// send their players' states as guests do: the host's replication step per
// rendered frame against a 2 ms target, and the state bytes it sends.
//
//   bench_replication_bench [seconds]     (default 10)

#include "support/private_home.h"
#include "engine/core/console.h"
#include "engine/core/json.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/rigid_body.h"
#include "game/block_state_stream.h"
#include "game/game_root.h"
#include "game/game_scene.h"
#include "shell/bootstrap.h"
#include "shell/network_manager.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
// The boxes fill 20 rows of 25. Both counts also appear in the printed report, and GUESTS divides
// the byte total there.
constexpr int BODIES = 500;
constexpr int GUESTS = 15;
constexpr double FRAME = 1.0 / 60.0;
constexpr double TARGET_MS = 2.0;

QVariantList make_blocks() {
  QVariantList records{QVariantMap{{"Id", "floor"}, {"Type", "Cube"}, {"Y", -0.5}, {"SizeX", 200.0}, {"SizeZ", 200.0}, {"Anchored", true}}};
  for (int i = 0; i < BODIES; ++i) {
    // Box i stands in column i % 25 and row i / 25, three units apart, so box27 is at X 6, Z 3.
    // The circles driven later have a radius of 1, which keeps any two box centres at least one
    // unit apart.
    records.append(QVariantMap{{"Id", QStringLiteral("box%1").arg(i)},
                               {"Type", "Cube"},
                               {"X", double(i % 25) * 3.0},
                               {"Y", 2.0},
                               {"Z", double(i / 25) * 3.0},
                               {"Anchored", false}});
  }
  return records;
}
}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin while QApplication is constructed, so this has to be set first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  PrivateHome home;
  QApplication app(argc, argv);
  // atof gives 0 for text that is not a number, and the lower bound turns that into 1 second. At
  // least 60 frames are therefore timed, and step_ms is never empty when it is averaged and
  // indexed.
  const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 10.0;
  engine::Console::set_echo(false);

  engine::SceneTree tree;
  tree.set_headless(true);
  const QString path = QDir(home.path()).filePath("world.json");
  {
    // The enclosing block closes the file, which flushes it to disk before the scene is given its
    // path.
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(engine::Json::write(QVariantMap{{"blocks", make_blocks()}}));
  }
  auto* host_net = new NetworkManager(QStringLiteral("HostNet"));
  tree.root()->add_child(host_net);
  GameServices services;
  services.transport = host_net;
  services.arguments = QStringList{path};
  // The services are captured by value, so the factory keeps its own copy of the transport pointer
  // and the world path.
  tree.register_scene(QString::fromLatin1(Bootstrap::GAME_SCENE), [services] { return GameScene::create(services); });
  tree.change_scene(QString::fromLatin1(Bootstrap::GAME_SCENE));
  tree.step(FRAME);
  auto* root = qobject_cast<GameRoot*>(tree.current_scene());
  root->host_game(0);
  if (!root->is_online) {
    std::printf("could not host\n");
    return 1;
  }

  std::vector<NetworkManager*> guests;
  // One sum for all the guests: each handler below holds a reference to it.
  qint64 state_bytes = 0;
  for (int g = 0; g < GUESTS; ++g) {
    auto* nm = new NetworkManager(QStringLiteral("Guest%1").arg(g));
    tree.root()->add_child(nm);
    // Bytes are counted where a guest receives them. Each message is packed again to learn its
    // size, so the sum leaves out whatever the transport adds around it.
    QObject::connect(nm, &NetworkManager::message_received, [&state_bytes](int, const QString& type, const QVariantMap& d) {
      if (type == NetProtocol::MSG_PLAYER_STATE_BCAST || type == NetProtocol::MSG_BLOCK_STATE || type == NetProtocol::MSG_BLOCK_PROPS ||
          type == NetProtocol::MSG_ENTITY_STATE) {
        state_bytes += NetProtocol::pack_utf8(type, d).size();
      }
    });
    // The game was hosted with port 0, so the guests ask the host's peer which port to join.
    nm->join(QStringLiteral("127.0.0.1"), host_net->peer()->port());
    guests.push_back(nm);
  }
  QElapsedTimer wait;
  wait.start();
  // A guest counts as joined once its id is above 1. Id 1 is the one the guests address their
  // messages to.
  auto all_up = [&] { return std::all_of(guests.begin(), guests.end(), [](NetworkManager* nm) { return nm->my_id() > 1; }); };
  while (!all_up() && wait.elapsed() < 10000) tree.step(FRAME);
  // The clock is not restarted for the greetings: if joining took 4 s, 16 s of the 20 are left. A
  // join that times out still gets here, and the greeted count below then ends the run.
  for (size_t g = 0; g < guests.size(); ++g) guests[g]->send_to(1, NetProtocol::MSG_HELLO, {{"nick", QStringLiteral("G%1").arg(g)}, {"protocol", 2}});
  while (root->net().greeted.size() < GUESTS && wait.elapsed() < 20000) tree.step(FRAME);
  if (root->net().greeted.size() < GUESTS) {
    std::printf("guests were not greeted\n");
    return 1;
  }

  // The bodies go round in small circles, all of them changing every frame.
  std::vector<engine::RigidBody*> bodies;
  // The index also lists the floor and whatever else has a node. Entries for which body_of gives
  // nothing are passed over.
  for (const BlockIndexEntry& e : root->net_block_index()) {
    if (engine::RigidBody* b = BlockMotion::body_of(e.node)) {
      b->set_freeze_mode(engine::RigidBody::FreezeMode::Kinematic);
      b->set_freeze_enabled(true);
      bodies.push_back(b);
    }
  }
  // centres[i] belongs to bodies[i]. Every pose is worked out from this fixed point and not from
  // the last pose, so rounding does not build up over a long run.
  std::vector<engine::vec3> centres;
  for (engine::RigidBody* b : bodies) centres.push_back(b->global_position());

  // The root's own processing is switched off so that the loop can call replicate itself, once per
  // frame, and time that call alone.
  root->set_process(false);
  const int frames = int(seconds / FRAME);
  std::vector<double> step_ms;
  step_ms.reserve(size_t(frames));
  // Drops the bytes counted while the guests were joining.
  state_bytes = 0;
  double send_timer = 0.0;
  for (int f = 0; f < frames; ++f) {
    // The angle grows by 2 radians per second, so a body goes round once in about 3.14 s. Adding i
    // in the transform below gives each body its own place on its circle.
    const float a = float(f) * float(FRAME) * 2.0f;
    for (size_t i = 0; i < bodies.size(); ++i) {
      bodies[i]->set_global_transform(engine::Transform3D(engine::mat3(1.0f), centres[i] + engine::vec3(std::cos(a + float(i)), 0.0f, std::sin(a + float(i)))));
      bodies[i]->set_linear_velocity(engine::vec3(-std::sin(a), 0.0f, std::cos(a)) * 2.0f);
    }
    send_timer += FRAME;
    // Two frames add up to 0.033 s and three to 0.05 s, so the guests send on every third frame,
    // 20 times a second. The excess over 0.04 is dropped by the reset.
    if (send_timer >= 0.04) {
      send_timer = 0.0;
      for (size_t g = 0; g < guests.size(); ++g) {
        guests[g]->send_to(1, NetProtocol::MSG_PLAYER_STATE,
                           {{"x", double(g)}, {"y", 1.0}, {"z", std::sin(double(f) * FRAME)}, {"rot_y", 0.5}, {"speed", 0.7}}, true);
      }
    }
    // The clock starts after the bodies are moved and the guests have sent, and is read before the
    // tree steps, so neither is part of the sample.
    QElapsedTimer t;
    t.start();
    root->replicate(FRAME);
    step_ms.push_back(double(t.nsecsElapsed()) / 1e6);
    tree.step(FRAME);
  }
  std::sort(step_ms.begin(), step_ms.end());
  double sum = 0.0;
  for (double v : step_ms) sum += v;
  const double mean = sum / double(step_ms.size());
  // With 600 samples this is index 594 of the sorted list. The bound keeps the index inside the
  // list, whose last entry is the maximum.
  const double p99 = step_ms[std::min(step_ms.size() - 1, size_t(0.99 * double(step_ms.size())))];
  std::printf("replication on the host: %d moving bodies, %d guests, %.0f s of 60 Hz frames\n", BODIES, GUESTS, seconds);
  std::printf("  step per frame   mean %7.3f ms  p99 %7.3f ms  max %7.3f ms\n", mean, p99, step_ms.back());
  // The divisor is the simulated time, since the loop runs its frames without waiting for the real
  // clock.
  std::printf("  state bytes sent %10.0f per second (%.0f per guest)\n", double(state_bytes) / seconds, double(state_bytes) / seconds / GUESTS);
  // Here a ratio below 1 is good: a mean of 1 ms prints 0.50 and "met". A missed target does not
  // change the exit code.
  std::printf("  mean step / %.1f ms target: %.2f (%s)\n", TARGET_MS, mean / TARGET_MS, mean <= TARGET_MS ? "met" : "missed");
  return 0;
}
