// World building at scale: a 50,000-block world file is read and built into
// block nodes, then read back from the nodes. Prints milliseconds for each step
// and blocks per second; the build is meant to stay under one second.

#include "engine/core/console.h"
#include "engine/core/json.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/node3d.h"
#include "world/world_builder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
int N = 50000;
double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QCoreApplication app(argc, argv);
  if (argc > 1) N = std::max(1, atoi(argv[1]));
  engine::Console::set_echo(false);
  engine::SceneTree tree;
  tree.set_headless(true);

  static const char* shapes[] = {"Cube", "Wedge", "Sphere", "Cylinder", "Cube"};
  static const char* materials[] = {"Plastic", "Wood", "Granite", "Concrete", "Bricks", "Smooth"};
  static const char* colors[] = {"#FF8C00", "#3A7BD5", "#5FA84A", "#C9C3B6", "#B0523A", "#FFFFFF", "#202020"};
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
  QTemporaryDir dir;
  const QString path = QDir(dir.path()).filePath("world.json");
  {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(engine::Json::write(QVariantMap{{"blocks", records}}));
  }

  auto* world = new engine::Node3D(QStringLiteral("World"));
  engine::PhysicsWorld::attach(world);
  tree.root()->add_child(world);

  QElapsedTimer t;
  t.start();
  const QVariantList read = WorldBuilder::read_blocks_from_json(path);
  const double read_ms = ms(t);
  t.restart();
  const QList<engine::MeshNode*> made = WorldBuilder::build_world_from_data(world, read);
  const double build_ms = ms(t);
  t.restart();
  engine::PhysicsWorld::owned_by(world)->flush();
  const double physics_ms = ms(t);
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
  std::printf("  collect_blocks        %8.1f ms  (%.0f blocks/s)\n", collect_ms, N / (collect_ms / 1000.0));
  std::printf("  build / 1000 ms target: %.2f (%s)\n", build_ms / 1000.0, build_ms < 1000.0 ? "met" : "missed");
  return made.size() == N && back.size() == N ? 0 : 1;
}
