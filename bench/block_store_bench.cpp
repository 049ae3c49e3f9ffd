// Block store at world scale: 10,000 blocks added, each changed once, looked up
// by id, then a whole-world snapshot taken and restored (one block moved).
// Prints milliseconds per operation.

#include "support/world_model_world.h"
#include "editor_model/game_main.h"
#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/mesh_node.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {
// Puts one world through five timed phases whose order matters. The added blocks are read back as
// a node list, that list is edited, the ids in its metadata drive the lookups, and the snapshot
// comes from the edited world and is fed back to it. One timer is restarted before each phase, so
// the work between phases stays out of the figures.
constexpr int N = 10000;

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QCoreApplication app(argc, argv);
  engine::Console::set_echo(false);
  BareWorldModel w;
  engine::SceneTree& tree = w.tree;
  GameMain* gm = w.gm;

  static const char* shapes[] = {"Cube", "Wedge", "Sphere", "Cylinder"};
  static const char* materials[] = {"Plastic", "Wood", "Granite", "Concrete"};

  QElapsedTimer t;
  t.start();
  // Rows of 100 blocks along x, one row per z, so no two share a place: i = 250 is a Sphere at
  // (50, 0, 2).
  for (int i = 0; i < N; ++i) gm->add_block(QString::fromLatin1(shapes[i % 4]), engine::vec3(float(i % 100), 0.0f, float(i / 100)));
  const double add = ms(t);

  const QList<engine::MeshNode*> nodes = gm->get_blocks();
  t.restart();
  for (int i = 0; i < N; ++i) {
    engine::MeshNode* b = nodes[i];
    gm->update_block_property(b, QStringLiteral("material"), QString::fromLatin1(materials[i % 4]));
  }
  const double change = ms(t);

  QStringList ids;
  // The ids are gathered before the timer restarts, so reading metadata does not count as lookup
  // time.
  for (engine::MeshNode* b : nodes) ids << b->get_meta(QStringLiteral("id")).toString();
  t.restart();
  int found = 0;
  for (const QString& id : ids) found += gm->get_block_by_id(id) ? 1 : 0;
  const double lookup = ms(t);

  t.restart();
  QVariantMap snap = gm->get_world_snapshot();
  const double snapshot = ms(t);

  // toList() and toMap() give copies, so the changed record has to be written back into the list
  // and the list into the snapshot.
  QVariantList blocks = snap[QStringLiteral("blocks")].toList();
  QVariantMap first = blocks[0].toMap();
  first[QStringLiteral("Y")] = 5.0;
  blocks[0] = first;
  snap[QStringLiteral("blocks")] = blocks;
  t.restart();
  gm->restore_world_snapshot(snap);
  const double restore = ms(t);
  tree.step(1.0 / 60.0);

  std::printf("blocks: %d (found by id: %d)\n", N, found);
  std::printf("add_block:               %8.4f ms/op  (%8.1f ms total)\n", add / N, add);
  std::printf("update_block_property:   %8.4f ms/op  (%8.1f ms total)\n", change / N, change);
  std::printf("get_block_by_id:         %8.5f ms/op  (%8.2f ms total)\n", lookup / N, lookup);
  std::printf("get_world_snapshot:      %8.1f ms\n", snapshot);
  std::printf("restore_world_snapshot:  %8.1f ms  (%.4f ms per block)\n", restore, restore / N);
  return 0;
}
