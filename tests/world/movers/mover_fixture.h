/*
 * Gives mover tests a small world whose blocks, models and entities are looked up in tables, and a
 * clock that moves only when the test steps frames. A block made through the fixture is entered in
 * the table under its id, which is how a mover finds it, so create blocks before stepping a mover
 * that refers to them.
 */
#pragma once

#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/mesh_node.h"
#include "support/test_util.h"
#include "world/block_physics.h"
#include "world/physics_mover_host.h"
#include "world/physics_mover_node.h"
#include "world/world_builder.h"

#include <QHash>
#include <gtest/gtest.h>

// A game world without gravity surprises: it answers the mover's queries from
// tables, and its networked state is set by the test.
class MoverWorld : public engine::Node3D, public PhysicsMoverHost {
public:
  MoverWorld() : engine::Node3D(QStringLiteral("World")) { engine::PhysicsWorld::attach(this); }
  // An id not in the table gives null here, and an empty list or map from the two lookups below.
  engine::MeshNode* get_block_by_id(const QString& id) const override { return by_id.value(id); }
  QStringList get_entity_member_ids(const QString& id) const override { return models.value(id); }
  bool offers_get_entity() const override { return true; }
  QVariantMap get_entity(const QString& id) const override { return entities.value(id); }
  bool is_networked() const override { return networked; }
  bool is_network_host() const override { return host; }

  QHash<QString, engine::MeshNode*> by_id;
  QHash<QString, QStringList> models;
  QHash<QString, QVariantMap> entities;
  bool networked = false;
  bool host = false;
};

class MoverTest : public ::testing::Test {
protected:
  void SetUp() override {
    world = new MoverWorld();
    zvtest::tree().root()->add_child(world);
  }
  void TearDown() override {
    // Deletion is queued, so one more frame is pumped to carry it out before the next test.
    world->queue_free();
    zvtest::pump_frames(1);
  }
  engine::MeshNode* block(const QString& id, const engine::vec3& pos, const engine::vec3& size = engine::vec3(1.0f),
                          const QVariantMap& extra = {}) {
    QVariantMap r{{"Id", id},           {"Type", "Cube"},     {"X", pos.x},         {"Y", pos.y},
                  {"Z", pos.z},         {"SizeX", size.x},    {"SizeY", size.y},    {"SizeZ", size.z},
                  {"Anchored", true}};
    // Later values replace the defaults, so extra can turn Anchored off.
    for (auto it = extra.begin(); it != extra.end(); ++it) r.insert(it.key(), it.value());
    engine::MeshNode* b = WorldBuilder::build_block(world, r);
    world->by_id.insert(id, b);
    return b;
  }
  PhysicsMoveNode* mover(const QVariantMap& entity) {
    auto* m = new PhysicsMoveNode();
    m->set_name(QStringLiteral("PhysicsMove_") + entity.value("Id").toString());
    world->add_child(m);
    // Reads now through the fixture at each call, so later changes to it reach the mover.
    m->clock = [this] { return now; };
    m->setup(world, entity);
    return m;
  }
  // One physics frame of the tree (the mover runs, then the world steps).
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      // Whole-number division gives 16 per frame, so 60 frames add 960, not 1000. Time advances
      // before the step, so the mover sees the new value during it.
      now += 1000 / 60;
      zvtest::tree().step_frames(1);
    }
  }
  static engine::RigidBody* body(engine::MeshNode* b) { return BlockPhysics::driving_body(b); }

  MoverWorld* world = nullptr;
  qint64 now = 1000;
};
