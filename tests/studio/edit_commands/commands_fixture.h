#pragma once

// The world model in a 3D world under a hub, and the model commands on a
// root of stand-ins; each test starts with an empty undo history.

#include "studio/edit_commands/studio_fakes.h"
#include "editor_model/project_manager.h"
#include "studio/edit/edits.h"
#include "support/world_model_rig.h"

#include <gtest/gtest.h>

class CommandsFixture : public ::testing::Test {
protected:
  void SetUp() override {
    rig.build(false);
    world = rig.world;
    pm = rig.pm;
    gm = rig.gm;
    hub.gm = gm;
    hub.world = world;
    hub.explorer = &explorer;
    root.hub = &hub;
    root.explorer = &explorer;
    root.panel = &panel;
    root.ops = &ops;
    ops.init(&root, &edits);
  }
  void TearDown() override { rig.free(); }
  void entity(const QString& id, const QString& type, const QString& parent, const QVariantMap& more = {}) {
    QVariantList entities = gm->get_entities();
    QVariantMap e{{"Id", id}, {"Type", type}, {"Name", id}, {"ParentId", parent}};
    e.insert(more);
    entities.append(e);
    QVariantList scripts;
    for (const QVariantMap& s : gm->get_scripts()) scripts.append(s);
    gm->apply_entities_and_scripts(entities, scripts);
  }
  void block(const QString& id, double x, double y, double z, const QString& parent = QString()) {
    gm->add_block_from_metadata(QVariantMap{{"id", id}, {"x", x}, {"y", y}, {"z", z}, {"parent_id", parent}});
  }

  zvtest::WorldModelRig rig;
  engine::World3D* world = nullptr;
  ProjectManager* pm = nullptr;
  GameMain* gm = nullptr;
  FakeHub hub;
  FakeExplorer explorer;
  FakePanel panel;
  FakeRoot root;
  EditorModelOps ops;
  // The door over the same model, its steps through the root's bracket.
  Edits edits{[this] { return gm; }, Edits::Undo{[this](const QString& l) { root._push_undo(l); },
                                                 [this] { root._finish_undo(); }}};
};
