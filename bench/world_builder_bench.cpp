// World building at scale: a 50,000-block world file is read and built into
// block nodes whose collision then answers a ray cast down onto one block, and
// the world is read back from the nodes. Prints milliseconds for each step, the
// resident memory the world adds, and the ratios to the targets: file to a
// world that answers rays under 300 ms, at most 75 MB added. `--million`
// builds 1,000,000 blocks instead (targets under 5 s and 1.5 GB); a number
// builds that many.

#include <malloc.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/console.h"
#include "engine/core/json.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/node3d.h"
#include "support/resident_memory.h"
#include "world/block_keys.h"
#include "world/world_builder.h"
#include "world/world_file.h"

namespace {
int N = 50000;
constexpr double READY_TARGET_MS = 300.0;
constexpr double MILLION_TARGET_MS = 5000.0;
constexpr double MEMORY_TARGET_MB = 75.0;
constexpr double MILLION_MEMORY_TARGET_MB = 1536.0;
double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Resident memory with the allocator's free pages handed back, so that growth
// counts what the world holds.
double resident_mb() {
  malloc_trim(0);
  return double(resident_bytes()) / 1048576.0;
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QCoreApplication app(argc, argv);
  const bool million = argc > 1 && std::strcmp(argv[1], "--million") == 0;
  if (million)
    N = 1000000;
  else if (argc > 1)
    N = std::max(1, atoi(argv[1]));
  engine::Console::set_echo(false);
  engine::SceneTree tree;
  tree.set_headless(true);

  static const char* shapes[] = {"Cube", "Wedge", "Sphere", "Cylinder", "Cube"};
  static const char* materials[] = {"Plastic", "Wood", "Granite", "Concrete", "Bricks", "Smooth"};
  static const char* colors[] = {"#FF8C00", "#3A7BD5", "#5FA84A", "#C9C3B6", "#B0523A", "#FFFFFF", "#202020"};
  QTemporaryDir dir;
  const QString path = QDir(dir.path()).filePath("world.json");
  {
    QVariantList records;
    records.reserve(N);
    for (int i = 0; i < N; ++i) {
      records.append(QVariantMap{{"Id", QStringLiteral("b%1").arg(i)},
                                 {"Name", QStringLiteral("Block %1").arg(i)},
                                 {"Type", shapes[i % 5]},
                                 {"Material", materials[i % 6]},
                                 {"Color", colors[i % 7]},
                                 {"Transparency", i % 50 == 0 ? 0.5 : 0.0},
                                 {"X", double(i % 250)},
                                 {"Y", double((i / 250) % 4)},
                                 {"Z", double(i / 1000)},
                                 {"SizeX", 1.0 + (i % 3) * 0.5},
                                 {"SizeY", 1.0},
                                 {"SizeZ", 1.0},
                                 {"RotY", (i % 4) * 0.25},
                                 {"Anchored", true},
                                 {"CanCollide", true}});
    }
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(engine::Json::write(QVariantMap{{"blocks", records}}));
  }

  auto* world = new engine::Node3D(QStringLiteral("World"));
  engine::PhysicsWorld::attach(world);
  tree.root()->add_child(world);

  const double rss_before = resident_mb();
  QElapsedTimer t;
  t.start();
  WorldFile read = WorldFile::read(path);
  const double read_ms = ms(t);
  t.restart();
  // Handed over, as a loader does: each record goes once its block stands.
  const QList<engine::MeshNode*> made = WorldBuilder::build_world(world, std::move(read.blocks));
  const double build_ms = ms(t);
  t.restart();
  engine::PhysicsWorld* physics = engine::PhysicsWorld::owned_by(world);
  physics->flush();
  const double physics_ms = ms(t);
  // Down onto the top of the highest block at x = 0, z = 0 (all of them cubes of height 1).
  t.restart();
  const int top = std::min(N - 1, 750) / 250 * 250;
  engine::RayQuery ray;
  ray.from = engine::vec3(0.0f, 100.0f, 0.0f);
  ray.to = engine::vec3(0.0f, -100.0f, 0.0f);
  const std::optional<engine::RayHit> hit = physics->intersect_ray(ray);
  const double ray_ms = ms(t);
  const double ready_ms = read_ms + build_ms + physics_ms + ray_ms;
  const QString expected_id = QStringLiteral("b%1").arg(top);
  const float expected_y = float((top / 250) % 4) + 0.5f;
  const engine::Node* hit_block = hit ? hit->node : nullptr;
  const bool ray_ok = hit_block && hit_block->get_meta(BlockKeys::ID).toString() == expected_id &&
                      std::abs(hit->position.y - expected_y) < 0.01f;
  const double rss_after = resident_mb();
  // Reading back changes nothing: the best of three runs.
  QVariantList back;
  double collect_ms = 0.0;
  for (int run = 0; run < 3; ++run) {
    t.restart();
    back = WorldBuilder::collect_blocks_from_nodes(world);
    const double took = ms(t);
    collect_ms = run == 0 ? took : std::min(collect_ms, took);
  }

  std::printf("world builder, %d blocks (%d built, %d read back)\n", N, int(made.size()), int(back.size()));
  std::printf("  read file             %8.1f ms\n", read_ms);
  std::printf("  build_world_from_data %8.1f ms  (%.0f blocks/s)\n", build_ms, N / (build_ms / 1000.0));
  std::printf("  colliders into physics%8.1f ms\n", physics_ms);
  std::printf("  first ray             %8.1f ms  (%s: %s at y %.3f, expected %s at y %.3f)\n", ray_ms,
              ray_ok ? "ok" : "WRONG",
              hit_block ? qPrintable(hit_block->get_meta(BlockKeys::ID).toString()) : "nothing",
              hit ? hit->position.y : 0.0f, qPrintable(expected_id), expected_y);
  std::printf("  file to world answering rays %8.1f ms\n", ready_ms);
  std::printf("  collect_blocks        %8.1f ms  (%.0f blocks/s)\n", collect_ms, N / (collect_ms / 1000.0));
  std::printf("  resident memory       %8.1f MB before, %.1f MB after: %.1f MB added (%.0f bytes a block)\n",
              rss_before, rss_after, rss_after - rss_before, (rss_after - rss_before) * 1048576.0 / N);
  if (million) {
    const double build_total = read_ms + build_ms + physics_ms;
    std::printf("  1,000,000 blocks built / %.0f ms target: %.2f (%s)\n", MILLION_TARGET_MS,
                build_total / MILLION_TARGET_MS, build_total < MILLION_TARGET_MS ? "met" : "missed");
    std::printf("  memory added / %.0f MB target: %.2f (%s)\n", MILLION_MEMORY_TARGET_MB,
                (rss_after - rss_before) / MILLION_MEMORY_TARGET_MB,
                rss_after - rss_before <= MILLION_MEMORY_TARGET_MB ? "met" : "missed");
  } else {
    std::printf("  ready / %.0f ms target: %.2f (%s)\n", READY_TARGET_MS, ready_ms / READY_TARGET_MS,
                ready_ms < READY_TARGET_MS ? "met" : "missed");
    std::printf("  memory added / %.0f MB target: %.2f (%s)\n", MEMORY_TARGET_MB,
                (rss_after - rss_before) / MEMORY_TARGET_MB,
                rss_after - rss_before <= MEMORY_TARGET_MB ? "met" : "missed");
  }
  return made.size() == N && back.size() == N && ray_ok ? 0 : 1;
}
