#pragma once

#include "engine/math/math.h"
#include "engine/scene/mesh.h"

#include <QString>
#include <atomic>
#include <memory>
#include <vector>

// The boolean work of one sculpture bake, apart from everything else so that
// it can run on a worker thread: it reads only what it was given (shared,
// immutable shapes and plain placements) and writes only its own outputs. The
// main thread fills it, starts it, watches `done` and applies the outcome.
class SculptureBakeJob {
public:
  struct Piece {
    engine::MeshPtr shape;  // the operand's unit shape (never changed)
    engine::Transform3D transform;
    bool subtract = false;
    int tag = 0;  // the surface the piece's faces end up in
  };

  std::vector<Piece> pieces;  // in the operand order
  // The material of each tag's surface, handed on as they are.
  std::vector<engine::MaterialPtr> tag_materials;
  // Also cut the finished solid into the piece inside each uniting operand.
  bool parts = false;

  // Added to every output position (the solid and its shares stay unmoved inside).
  engine::vec3 shift{0.0f};

  // --- outputs, read once `done` is set
  // The solid, one surface per tag.
  std::vector<engine::Mesh::Surface> solid;
  // With `parts`: per uniting piece in order, its share of the solid.
  std::vector<std::vector<engine::Mesh::Surface>> shares;
  double bake_ms = 0.0;

  std::atomic<bool> cancelled{false};
  std::atomic<bool> done{false};
  // Steps of the work (a piece combined, a share cut) done so far and in all.
  std::atomic<int> steps_done{0};
  int steps_total() const;

  // The work itself, on whichever thread calls it; stops early once cancelled.
  void run();
  // Runs the job on the bake workers; `done` is set when it ends.
  static void start(const std::shared_ptr<SculptureBakeJob>& job);

  // A newer bake for the same owner (a block) cancels the one running for it.
  static void supersede(const void* owner, const std::shared_ptr<SculptureBakeJob>& job);
};
