#pragma once

#include "editor_model/game_main.h"
#include "editor_model/project_manager.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

// An entity record as it stands, beside the model's own (no parent rules).
inline void add_raw_entity(GameMain* gm, const QVariantMap& entity) {
  QVariantList entities = gm->get_entities();
  entities.append(entity);
  QVariantList scripts;
  for (const QVariantMap& s : gm->get_scripts()) scripts.append(s);
  gm->apply_entities_and_scripts(entities, scripts);
}

// The blocks, a model "m", a light "l" on block "b2" and a script "S" on
// block "b3": a world whose undo steps can touch every store.
inline void load_blocks_model_light_script(GameMain* gm, const QVariantList& blocks) {
  gm->load_blocks_from_data({{"blocks", blocks},
                             {"entities", QVariantList{QVariantMap{{"Id", "m"}, {"Type", "Model"}, {"Name", "M"}},
                                                       QVariantMap{{"Id", "l"}, {"Type", "Light"}, {"ParentId", "b2"}}}}});
  gm->add_script("S", "b3", "print(1)");
}

// A world scene: the hub, its project store and the world model under it.
class WorldModelTest : public ::testing::Test {
protected:
  void SetUp() override {
    hub = new engine::Node(QStringLiteral("Hub"));
    zvtest::tree().root()->add_child(hub);
    pm = new ProjectManager();
    hub->add_child(pm);
    gm = new GameMain();
    hub->add_child(gm);
    gm->init(hub, nullptr, pm, pm->file_io);
  }
  void TearDown() override {
    hub->queue_free();
    zvtest::pump_frames(1);
  }

  engine::Node* hub = nullptr;
  ProjectManager* pm = nullptr;
  GameMain* gm = nullptr;
};
