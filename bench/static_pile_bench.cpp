// 40,000 anchored 4 × 4 × 4 boxes piled on one spot (a hostile world of a few
// megabytes) and one loose box falling towards them: the first physics frame,
// with every body going into the world, against 500 ms. Optional argument:
// the number of piled boxes.

#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/static_body.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <btBulletDynamicsCommon.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int PILE = argc > 1 ? std::atoi(argv[1]) : 40000;
  constexpr double TARGET_MS = 500.0;
  engine::SceneTree tree;
  auto* root = new engine::Node3D("World");
  tree.root()->add_child(root);
  engine::PhysicsWorld* world = engine::PhysicsWorld::attach(root);
  for (int i = 0; i < PILE; ++i) {
    auto* b = new engine::StaticBody(QStringLiteral("Pile%1").arg(i));
    b->add_child(new engine::CollisionShape(engine::Shape::box(engine::vec3(4.0f))));
    root->add_child(b);
  }
  auto* loose = new engine::RigidBody("Loose");
  loose->add_child(new engine::CollisionShape(engine::Shape::box(engine::vec3(1.0f))));
  loose->set_position(engine::vec3(0.0f, 12.0f, 0.0f));  // falls onto the pile
  root->add_child(loose);

  QElapsedTimer t;
  t.start();
  world->flush();
  world->step(1.0 / 60.0);
  const double first_ms = double(t.nsecsElapsed()) / 1e6;
  const int pairs = world->bullet_world()->getPairCache()->getNumOverlappingPairs();
  t.restart();
  for (int i = 0; i < 10; ++i) world->step(1.0 / 60.0);
  const double next_ms = double(t.nsecsElapsed()) / 1e6 / 10.0;
  std::printf("static pile, %d anchored boxes at one spot and one loose box: first frame %.1f ms, "
              "next frames %.3f ms, overlapping pairs %d\n", PILE, first_ms, next_ms, pairs);
  std::printf("first frame against %.0f ms: ratio %.3f (target <= 1)\n", TARGET_MS, first_ms / TARGET_MS);
  return 0;
}
