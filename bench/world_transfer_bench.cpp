// A 50,000-block world sent by a hosting game scene to a guest on loopback,
// in chunks as the current protocol asks: prints the host's frame that
// sends the world, the longest frame while it crosses, and the time from the
// guest's hello to its world built (chunks put together, parsed, blocks
// made), against a 5 s target.
//
//   bench_world_transfer_bench [blocks]     (default 50,000)

#include "support/private_home.h"
#include "client/client_session.h"
#include "engine/core/console.h"
#include "engine/core/json.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/node3d.h"
#include "game/game_root.h"
#include "game/game_scene.h"
#include "game/net_world_snapshot.h"
#include "shell/bootstrap.h"
#include "shell/network_manager.h"
#include "world/world_builder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Replaced once in main() by the optional argument, before the world is made. TARGET_MS stays
// fixed, so a smaller count is judged against the same limit.
int N = 50000;
constexpr double TARGET_MS = 5000.0;

// Lays the blocks on a grid 250 wide in X and 4 layers high in Y, and moves one step in Z after
// every 1,000 blocks, so no two share a place: block 999 lies at (249, 3, 0) and block 1000 at (0,
// 0, 1). Block 0 is the SpawnBlock. Shape and colour use the same i % 5, which gives five fixed
// pairs.
QVariantList make_blocks(int n) {
  static const char* shapes[] = {"Cube", "Wedge", "Sphere", "Cylinder", "Cube"};
  static const char* colors[] = {"#FF8C00", "#3A7BD5", "#5FA84A", "#C9C3B6", "#B0523A"};
  QVariantList records;
  records.reserve(n);
  for (int i = 0; i < n; ++i) {
    records.append(QVariantMap{{"Id", QStringLiteral("b%1").arg(i)},
                               {"Name", QStringLiteral("Block %1").arg(i)},
                               {"Type", i == 0 ? "SpawnBlock" : shapes[i % 5]},
                               {"Color", colors[i % 5]},
                               {"X", double(i % 250)},
                               {"Y", double((i / 250) % 4)},
                               {"Z", double(i / 1000)},
                               {"Anchored", true}});
  }
  return records;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before the QApplication, which picks its platform plugin while it is constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  PrivateHome home;
  QApplication app(argc, argv);
  // Text that is not a number gives 0 from atoi, and max lifts that to one block.
  if (argc > 1) N = std::max(1, atoi(argv[1]));
  engine::Console::set_echo(false);

  engine::SceneTree tree;
  tree.set_headless(true);
  const QString path = QDir(home.path()).filePath("world.json");
  {
    // The inner scope closes the file, which flushes its buffer, before the game scene is given
    // the path.
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(engine::Json::write(QVariantMap{{"blocks", make_blocks(N)}}));
  }
  // Both ends hang in one tree, so each tree.step() drives host and guest together, and a measured
  // frame can hold work of both.
  auto* host_net = new NetworkManager(QStringLiteral("HostNet"));
  auto* guest_net = new NetworkManager(QStringLiteral("GuestNet"));
  tree.root()->add_child(host_net);
  tree.root()->add_child(guest_net);
  GameServices services;
  services.transport = host_net;
  services.arguments = QStringList{path};
  // The lambda copies services, so its fields have to be filled in before this line; later changes
  // would not reach the scene.
  tree.register_scene(QString::fromLatin1(Bootstrap::GAME_SCENE), [services] { return GameScene::create(services); });
  tree.change_scene(QString::fromLatin1(Bootstrap::GAME_SCENE));
  tree.step(1.0 / 60.0);
  auto* root = qobject_cast<GameRoot*>(tree.current_scene());
  // No fixed port is named; the guest takes the actual one from host_net->peer()->port() when it
  // joins.
  root->host_game(0);
  if (!root->is_online) {
    std::printf("could not host\n");
    return 1;
  }

  // The guest: reassembles, parses and builds as a joining game scene does.
  auto* guest_world = new engine::Node3D(QStringLiteral("GuestWorld"));
  tree.root()->add_child(guest_world);
  ChunkAssembly chunks;
  // -1 means no world built yet. Any other value, even a count below N, ends the measuring loop,
  // and only N itself counts as success.
  int built = -1;
  QElapsedTimer t;
  double first_chunk_ms = -1.0, last_chunk_ms = 0.0, parsed_ms = 0.0;
  QObject::connect(guest_net, &NetworkManager::message_received, [&](int, const QString& type, const QVariantMap& d) {
    if (type != NetProtocol::MSG_WORLD_CHUNK) return;
    if (first_chunk_ms < 0) first_chunk_ms = double(t.nsecsElapsed()) / 1e6;
    QString text;
    // Chunks gather in the captured assembly across calls. Until one of them completes the text,
    // the handler leaves here and built stays -1.
    if (chunks.add(d.value("id").toString(), d.value("index").toInt(), d.value("total").toInt(), d.value("data").toString(),
                   &text) != ChunkAssembly::Result::Complete) {
      return;
    }
    // All stamps read the same clock, so they are cumulative: 800 ms here and 950 ms for parsed_ms
    // mean 150 ms spent on parsing and on making the snapshot.
    last_chunk_ms = double(t.nsecsElapsed()) / 1e6;
    const NetWorldSnapshot world = NetWorldSnapshot::from_map(engine::Json::parse(text).value.toMap());
    parsed_ms = double(t.nsecsElapsed()) / 1e6;
    built = int(WorldBuilder::build_world_from_data(guest_world, world.blocks).size());
  });
  guest_net->join(QStringLiteral("127.0.0.1"), host_net->peer()->port());
  // Joining goes on only while the tree is stepped, so the wait has to step it too; it gives up
  // after 5 s.
  QElapsedTimer wait;
  wait.start();
  while (guest_net->my_id() <= 1 && wait.elapsed() < 5000) tree.step(1.0 / 60.0);

  // Started after the join, so that connecting is left out of every figure.
  t.start();
  guest_net->send_to(1, NetProtocol::MSG_HELLO, {{"nick", "Bench"}, {"protocol", 2}});
  // The world leaves in the greeting's frame, or in the one that ends the
  // host's build when the guest came before it.
  const auto sent = [&] { return !root->net().greeted.isEmpty() && root->net().held_worlds.isEmpty(); };
  double send_frame_ms = 0.0, longest_after_ms = 0.0;
  int frames_after = 0;
  // The 60 s limit ends a run whose world never arrives; built is then still -1 and the exit
  // status is 1.
  while (built < 0 && t.elapsed() < 60000) {
    QElapsedTimer frame;
    frame.start();
    // Comparing sent() on both sides of the step finds the one frame in which it turns true.
    const bool sent_before = sent();
    tree.step(1.0 / 60.0);
    const double ms = double(frame.nsecsElapsed()) / 1e6;
    if (!sent_before && sent()) send_frame_ms = ms;
    // The frame the guest builds in is the guest's work, not the host's.
    if (sent_before && built < 0) {
      // The sending frame itself is not counted, as sent_before was still false in it. With the
      // world sent in frame 3 and built in frame 9, frames 4 to 8 count, so frames_after is 5.
      longest_after_ms = std::max(longest_after_ms, ms);
      ++frames_after;
    }
  }
  const double total_ms = double(t.nsecsElapsed()) / 1e6;
  // Making this text is costly for a large world, so it waits until total_ms has been taken.
  const int size = int(root->world_snapshot().to_json_text().size());
  std::printf("world transfer, %d blocks (%d characters) to a guest on loopback\n", N, size);
  std::printf("  host frame sending the world       %8.1f ms\n", send_frame_ms);
  std::printf("  longest frame while it crosses     %8.1f ms (%d frames)\n", longest_after_ms, frames_after);
  std::printf("  first chunk at the guest           %8.1f ms\n", first_chunk_ms);
  std::printf("  last chunk at the guest            %8.1f ms\n", last_chunk_ms);
  std::printf("  world text parsed                  %8.1f ms\n", parsed_ms);
  std::printf("  hello to the guest's world built  %8.1f ms (%d blocks)\n", total_ms, built);
  std::printf("  world / %.0f ms target: %.2f (%s)\n", TARGET_MS, total_ms / TARGET_MS,
              built == N && total_ms < TARGET_MS ? "met" : "missed");
  // The status depends on the block count alone: a full world after 6,000 ms prints 1.20 and
  // "missed" but still returns 0.
  return built == N ? 0 : 1;
}
