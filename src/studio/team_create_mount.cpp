/*
 * Creates the session node, adds it to its parent, initialises it and then, if there is a window,
 * points the window's join and host calls at it.
 */
#include "studio/team_create_mount.h"

#include "studio/online/studio_ui.h"
#include "studio/team_create_view.h"

#include <QPointer>

namespace {

// The session node as the shell asks for it.
class StudioTeamCreate : public TeamCreate, public TeamCreateView {
public:
  // The qualified name picks the base class's method; a plain call would call itself without end.
  void on_project_changed() override { TeamCreate::on_project_changed(); }
  bool is_guest() const override { return TeamCreate::is_guest(); }
  void open() override { TeamCreate::open(); }
};

}  // namespace

TeamCreate* mount_team_create(TeamCreate::Editor calls, engine::Node& parent, NetworkManager* network,
                              StudioUI* window) {
  TeamCreate* team = new StudioTeamCreate();
  parent.add_child(team);
  team->init(calls, network);
  if (window) {
    // The window's callbacks may outlive the session node; the guarded pointer makes them do
    // nothing then.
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
