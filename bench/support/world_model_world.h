#pragma once

// The Studio's world model alone, for the benchmarks of its records and
// nodes, under a hub node in a headless tree. Made after the application
// object.

#include "editor_model/game_main.h"
#include "editor_model/project_manager.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/world3d.h"

#include <QTemporaryDir>

// Just the model: no project manager, no 3D world.
struct BareWorldModel {
  engine::SceneTree tree;
  engine::Node* hub = nullptr;
  GameMain* gm = nullptr;

  BareWorldModel() {
    tree.set_headless(true);
    hub = new engine::Node(QStringLiteral("Hub"));
    tree.root()->add_child(hub);
    gm = new GameMain();
    hub->add_child(gm);
    gm->init(hub, nullptr, nullptr, nullptr);
  }
};

// With a project manager, in a 3D world, with a home of its own.
struct WorldModelWorld {
  // HOME points here before anything reads it.
  struct Home {
    QTemporaryDir dir;
    Home() { qputenv("HOME", dir.path().toUtf8()); }
  } home;
  engine::SceneTree tree;
  engine::World3D* world = nullptr;
  engine::Node3D* hub_node = nullptr;
  ProjectManager* pm = nullptr;
  GameMain* gm = nullptr;

  WorldModelWorld() {
    tree.set_headless(true);
    world = new engine::World3D();
    tree.root()->add_child(world);
    hub_node = new engine::Node3D(QStringLiteral("Hub"));
    world->add_child(hub_node);
    pm = new ProjectManager();
    hub_node->add_child(pm);
    gm = new GameMain();
    hub_node->add_child(gm);
    gm->init(hub_node, nullptr, pm, pm->file_io);
  }
};
