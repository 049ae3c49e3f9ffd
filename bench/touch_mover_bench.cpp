// The game scene's per-frame touch test and powered movers at scale:
//  - update_touches_all with 16 players, 10 vehicles of 33 samples and 2,000
//    turned and scaled touch-tested blocks (target: under 1 ms per frame);
//  - 200 movers on rails in a 5,000-block world: ms per physics frame of all
//    movers, and ms per rail collection of one mover.
// Prints ms figures and the touch figure's ratio to its 1 ms target.

#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/node3d.h"
#include "world/click_dispatcher.h"
#include "world/physics_mover_host.h"
#include "world/physics_mover_node.h"
#include "world/world_builder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <cstdio>

using engine::vec3;

namespace {

constexpr double DT = 1.0 / 60.0;
constexpr double TOUCH_TARGET_MS = 1.0;

// Positions and sizes go in as separate number fields. An empty parent leaves the block outside
// any model, and each record is anchored, so both scenes start from fixed blocks.
QVariantMap record(const QString& id, const vec3& p, const vec3& size, const vec3& rot, const QString& parent = {}) {
  return QVariantMap{{"Id", id},         {"Type", "Cube"},   {"X", p.x},         {"Y", p.y},       {"Z", p.z},
                     {"SizeX", size.x},  {"SizeY", size.y},  {"SizeZ", size.z},  {"RotX", rot.x},  {"RotY", rot.y},
                     {"RotZ", rot.z},    {"ParentId", parent}, {"Anchored", true}};
}

// Only the update_touches_all calls are summed; building the argument lists stays outside the
// timer. The result is the mean over 300 frames, so a single slow frame does not show on its own.
double touch_ms(engine::SceneTree& tree) {
  auto* world = new engine::Node3D(QStringLiteral("World"));
  tree.root()->add_child(world);
  auto* d = new ClickDispatcher();
  world->add_child(d);
  QVariantMap blocks;
  for (int i = 0; i < 2000; ++i) {
    // Fifty blocks to a row, 4 apart, at three heights in turn: block 123 is column 23 of row 2,
    // so it lies at (92, 0, 8). The whole grid spans x 0 to 196 and z 0 to 156.
    const vec3 p(float(i % 50) * 4.0f, float(i % 3), float(i / 50) * 4.0f);
    const vec3 size(1.0f + float(i % 4), 1.0f + float(i % 2), 1.0f + float(i % 3));
    const QString id = QStringLiteral("t%1").arg(i);
    engine::MeshNode* b = WorldBuilder::build_block(world, record(id, p, size, vec3(0.1f * float(i % 5), 0.3f * float(i % 7), 0.0f)));
    blocks.insert(id, QVariantMap{{"node", QVariant::fromValue<QObject*>(b)}});
  }
  d->set_block_nodes(blocks);
  qint64 clock = 0;
  // The dispatcher reads this local by reference, as the two counters below write theirs, so it
  // must be freed before the function returns.
  d->clock = [&clock] { return clock; };
  int events = 0;
  QObject::connect(d, &ClickDispatcher::player_touched, [&events] { ++events; });
  QObject::connect(d, &ClickDispatcher::body_touched, [&events] { ++events; });
  constexpr int FRAMES = 300;
  qint64 ns = 0;
  QElapsedTimer t;
  for (int f = 0; f < FRAMES; ++f) {
    // Time moves 16 ms per frame however long the frame really took, so what depends on this clock
    // repeats from run to run.
    clock += 16;
    QVariantList players;
    for (int p = 0; p < 16; ++p) {
      // The remainders keep players over the grid while they drift: player 3 in frame 10 stands at
      // x = (39 + 10) % 200 = 49, z = (87 + 5) % 160 = 92.
      const vec3 pos(float((p * 13 + f) % 200), 1.0f, float((p * 29 + f / 2) % 160));
      players.append(QVariantMap{{"pos", QVariant::fromValue(pos)}, {"who", p == 0 ? QStringLiteral("client") : QStringLiteral("remote%1").arg(p)}});
    }
    QVariantList movers;
    for (int m = 0; m < 10; ++m) {
      QVariantList samples;
      const vec3 start(float((m * 37 + f) % 180), 0.5f, float(m * 15));
      for (int s = 0; s < 33; ++s) samples.append(QVariant::fromValue(start + vec3(0.8f * float(s), 0.0f, 0.0f)));
      movers.append(QVariantMap{{"id", QStringLiteral("pm%1").arg(m)}, {"samples", samples}, {"skip", QVariantMap()}});
    }
    t.start();
    d->update_touches_all(players, movers);
    ns += t.nsecsElapsed();
  }
  // Without events the time would describe a scene where nothing is hit. The line only warns; the
  // figure is still returned.
  if (events == 0) std::printf("[PERF] touch_mover_bench: no touch events at all (the scene misses its blocks)\n");
  // The free is flushed here so that the 2,000 blocks are gone before the movers' scene is built
  // in the same tree.
  world->queue_free();
  tree.flush_frees();
  return double(ns) / 1e6 / FRAMES;
}

// Lookups give a null block or an empty map for an unknown id. Only the cars are entered in blocks
// and only the rail models in entities.
class BenchHost : public engine::Node3D, public PhysicsMoverHost {
public:
  BenchHost() : engine::Node3D(QStringLiteral("World")) {}
  engine::MeshNode* get_block_by_id(const QString& id) const override { return blocks.value(id); }
  bool offers_get_entity() const override { return true; }
  QVariantMap get_entity(const QString& id) const override { return entities.value(id); }
  QHash<QString, engine::MeshNode*> blocks;
  QHash<QString, QVariantMap> entities;
};

void movers_ms(engine::SceneTree& tree, double* frame_ms, double* collect_ms) {
  auto* host = new BenchHost();
  engine::PhysicsWorld* physics = engine::PhysicsWorld::attach(host);  // stepped by the tree
  tree.root()->add_child(host);
  // One high and centred at -0.5, so its top is at y = 0. It is the first of the 5,000 blocks,
  // which is why n starts at 1.
  WorldBuilder::build_block(host, record("floor", vec3(0, -0.5f, 0), vec3(600, 1, 600), vec3(0)));
  // Ten rail models of 20 sleepers each, running along z, 30 apart.
  int n = 1;
  for (int r = 0; r < 10; ++r) {
    const QString rail = QStringLiteral("rails%1").arg(r);
    host->entities.insert(rail, {{"Id", rail}, {"Name", "Rails"}});
    // n runs on through rails, cars and scenery: 201 after this loop, 401 after the cars, so the
    // scenery adds 4,599 blocks.
    for (int s = 0; s < 20; ++s, ++n)
      WorldBuilder::build_block(host, record(QStringLiteral("r%1").arg(n), vec3(-150.0f + 30.0f * float(r), 0.1f, -100.0f + 10.0f * float(s)),
                                             vec3(1.0f, 0.2f, s == 0 ? 200.0f : 1.0f), vec3(0), rail));
  }
  std::vector<PhysicsMoveNode*> movers;
  for (int m = 0; m < 200; ++m, ++n) {
    const QString id = QStringLiteral("car%1").arg(m);
    // m % 10 picks the rail and m / 10 the place along it: car 57 stands at x = 60, z = -45. It is
    // entered in blocks before its mover's setup, so its ParentId can already be found.
    host->blocks.insert(id, WorldBuilder::build_block(host, record(id, vec3(-150.0f + 30.0f * float(m % 10), 1.0f, -90.0f + 9.0f * float(m / 10)), vec3(1.5f, 1, 3), vec3(0))));
    auto* mv = new PhysicsMoveNode();
    host->add_child(mv);
    mv->setup(host, {{"Id", "pm" + id}, {"ParentId", id}, {"LookVector", "0,0,-1"}, {"FollowRails", true}, {"Speed", 6}});
    movers.push_back(mv);
  }
  // Scenery up to 5,000 blocks.
  for (; n < 5000; ++n) WorldBuilder::build_block(host, record(QStringLiteral("s%1").arg(n), vec3(250.0f, 0.5f + float(n % 20), float(n % 250) - 125.0f), vec3(1), vec3(0)));
  // Done before the timer starts, like the first frame, so set-up cost stays out of the per-frame
  // mean.
  physics->flush();
  // The first frame makes every car physical and collects the rails.
  tree.step_frames(1);

  // Whole physics frames: every mover, then the world's step (rails are
  // collected again once a second, in the same frame for all of them).
  constexpr int FRAMES = 180;
  QElapsedTimer t;
  t.start();
  tree.step_frames(FRAMES);
  *frame_ms = double(t.nsecsElapsed()) / 1e6 / FRAMES;
  constexpr int COLLECTS = 20;
  t.start();
  for (int i = 0; i < COLLECTS; ++i) movers.front()->collect_rails();
  *collect_ms = double(t.nsecsElapsed()) / 1e6 / COLLECTS;
  // Must come before the host is freed: the movers are its children, and the vector holds bare
  // pointers to them.
  if (movers.front()->rails().size() != 10) std::printf("[PERF] touch_mover_bench: %zu rails found, 10 laid\n", movers.front()->rails().size());
  host->queue_free();
  tree.flush_frees();
}

}  // namespace

int main(int argc, char** argv) {
  // Qt reads the platform when the application object is made, so this has to be set first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  engine::Console::set_echo(false);
  engine::SceneTree tree;
  tree.set_headless(true);
  const double touch = touch_ms(tree);
  double frame = 0.0, collect = 0.0;
  movers_ms(tree, &frame, &collect);
  std::printf("[PERF] touch_mover_bench update_touches_all players=16 vehicles=10x33 blocks=2000 ms_per_frame=%.4f\n", touch);
  std::printf("[PERF] touch_mover_bench ratio=%.3f (touch frame against %.1f ms; target <= 1.0)\n", touch / TOUCH_TARGET_MS, TOUCH_TARGET_MS);
  std::printf("[PERF] touch_mover_bench movers=200 on rails, blocks=5000 ms_per_physics_frame=%.4f (movers and the world's step)\n", frame);
  std::printf("[PERF] touch_mover_bench rail collection blocks=5000 ms=%.4f\n", collect);
  return 0;
}
