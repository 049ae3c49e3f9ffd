#pragma once

// The world model as the Studio's hub holds it, in a 3D world of the test tree,
// with no window; an undo manager over it where a test takes undo steps.

#include "editor_model/editor_undo_manager.h"
#include "editor_model/game_main.h"
#include "editor_model/project_manager.h"
#include "editor_model/undo_history.h"
#include "engine/scene/world3d.h"
#include "support/test_util.h"

namespace zvtest {

struct WorldModelRig {
  engine::World3D* world = nullptr;
  engine::Node3D* hub = nullptr;
  ProjectManager* pm = nullptr;
  GameMain* gm = nullptr;
  EditorUndoManager* undo = nullptr;

  // Starts from an empty undo history, as a freshly opened Studio does.
  void build(bool with_undo_manager) {
    UndoHistory::clear();
    world = new engine::World3D();
    tree().root()->add_child(world);
    hub = new engine::Node3D("Hub");
    world->add_child(hub);
    pm = new ProjectManager();
    hub->add_child(pm);
    gm = new GameMain();
    hub->add_child(gm);
    gm->init(hub, nullptr, pm, pm->file_io);
    if (!with_undo_manager) return;
    EditorUndoManager::Shell shell;
    EditorUndoManager::bind_world_model(shell, gm);
    undo = new EditorUndoManager(nullptr, std::move(shell));
    world->add_child(undo);
  }
  void free() {
    world->queue_free();
    pump_frames(1);
    UndoHistory::clear();
  }
};

}  // namespace zvtest
