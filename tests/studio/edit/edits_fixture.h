#pragma once

// The world model in a 3D world, the edits door over it and a real undo
// manager, without a window; each test starts with an empty undo history.

#include "studio/edit/edits.h"
#include "support/world_model_rig.h"

#include <gtest/gtest.h>

#include <QList>
#include <memory>

class EditsFixture : public ::testing::Test {
protected:
  void SetUp() override {
    rig.build(true);
    world = rig.world;
    pm = rig.pm;
    gm = rig.gm;
    undo = rig.undo;
    edits = std::make_unique<Edits>([this] { return gm.data(); }, Edits::Undo::of(undo));
    QObject::connect(edits.get(), &Edits::changed, [this](const EditChange& c) { heard.append(c); });
  }
  void TearDown() override {
    edits.reset();
    rig.free();
  }
  void block(const QString& id, const QString& color = QStringLiteral("#FFFFFF")) {
    gm->add_block_from_metadata(QVariantMap{{"id", id}, {"color", color}});
  }
  QString color_of(const QString& id) const {
    engine::MeshNode* b = gm->get_block_by_id(id);
    return b ? gm->block_record(b)->color_text() : QString();
  }

  zvtest::WorldModelRig rig;
  engine::World3D* world = nullptr;
  ProjectManager* pm = nullptr;
  QPointer<GameMain> gm;
  EditorUndoManager* undo = nullptr;
  std::unique_ptr<Edits> edits;
  QList<EditChange> heard;
};
