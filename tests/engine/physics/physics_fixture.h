/*
 * Gives each test its own root node with a PhysicsWorld attached, and helpers that build bodies
 * below it. The builders end in add, which puts nodes under root unless a parent is given. Tests
 * then advance the world with steps or through the tree's frames.
 */
#pragma once

#include "engine/physics/area.h"
#include "engine/physics/character_body.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/static_body.h"
#include "support/test_util.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

// A fresh world under the test tree's root for each test.
class PhysicsTest : public ::testing::Test {
protected:
  void SetUp() override {
    root = new engine::Node3D("World");
    zvtest::tree().root()->add_child(root);
    world = engine::PhysicsWorld::attach(root);
  }
  void TearDown() override { delete root; }

  template <class T> T* add(T* node, engine::Node* parent = nullptr) {
    (parent ? parent : root)->add_child(node);
    return node;
  }
  template <class Body> Body* body_with(const engine::Shape& shape, const engine::vec3& pos, engine::Node* parent = nullptr) {
    // Shape and position are set before the body enters the tree, so it joins complete; pos is
    // relative to the parent.
    auto* b = new Body();
    b->add_child(new engine::CollisionShape(shape));
    b->set_position(pos);
    return add(b, parent);
  }
  engine::StaticBody* box_static(const engine::vec3& size, const engine::vec3& pos) {
    return body_with<engine::StaticBody>(engine::Shape::box(size), pos);
  }
  // A floor whose top face is the plane y = top.
  engine::StaticBody* floor(float top = 0.0f, float extent = 40.0f) {
    // The slab is 1 thick, so its centre lies half a unit below top: top = -10 puts it at y =
    // -10.5.
    return box_static(engine::vec3(extent, 1, extent), engine::vec3(0, top - 0.5f, 0));
  }
  // The Bullet shape an object of ours was built with, or null.
  const btCollisionShape* shape_of(const engine::CollisionObject* o) const {
    // A body still waiting for its build is not found here, so flush or step the world first.
    const btCollisionObjectArray& all = world->bullet_world()->getCollisionObjectArray();
    for (int i = 0; i < all.size(); ++i) {
      if (engine::CollisionObject::from_bullet(all[i]) == o) return all[i]->getCollisionShape();
    }
    return nullptr;
  }
  void steps(int n) {
    // Steps the world directly, without pumping tree frames: steps(90) simulates 1.5 seconds.
    for (int i = 0; i < n; ++i) world->step(1.0 / 60.0);
  }

  engine::Node3D* root = nullptr;
  engine::PhysicsWorld* world = nullptr;
};
