// The base of every drag frame in a large Studio world: one neighbour record
// (with its world half box) for each of 50,000 blocks, then one face-snap
// pass and one lift-out pass over them. Compared with its target and with
// the bare walk over the block list.

#include "studio/viewport/snap_modes.h"
#include "support/studio_grid_world.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <vector>

namespace {

constexpr int BLOCKS = 50000;
constexpr int SIDE = 224;
constexpr double TARGET_MS = 4.0;

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  StudioGridWorld grid;
  if (!grid.open(BLOCKS, 0, SIDE)) return 1;
  const Connector::BlockList& blocks = grid.hub->get_blocks();
  engine::MeshNode* lead = blocks.first();

  constexpr int RUNS = 41;
  std::vector<double> frame_ms, walk_ms;
  double sink = 0.0;
  SnapNeighbors others;
  for (int i = 0; i < RUNS; ++i) {
    QElapsedTimer t;
    t.start();
    int live = 0;
    for (const auto& b : blocks) live += (b && b != lead) ? 1 : 0;
    walk_ms.push_back(double(t.nsecsElapsed()) / 1e6);
    sink += live;

    t.restart();
    others.clear();
    others.reserve(size_t(blocks.size()));
    for (const auto& b : blocks) {
      if (b && b != lead) others.push_back(SnapNeighbor::of(b));
    }
    const engine::vec3 half = SnapModes::world_half(lead);
    engine::vec3 target = lead->global_position() + engine::vec3(0.3f * float(i % 3), 0, 0);
    target.x = float(SnapModes::snap_edge(target, half, 0, others, SnapModes::tolerance));
    target.y = float(SnapModes::avoid_inside(target, half, others, QStringLiteral("Cube")));
    frame_ms.push_back(double(t.nsecsElapsed()) / 1e6);
    sink += target.x + target.y;
  }
  const double frame = median(frame_ms);
  const double walk = std::max(median(walk_ms), 1e-6);
  std::printf("blocks: %d, neighbours: %zu (checksum %.1f)\n", BLOCKS, others.size(), sink);
  std::printf("neighbour records + snap_edge + avoid_inside: median %.3f ms, bare list walk %.4f ms (%.0fx), "
              "target %.1f ms: ratio %.2fx\n",
              frame, walk, frame / walk, TARGET_MS, TARGET_MS / frame);
  return 0;
}
