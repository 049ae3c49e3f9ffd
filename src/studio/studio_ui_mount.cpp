#include "studio/studio_ui_mount.h"

#include "studio/editor_ui_builder.h"
#include "studio/online/studio_ui.h"
#include "editor_model/project_manager.h"

StudioUI* mount_studio_ui(EditorUIBuilder& builder) {
  if (auto* existing = qobject_cast<StudioUI*>(builder.studio_ui.data())) return existing;
  EditorUIBuilder* b = &builder;
  StudioUI::Editor calls;
  calls.is_team_guest = [b] { return b->is_team_guest(); };
  calls.project_manager = [b] { return b->project_manager.data(); };
  auto* window = new StudioUI();
  builder.add_child(window);
  builder.studio_ui = window;
  window->init(calls);
  QObject::connect(window, &StudioUI::account_changed, b, &EditorUIBuilder::_on_studio_account_changed);
  QObject::connect(window, &StudioUI::server_save_finished, b,
                   [b](const QString& message, bool ok) { b->_show_toast(message, ok); });
  return window;
}
