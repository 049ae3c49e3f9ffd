#include "studio/team_create_mount.h"

#include "editor_model/game_main.h"
#include "studio/edit/edits.h"
#include "studio/editor_ui_builder.h"
#include "studio/online/studio_api.h"
#include "studio/online/studio_ui.h"
#include "studio/online/team_create.h"
#include "studio/team_create_view.h"
#include "studio/viewport/connector.h"

namespace {

// The session node as the shell asks for it.
class StudioTeamCreate : public TeamCreate, public TeamCreateView {
public:
  void on_project_changed() override { TeamCreate::on_project_changed(); }
  bool is_guest() const override { return TeamCreate::is_guest(); }
  void open() override { TeamCreate::open(); }
};

}  // namespace

TeamCreate* mount_team_create(EditorUIBuilder& builder) {
  if (auto* existing = qobject_cast<TeamCreate*>(builder.team_create.data())) return existing;
  EditorUIBuilder* b = &builder;
  TeamCreate::Editor calls;
  calls.api = [b]() -> StudioApi* {
    auto* window = qobject_cast<StudioUI*>(b->studio_ui.data());
    return window ? window->api.data() : nullptr;
  };
  calls.project_manager = [b] { return b->project_manager.data(); };
  calls.set_team_view_only = [b](bool on) { b->set_team_view_only(on); };
  calls.game_main = [b] { return b->_get_game_main(); };
  calls.collect_sky_data = [b] { return b->connector_ref ? b->connector_ref->collect_sky_data() : QVariantMap(); };
  calls.apply_sky = [b](const QVariantMap& sky) {
    if (b->connector_ref) b->connector_ref->_apply_sky(sky);
  };
  calls.get_time_of_day = [b] { return b->connector_ref ? b->connector_ref->get_time_of_day() : 12.0; };
  calls.set_time_of_day = [b](double hour) {
    if (b->connector_ref) b->connector_ref->set_time_of_day(hour);
  };
  // The whole tree: a partner's change may be a model, a script or the world row.
  calls.update_explorer = [b] { b->_refresh_after_world_change(); };
  calls.edits = b->edits.get();
  calls.camera = [b] { return b->camera_ref.data(); };
  calls.confirm_leave = [b](const QString& what, std::function<void()> go) { b->_leave_world(what, std::move(go)); };
  TeamCreate* team = new StudioTeamCreate();
  builder.add_child(team);
  builder.team_create = team;
  team->init(calls, b->network());
  if (auto* window = qobject_cast<StudioUI*>(b->studio_ui.data())) {
    QPointer<TeamCreate> target = team;
    window->editor.join_by_code = [target](const QString& code) {
      if (target) target->join_by_code(code);
    };
    window->editor.open_host_for_current_project = [target] {
      if (target) target->open_host_for_current_project();
    };
  }
  return team;
}
