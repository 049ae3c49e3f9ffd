#pragma once

#include "editor_model/undo_history.h"
#include "engine/scene/camera3d.h"
#include "studio/hub/selection_fixture.h"
#include "support/console_capture.h"
#include "world/block_keys.h"

#include <QSet>

// An explorer that counts the rebuilds the hub asks of it.
class CountingExplorer : public SelectionExplorer {
public:
  int rebuilds = 0;
  void update_blocks(const BlockList&) override { ++rebuilds; }
};

// A hub with a loaded world, recording tools and outline drawer, and an
// explorer that counts rebuilds.
class CommandsTest : public SelectionTest {
protected:
  void SetUp() override {
    SelectionTest::SetUp();
    hub->set_explorer(&counting);
    UndoHistory::clear();
  }
  void TearDown() override {
    UndoHistory::clear();
    SelectionTest::TearDown();
  }
  void load(const QVariantList& blocks, const QVariantList& entities = {}) {
    SelectionTest::load(blocks, entities);
    counting.rebuilds = 0;
  }
  engine::MeshNode* node(const QString& id) const { return gm()->get_block_by_id(id); }
  const BlockRecord& rec(const QString& id) const { return *gm()->block_record(node(id)); }
  engine::vec3 pos(const QString& id) const {
    const BlockRecord& r = rec(id);
    return engine::vec3(float(r.x), float(r.y), float(r.z));
  }
  QStringList ids() const {
    QStringList out;
    for (engine::MeshNode* b : gm()->get_blocks()) out << block_lookup::block_id(b);
    return out;
  }
  // Ids of blocks that were not there before.
  QStringList new_ids(const QStringList& before) const {
    QStringList out;
    for (const QString& id : ids()) {
      if (!before.contains(id)) out << id;
    }
    return out;
  }
  // A camera of an 800 x 600 view at `at`, looking at `target`.
  engine::Camera3D* add_camera(const engine::vec3& at, const engine::vec3& target) {
    auto* camera = new engine::Camera3D();
    world->add_child(camera);
    camera->set_viewport_size(engine::vec2(800.0f, 600.0f));
    camera->set_position(at);
    camera->look_at(target);
    hub->setup_camera(camera);
    return camera;
  }
  CountingExplorer counting;
};
