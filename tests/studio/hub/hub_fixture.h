/*
 * Gives a test a project store and an empty 3D world in the test tree. The hub joins that world
 * when the test calls enter(), and is null until then. write_project() stores a document as JSON
 * under the temporary home and returns its path for loading.
 */
#pragma once

#include "editor_model/project_manager.h"
#include "editor_model/project_signals.h"
#include "engine/core/file_util.h"
#include "engine/core/json.h"
#include "engine/platform/os.h"
#include "engine/scene/world3d.h"
#include "studio/viewport/connector.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

inline QVariantMap block(const QString& id) {
  return {{"Id", id}, {"Name", id}, {"Type", "Cube"}, {"X", 1.0}, {"Y", 0.5}, {"Z", 0.0}};
}

// The world scene as the Studio loads it: a hub in a 3D world of its own,
// with a project store somewhere in the tree.
class HubTest : public ::testing::Test {
protected:
  void SetUp() override {
    // An instance that already exists is left alone; signals then stays null, and deleting it in
    // TearDown() does nothing.
    if (!ProjectSignals::get_instance()) {
      signals = new ProjectSignals();
      zvtest::tree().root()->add_child(signals);
    }
    pm = new ProjectManager();
    zvtest::tree().root()->add_child(pm);
    world = new engine::World3D();
    zvtest::tree().root()->add_child(world);
  }
  void TearDown() override {
    delete world;
    delete pm;
    delete signals;
    engine::Os::reset_command_line();
  }
  Connector* enter(const QString& default_world = QString()) {
    hub = new Connector();
    // Set before add_child(), so the hub already has its file when it enters the tree. An empty
    // string that is not null is passed on too.
    if (!default_world.isNull()) hub->default_world_file = default_world;
    world->add_child(hub);
    return hub;
  }
  QString write_project(const QString& name, const QVariantMap& doc) {
    const QString path = zvtest::temp_home() + QStringLiteral("/") + name;
    EXPECT_TRUE(engine::write_file_atomic(path, engine::Json::write(doc)));
    return path;
  }
  ProjectSignals* signals = nullptr;
  ProjectManager* pm = nullptr;
  engine::World3D* world = nullptr;
  Connector* hub = nullptr;
};
