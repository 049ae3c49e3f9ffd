// Co-editing: what the session node is handed of the Studio.

#include "studio/editor_ui_builder.h"

#include "editor_model/game_main.h"
#include "studio/edit/edits.h"
#include "studio/online/studio_api.h"
#include "studio/online/studio_ui.h"
#include "studio/project_controller.h"
#include "studio/team_create_mount.h"
#include "studio/viewport/connector.h"

// A second call keeps the node that is already mounted. Most callbacks look their object up when
// called, so they follow a hub, camera or window that is replaced later.
void EditorUIBuilder::_mount_team_create() {
  if (qobject_cast<TeamCreate*>(team_create.data())) return;
  TeamCreate::Editor calls;
  // The result is null as long as there is no Studio window.
  calls.api = [this]() -> StudioApi* {
    auto* window = qobject_cast<StudioUI*>(studio_ui.data());
    return window ? window->api.data() : nullptr;
  };
  calls.project_manager = [this] { return project_manager.data(); };
  calls.set_team_view_only = [this](bool on) { set_team_view_only(on); };
  calls.game_main = [this] { return _get_game_main(); };
  calls.collect_sky_data = [this] { return connector_ref ? connector_ref->collect_sky_data() : QVariantMap(); };
  calls.apply_sky = [this](const QVariantMap& sky) {
    if (connector_ref) connector_ref->_apply_sky(sky);
  };
  // Noon stands in for the hour when there is no hub.
  calls.get_time_of_day = [this] { return connector_ref ? connector_ref->get_time_of_day() : 12.0; };
  calls.set_time_of_day = [this](double hour) {
    if (connector_ref) connector_ref->set_time_of_day(hour);
  };
  // Unlike the callbacks around it, this pointer is read once, now. The edits object must
  // therefore exist before mounting and must not be replaced while the session node uses it.
  calls.edits = edits.get();
  calls.camera = [this] { return camera_ref.data(); };
  calls.confirm_leave = [this](const QString& what, std::function<void()> go) { _project->leave(what, std::move(go)); };
  // The Studio window is also passed as it is at this moment, so mounting it earlier matters;
  // otherwise null is handed over.
  team_create = mount_team_create(std::move(calls), *this, network(), qobject_cast<StudioUI*>(studio_ui.data()));
}
