#pragma once

// The project flows over the windowless world model: a project store, the
// world model, an undo manager with the crash backup, and a ProjectController
// whose host records what the Studio would show. A load goes out on the
// project signals as in the Studio; a stand-in for the hub fills the world
// model after the controller heard it, and what the controller runs "later"
// waits until settle().

#include "editor_model/editor_undo_manager.h"
#include "editor_model/game_main.h"
#include "editor_model/project_manager.h"
#include "editor_model/project_signals.h"
#include "studio/project/project_files.h"
#include "studio/project_controller.h"
#include "studio/unsaved_changes.h"
#include "support/world_model_rig.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

class ProjectRig : public ::testing::Test {
protected:
  struct Toast {
    QString text;
    bool ok;
  };

  void SetUp() override {
    QFile::remove(EditorUndoManager::backup_path());
    if (!ProjectSignals::get_instance()) {
      signals = new ProjectSignals();
      zvtest::tree().root()->add_child(signals);
    }
    rig.build(false);
    EditorUndoManager::Shell shell;
    EditorUndoManager::bind_world_model(shell, rig.gm);
    ProjectManager* pm = rig.pm;
    shell.project_manager = [pm] { return pm; };
    shell.has_unsaved_changes = [this] { return unsaved.has_changes(); };
    undo = new EditorUndoManager(nullptr, std::move(shell));
    rig.world->add_child(undo);
    // The root counts closed edit steps (and what the edits door tells).
    unsaved.set_steps([this]() -> qint64 { return undo->edits_finished(); });
    make_project(host());
  }
  void TearDown() override {
    project.reset();
    rig.free();
    delete signals;
    QFile::remove(EditorUndoManager::backup_path());
  }

  // A controller that hears the loads and saves first, then the hub stand-in
  // fills the world model, as in the Studio.
  void make_project(ProjectController::Host h) {
    project = std::make_unique<ProjectController>(services(), std::move(h));
    ProjectController* p = project.get();
    GameMain* gm = rig.gm;
    ProjectSignals* s = ProjectSignals::get_instance();
    QObject::connect(s, &ProjectSignals::project_loaded, p, &ProjectController::on_project_loaded);
    QObject::connect(s, &ProjectSignals::project_saved, p, [p](const QVariantMap&) { p->on_project_saved(); });
    QObject::connect(s, &ProjectSignals::project_loaded, p, [gm](const QVariantMap& doc) {
      gm->load_blocks_from_data(doc);
      gm->load_scripts_from_data(doc);
      gm->load_entities_from_data(doc);
    });
  }
  ProjectController::Services services() {
    ProjectController::Services s;
    s.store = [this] { return rig.pm; };
    s.world = [this] { return rig.gm; };
    s.undo = [this] { return undo; };
    s.unsaved = &unsaved;
    return s;
  }
  ProjectController::Host host() {
    ProjectController::Host h;
    h.log = [this](const QString& text, int) { logs << text; };
    h.toast = [this](const QString& text, bool ok) { toasts.push_back({text, ok}); };
    h.set_title = [this](const QString& t) { title = t; };
    h.add_recent = [this](const QString& path) { recents << path; };
    h.presence = [this](const QString& name) { presence << name; };
    h.project_changed = [this] { ++project_changes; };
    h.save_as = [this](std::function<void(bool)> done) {
      ++save_as_asked;
      save_as_done = std::move(done);
    };
    h.save_to_server = [this](const QString& name, const QString& path) { server_saves << name + "|" + path; };
    h.refresh_world = [this](const QString&, bool) { ++refreshes; };
    h.clear_selection = [this] { ++selection_cleared; };
    h.later = [this](std::function<void()> fn) { queued.push_back(std::move(fn)); };
    h.quit = [this] { ++quits; };
    h.ask_leave = [this](const QString& text, LeaveGuard::Reply reply) {
      questions << text;
      if (answer) reply(*answer);
      else held_reply = std::move(reply);
    };
    return h;
  }

  // Runs what the controller left for later, as the next frames would.
  void settle() {
    while (!queued.empty()) {
      auto fn = std::move(queued.front());
      queued.erase(queued.begin());
      fn();
    }
  }
  // Loads the file as the Studio does and lets the load settle.
  void open(const QString& path) {
    ASSERT_TRUE(rig.pm->load_project(path));
    settle();
  }
  // One edit of the world, as a command makes it.
  void edit() {
    undo->push_undo("add");
    rig.gm->add_block("Cube", engine::vec3(0.0f, 4.0f, 0.0f));
    undo->finish_undo();
  }
  bool backup_exists() const {
    undo->wait_for_backup();
    return QFile::exists(EditorUndoManager::backup_path());
  }

  zvtest::WorldModelRig rig;
  ProjectSignals* signals = nullptr;
  EditorUndoManager* undo = nullptr;
  UnsavedChanges unsaved;
  std::unique_ptr<ProjectController> project;

  QStringList logs, recents, presence, server_saves, questions;
  std::vector<Toast> toasts;
  QString title;
  int project_changes = 0, save_as_asked = 0, refreshes = 0, selection_cleared = 0, quits = 0;
  std::function<void(bool)> save_as_done;
  std::optional<LeaveGuard::Answer> answer;
  LeaveGuard::Reply held_reply;
  std::vector<std::function<void()>> queued;
};
