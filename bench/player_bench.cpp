// One physics frame of the local player walking on a floor (seat search,
// platform and step rays, camera ray, the slide) in a 100-block and a
// 50,000-block world, with a seat among every hundred blocks. Prints ms per
// frame for both and the ratio of the large world's figure to a 1 ms target.

#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/node3d.h"
#include "game/player.h"
#include "world/world_builder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

constexpr int FRAMES = 600;
constexpr double DT = 1.0 / 60.0;
constexpr double TARGET_MS = 1.0;

QVariantMap record(const QString& type, const engine::vec3& p, const engine::vec3& size, int i) {
  return QVariantMap{{"Id", QStringLiteral("b%1").arg(i)}, {"Type", type},   {"X", p.x},
                     {"Y", p.y},      {"Z", p.z},      {"SizeX", size.x}, {"SizeY", size.y},
                     {"SizeZ", size.z}, {"Anchored", true}};
}

// A floor the player walks on, then blocks in rows beside its path: cubes,
// with a seat in every hundred.
double ms_per_frame(engine::SceneTree& tree, int blocks) {
  auto* world = new engine::Node3D(QStringLiteral("World"));
  engine::PhysicsWorld* physics = engine::PhysicsWorld::attach(world);
  tree.root()->add_child(world);
  WorldBuilder::build_block(world, record("Cube", {0.0f, -0.5f, 0.0f}, {400.0f, 1.0f, 400.0f}, 0));
  for (int i = 1; i < blocks; ++i) {
    const float x = 4.0f + float(i % 50) * 1.5f;
    const float z = -150.0f + float((i / 50) % 200) * 1.5f;
    const float y = 0.5f + float(i / 10000) * 1.5f;
    WorldBuilder::build_block(world, record(i % 100 == 0 ? "SeatBlock" : "Cube", {x, y, z}, {1.0f, 1.0f, 1.0f}, i));
  }
  PlayerKeys keys;
  PlayerServices services;
  services.keys = [&keys] { return keys; };
  auto* player = new Player(std::move(services));
  player->set_position(engine::vec3(0.0f, 0.7f, 0.0f));
  world->add_child(player);
  physics->flush();
  tree.step_frames(20);

  keys.forward = true;
  qint64 ns = 0;
  int on_floor = 0;
  QElapsedTimer t;
  for (int f = 0; f < FRAMES; ++f) {
    // Back and forth along the floor, so that the player keeps walking on it.
    if (f % 120 == 0) player->set_global_position(engine::vec3(0.0f, player->global_position().y, 60.0f));
    t.start();
    player->physics_process(DT);
    ns += t.nsecsElapsed();
    physics->step(DT);
    on_floor += player->is_on_floor() ? 1 : 0;
  }
  // A player that fell or never stood would measure a different frame.
  if (on_floor < FRAMES * 9 / 10) std::printf("[PERF] player_bench blocks=%d: the player stood in only %d of %d frames\n", blocks, on_floor, FRAMES);
  world->queue_free();
  tree.flush_frees();
  return double(ns) / 1e6 / FRAMES;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  engine::Console::set_echo(false);
  engine::SceneTree tree;
  tree.set_headless(true);
  const double small = ms_per_frame(tree, 100);
  const double large = ms_per_frame(tree, 50000);
  std::printf("[PERF] player_bench blocks=100 ms_per_frame=%.4f\n", small);
  std::printf("[PERF] player_bench blocks=50000 ms_per_frame=%.4f\n", large);
  std::printf("[PERF] player_bench ratio=%.3f (50000 blocks against %.1f ms; target <= 1.0)\n", large / TARGET_MS, TARGET_MS);
  return 0;
}
