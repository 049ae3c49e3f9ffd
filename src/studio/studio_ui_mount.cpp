/*
 * Creates the Studio window controller once and connects it both ways: the window gets functions
 * that call the editor, and its signals come back to the editor's handlers. The account state is
 * then pushed once by hand.
 */
#include "studio/studio_ui_mount.h"

#include "studio/editor_ui_builder.h"
#include "studio/online/studio_api.h"
#include "studio/online/studio_ui.h"
#include "editor_model/project_manager.h"

namespace {

// The path is taken by value because the coroutine keeps its parameters while it waits; a
// reference could outlive the caller's string.
engine::Task<> capture_then(EditorUIBuilder* builder, QString path, std::function<void()> done) {
  co_await builder->capture_studio_cover(path);
  if (done) done();
}

}  // namespace

StudioUI* mount_studio_ui(EditorUIBuilder& builder) {
  // Returns before anything is connected, so a repeated call does not double the signal handlers.
  if (auto* existing = qobject_cast<StudioUI*>(builder.studio_ui.data())) return existing;
  EditorUIBuilder* b = &builder;
  StudioUI::Editor calls;
  calls.is_team_guest = [b] { return b->is_team_guest(); };
  calls.project_manager = [b] { return b->project_manager.data(); };
  calls.collect_project_data = [b] { return b->collect_project_data(); };
  calls.capture_studio_cover = [b](const QString& path, std::function<void()> done) {
    capture_then(b, path, std::move(done));
  };
  calls.confirm_leave = [b](const QString& what, std::function<void()> go) { b->_leave_world(what, std::move(go)); };
  auto* window = new StudioUI();
  builder.add_child(window);
  builder.studio_ui = window;
  window->init(calls);
  QObject::connect(window, &StudioUI::account_changed, b, &EditorUIBuilder::_on_studio_account_changed);
  QObject::connect(window, &StudioUI::server_save_finished, b,
                   [b](const QString& message, bool ok) { b->_show_toast(message, ok); });
  // The button shows a kept sign-in from the start.
  StudioApi* api = window->api.data();
  // Without an api object this reports signed out with an empty name.
  b->_on_studio_account_changed(api && api->is_logged_in(), api ? api->username : QString());
  return window;
}
