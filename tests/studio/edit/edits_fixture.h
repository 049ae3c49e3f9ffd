#pragma once

// The world model in a 3D world, the edits door over it and a real undo
// manager, without a window; each test starts with an empty undo history.

#include "editor_model/editor_undo_manager.h"
#include "editor_model/game_main.h"
#include "editor_model/project_manager.h"
#include "editor_model/undo_history.h"
#include "engine/scene/world3d.h"
#include "studio/edit/edits.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

#include <QList>
#include <memory>

class EditsFixture : public ::testing::Test {
protected:
  void SetUp() override {
    UndoHistory::clear();
    world = new engine::World3D();
    zvtest::tree().root()->add_child(world);
    auto* hub = new engine::Node3D("Hub");
    world->add_child(hub);
    pm = new ProjectManager();
    hub->add_child(pm);
    gm = new GameMain();
    hub->add_child(gm);
    gm->init(hub, nullptr, pm, pm->file_io);
    EditorUndoManager::Shell shell;
    EditorUndoManager::bind_world_model(shell, gm);
    undo = new EditorUndoManager(nullptr, std::move(shell));
    world->add_child(undo);
    edits = std::make_unique<Edits>([this] { return gm.data(); }, Edits::Undo::of(undo));
    QObject::connect(edits.get(), &Edits::changed, [this](const EditChange& c) { heard.append(c); });
  }
  void TearDown() override {
    edits.reset();
    world->queue_free();
    zvtest::pump_frames(1);
    UndoHistory::clear();
  }
  void block(const QString& id, const QString& color = QStringLiteral("#FFFFFF")) {
    gm->add_block_from_metadata(QVariantMap{{"id", id}, {"color", color}});
  }
  QString color_of(const QString& id) const {
    engine::MeshNode* b = gm->get_block_by_id(id);
    return b ? gm->block_record(b)->color_text() : QString();
  }

  engine::World3D* world = nullptr;
  ProjectManager* pm = nullptr;
  QPointer<GameMain> gm;
  EditorUndoManager* undo = nullptr;
  std::unique_ptr<Edits> edits;
  QList<EditChange> heard;
};
