// The menu bar and ribbon: the root's commands and state they are handed.

#include "studio/editor_ui_builder.h"

#include "editor_model/project_manager.h"
#include "studio/editor_menu.h"
#include "studio/layout.h"
#include "studio/online/studio_window_view.h"
#include "studio/project_controller.h"

#include <QLineEdit>

// Builds the EditorMenu by filling a Host with callbacks, so the menu reaches the root through
// these lambdas alone. They look up layout, studio_ui and project_manager at the moment they run,
// so a part that is made or replaced after the menu is still found. Control flows in from buttons,
// fields and popup items to the root's handlers, while rot_snap_on and whole_model_on let the menu
// read the root's current flags. The lambdas hold a plain this, so they must not be run after the
// root is gone.
EditorMenu* EditorUIBuilder::_make_menu() {
  EditorMenu::Host h;
  h.layout = [this] { return layout.data(); };
  h.publish = [this](const QString& key, QObject* control) { set_meta(key, QVariant::fromValue(control)); };

  h.cosmetics_menu_opens = [this](QMenu* popup) { _on_cosmetics_menu_about_to_popup(popup); };
  h.cosmetics_item = [this](int id) { _on_cosmetics_menu_pressed(id); };
  h.studio_item = [this](int id) { _on_studio_menu_pressed(id); };
  h.log_out = [this] {
    // With no Studio window, or one that is not a StudioWindowView, the cast gives null and the
    // item does nothing.
    if (auto* window = dynamic_cast<StudioWindowView*>(studio_ui.data())) window->_logout();
  };
  h.team_window = [this] { _on_team_menu_pressed(0); };
  h.open_project = [this](const QString& path, std::function<void()> opened) {
    if (!project_manager) return;
    // The rest runs when leave lets it, possibly after a question to the user, so the root is held
    // by a QPointer and tested again there.
    QPointer<EditorUIBuilder> self(this);
    _project->leave(QStringLiteral("opening another project"), [self, path, opened = std::move(opened)] {
      if (!self || !self->project_manager) return;
      self->project_manager->load_project(path);
      // Runs once load_project has returned, whatever came of the load; when the world is not
      // left, opened is not called.
      opened();
    });
  };

  h.select_tool = [this] { _on_select_toggle(); };
  h.move_tool = [this] { _on_move_toggle(); };
  h.resize_tool = [this] { _on_resize_toggle(); };
  h.rotate_tool = [this] { _on_rotate_toggle(); };
  h.add_cube = [this] { _on_add_cube_pressed(); };
  h.add_shape = [this](int shape) { _on_add_shape_selected(shape); };
  h.group = [this] { _on_group_pressed(); };
  h.ungroup = [this] { _on_ungroup_pressed(); };
  h.curve_maker = [this] { _open_curve_maker(); };
  h.group_item = [this](int id) { _on_group_menu_pressed(id); };
  h.add_element = [this](int id) { _on_add_element_selected(id); };
  h.sculpt_union = [this] { _sculpt_union(); };
  h.sculpt_negate = [this] { _sculpt_negate(); };
  h.sculpt_separate = [this] { _sculpt_separate(); };
  h.asset_box = [this] { _open_asset_box(); };

  h.grid_snap_toggled = [this](bool on) { _on_grid_snap_toggled(on); };
  h.grid_snap_key = [this](QEvent* event) { _on_snap_value_gui_input(event); };
  h.grid_snap_edited = [this](const QString& text) { _on_grid_snap_value_changed(text); };
  h.rot_snap_toggled = [this](bool on) { _on_rot_snap_toggled(on); };
  h.rot_snap_key = [this](QEvent* event) { _on_rot_snap_gui_input(event); };
  h.rot_snap_edited = [this](const QString& text) { _on_rot_snap_changed(text); };
  h.snap_submitted = [this](const QString& text, QLineEdit* field) { _on_snap_field_submitted(text, field); };
  h.whole_model_toggled = [this](bool on) { _on_model_select_toggle(on); };
  h.rot_snap_on = [this] { return rot_snap_enabled; };
  h.whole_model_on = [this] { return select_whole_model; };
  // Here the menu gives the root a widget: the field is kept in rot_snap_value for the snap
  // handlers.
  h.keep_rot_snap_field = [this](QLineEdit* field) { rot_snap_value = field; };
  return new EditorMenu(std::move(h), this);
}
