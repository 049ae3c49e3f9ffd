// The Studio window controller (sign-in, publishing, the site's games): what
// it is handed of the root, and what the root hears back from it.

#include "studio/editor_ui_builder.h"

#include "editor_model/project_manager.h"
#include "studio/online/studio_api.h"
#include "studio/online/studio_ui.h"
#include "studio/project_controller.h"

namespace {

engine::Task<> capture_then(EditorUIBuilder* builder, QString path, std::function<void()> done) {
  co_await builder->capture_studio_cover(path);
  if (done) done();
}

}  // namespace

void EditorUIBuilder::_mount_studio_ui() {
  if (qobject_cast<StudioUI*>(studio_ui.data())) return;
  StudioUI::Editor calls;
  calls.is_team_guest = [this] { return is_team_guest(); };
  calls.project_manager = [this] { return project_manager.data(); };
  calls.collect_project_data = [this] { return collect_project_data(); };
  calls.capture_studio_cover = [this](const QString& path, std::function<void()> done) {
    capture_then(this, path, std::move(done));
  };
  calls.confirm_leave = [this](const QString& what, std::function<void()> go) { _project->leave(what, std::move(go)); };
  auto* window = new StudioUI();
  add_child(window);
  studio_ui = window;
  window->init(calls);
  QObject::connect(window, &StudioUI::account_changed, this, &EditorUIBuilder::_on_studio_account_changed);
  QObject::connect(window, &StudioUI::server_save_finished, this,
                   [this](const QString& message, bool ok) { _show_toast(message, ok); });
  // The button shows a kept sign-in from the start.
  StudioApi* api = window->api.data();
  _on_studio_account_changed(api && api->is_logged_in(), api ? api->username : QString());
}
