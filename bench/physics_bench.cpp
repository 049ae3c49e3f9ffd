// 2,000 loose boxes falling onto a 100 × 100 floor for 600 steps: our physics
// layer (nodes, write-back, layers) against the same scene built on Bullet
// directly, in the same run. Prints ms per step for both and their ratio.
//
// Both scenes step in turn, the one going first changing every step, so that
// both see the same load and neither always finds the caches filled by the
// other. The fall is deterministic, so a step does the same work in every
// round: each step counts with its least disturbed time over the rounds, and a
// busy machine's spikes drop out of the ratio instead of deciding it.
//
//   bench_physics_bench [--rounds N]     (default 5)

#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/static_body.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int BOXES = 2000;
constexpr int STEPS = 600;
constexpr int DEFAULT_ROUNDS = 5;
constexpr double DT = 1.0 / 60.0;

// A 20 × 20 grid, five layers high, each layer shifted a little so that the boxes tumble.
engine::vec3 start_position(int i) {
  const int layer = i / 400, cell = i % 400;
  const float shift = 0.3f * float(layer % 2);
  return engine::vec3(-15.0f + float(cell % 20) * 1.5f + shift, 1.0f + float(layer) * 1.6f,
                      -15.0f + float(cell / 20) * 1.5f + shift);
}

// Our layer: nodes in a tree, each box a top-level rigid body with a box shape child.
struct OurScene {
  engine::SceneTree tree;
  engine::PhysicsWorld* world = nullptr;
  std::vector<engine::RigidBody*> boxes;

  OurScene() {
    auto* root = new engine::Node3D("World");
    tree.root()->add_child(root);
    world = engine::PhysicsWorld::attach(root);
    auto* floor = new engine::StaticBody("Floor");
    floor->add_child(new engine::CollisionShape(engine::Shape::box(engine::vec3(100, 1, 100))));
    floor->set_position(engine::vec3(0, -0.5f, 0));
    root->add_child(floor);
    for (int i = 0; i < BOXES; ++i) {
      auto* b = new engine::RigidBody(QStringLiteral("Box%1").arg(i));
      b->add_child(new engine::CollisionShape(engine::Shape::box(engine::vec3(1))));
      b->set_position(start_position(i));
      root->add_child(b);
      boxes.push_back(b);
    }
    world->flush();
  }
  void step() { world->step(DT); }
  float mean_height() const {
    double sum = 0;
    for (auto* b : boxes) sum += b->global_position().y;
    return float(sum / BOXES);
  }
};

// The same scene on Bullet alone: the same solver, margins, friction and damping.
struct RawScene {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btBoxShape floor_shape{btVector3(50, 0.5, 50)};
  btBoxShape box_shape{btVector3(0.5, 0.5, 0.5)};
  std::unique_ptr<btRigidBody> floor;
  std::vector<std::unique_ptr<btDefaultMotionState>> states;
  std::vector<std::unique_ptr<btRigidBody>> bodies;

  RawScene() {
    world.setGravity(btVector3(0, -9.8, 0));
    floor_shape.setMargin(0.002);
    floor = std::make_unique<btRigidBody>(0, nullptr, &floor_shape);
    floor->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5, 0)));
    floor->setFriction(1);
    world.addRigidBody(floor.get());
    box_shape.setMargin(0.002);
    btVector3 inertia;
    box_shape.calculateLocalInertia(1, inertia);
    for (int i = 0; i < BOXES; ++i) {
      const engine::vec3 p = start_position(i);
      states.push_back(std::make_unique<btDefaultMotionState>(
          btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z))));
      auto body = std::make_unique<btRigidBody>(1, states.back().get(), &box_shape, inertia);
      body->setDamping(0.1, 0.1);
      body->setFriction(1);
      world.addRigidBody(body.get());
      bodies.push_back(std::move(body));
    }
  }
  ~RawScene() {
    for (auto& b : bodies) world.removeRigidBody(b.get());
    world.removeRigidBody(floor.get());
  }
  void step() { world.stepSimulation(DT, 0); }
  float mean_height() const {
    double sum = 0;
    for (const auto& b : bodies) {
      btTransform tr;
      b->getMotionState()->getWorldTransform(tr);
      sum += tr.getOrigin().y();
    }
    return float(sum / BOXES);
  }
};

}  // namespace

// The time of every step of one round, in ns.
struct Round {
  std::vector<qint64> raw, ours;
  float raw_height = 0, ours_height = 0;
};

Round run_round() {
  Round r;
  r.raw.resize(STEPS);
  r.ours.resize(STEPS);
  RawScene raw;
  OurScene ours;
  QElapsedTimer t;
  for (int s = 0; s < STEPS; ++s) {
    const auto time_raw = [&] {
      t.start();
      raw.step();
      r.raw[size_t(s)] = t.nsecsElapsed();
    };
    const auto time_ours = [&] {
      t.start();
      ours.step();
      r.ours[size_t(s)] = t.nsecsElapsed();
    };
    if (s % 2 == 0) {
      time_raw();
      time_ours();
    } else {
      time_ours();
      time_raw();
    }
  }
  r.raw_height = raw.mean_height();
  r.ours_height = ours.mean_height();
  return r;
}

double ms_per_step(qint64 total_ns) { return double(total_ns) / 1e6 / STEPS; }

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int rounds = DEFAULT_ROUNDS;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
  }
  std::vector<qint64> best_raw(STEPS, INT64_MAX), best_ours(STEPS, INT64_MAX);
  std::vector<double> round_ratios;
  Round last;
  for (int k = 0; k < rounds; ++k) {
    last = run_round();
    qint64 raw_ns = 0, ours_ns = 0;
    for (size_t s = 0; s < size_t(STEPS); ++s) {
      best_raw[s] = std::min(best_raw[s], last.raw[s]);
      best_ours[s] = std::min(best_ours[s], last.ours[s]);
      raw_ns += last.raw[s];
      ours_ns += last.ours[s];
    }
    round_ratios.push_back(double(ours_ns) / double(raw_ns));
    std::printf("[PERF] physics_bench round %d raw_bullet ms_per_step=%.3f ours ms_per_step=%.3f ratio=%.3f\n", k + 1,
                ms_per_step(raw_ns), ms_per_step(ours_ns), round_ratios.back());
  }
  qint64 raw_ns = 0, ours_ns = 0;
  for (size_t s = 0; s < size_t(STEPS); ++s) {
    raw_ns += best_raw[s];
    ours_ns += best_ours[s];
  }
  std::sort(round_ratios.begin(), round_ratios.end());
  const double raw_ms = ms_per_step(raw_ns), ours_ms = ms_per_step(ours_ns);
  std::printf("[PERF] physics_bench raw_bullet ms_per_step=%.3f mean_height=%.4f\n", raw_ms, last.raw_height);
  std::printf("[PERF] physics_bench ours ms_per_step=%.3f mean_height=%.4f\n", ours_ms, last.ours_height);
  std::printf("[PERF] physics_bench rounds=%d round_ratios %.3f..%.3f median %.3f\n", rounds, round_ratios.front(),
              round_ratios.back(), round_ratios[round_ratios.size() / 2]);
  std::printf("[PERF] physics_bench ratio=%.3f (target <= 1.03)\n", ours_ms / raw_ms);
  return 0;
}
