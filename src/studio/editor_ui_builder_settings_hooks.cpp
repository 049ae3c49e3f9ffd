// What the settings window changes at run time: theme, interface scale,
// shadows and the day cycle.

#include "studio/editor_ui_builder.h"

#include "engine/core/console.h"
#include "engine/ui/windows.h"
#include "shell/settings.h"
#include "shell/themed_sheet.h"
#include "shell/ui_scale.h"
#include "studio/layout.h"
#include "studio/new_window_scaler.h"
#include "studio/settings_window.h"
#include "studio/viewport/connector.h"
#include "world/day_cycle.h"

using engine::print;

namespace {

// Covers the layout, the menu, this object and the windows below the tree's root in turn. Each of
// the optional parts is skipped while it does not exist, so the call also works early in start-up.
void scale_frame_and_windows(EditorUIBuilder& b, double scale) {
  if (b.layout) b.layout->apply_ui_scale(scale);
  if (MenuDelegate* menu = b.menu_manager.get()) menu->apply_ui_scale();
  UIScale::apply(&b, scale);
  if (engine::SceneTree* t = b.tree()) UIScale::apply_windows(t->root(), scale);
}

// Windows and popups built during the first frames are scaled too.
engine::Task<> scale_again_later(EditorUIBuilder* b) {
  // The scale is read from the settings again after the two frames, so a value changed in between
  // is the one applied.
  co_await b->tree()->next_frame(b, 2);
  scale_frame_and_windows(*b, Settings::get_ui_content_scale());
}

}  // namespace

// Scaling comes first and the restyle after it. The explorer and the script editor are then
// refreshed through their own calls, as the sheet alone does not cover them.
void EditorUIBuilder::apply_ui_theme() {
  scale_frame_and_windows(*this, Settings::get_ui_content_scale());
  // The frame, ribbon, properties and console, with their popups and windows.
  themed_sheet::restyle(_window ? _window.data() : engine::ui::Windows::main_window());
  if (ExplorerView* e = my_explorer.get()) e->refresh_theme();
  if (ScriptEditorView* s = script_editor.get()) s->refresh_theme();
  _show_toast(QStringLiteral("Theme: ") + Settings::get_editor_theme());
}

// The existing widgets are scaled at once, even without a tree. The scaler for new windows and the
// later second pass both need the tree, so they come after the check.
void EditorUIBuilder::_apply_ui_scale_to_ui() {
  scale_frame_and_windows(*this, Settings::get_ui_content_scale());
  if (!tree()) return;
  // The search among direct children keeps repeated scale changes from adding a second scaler. It
  // relies on the scaler being parented to this object, not deeper down.
  if (!findChild<NewWindowScaler*>(QString(), Qt::FindDirectChildrenOnly)) new NewWindowScaler(tree(), this);
  scale_again_later(this);
}

// The shadow switch is applied to the whole scene from the root; without a tree the call does
// nothing.
void EditorUIBuilder::_apply_shadows_enabled(bool enabled) {
  if (engine::SceneTree* t = tree()) SettingsWindow::set_sun_shadows(t->root(), enabled);
}

// The setting is stored even when no cycle exists yet, because _setup_day_cycle reads it when it
// makes one. The cycle takes the opposite flag: enabled = true becomes paused = false.
void EditorUIBuilder::_set_day_cycle_enabled(bool enabled) {
  Settings::set_day_cycle(enabled);
  if (day_cycle) day_cycle->set_paused(!enabled);
  print(QStringLiteral("🌅 Day cycle: %1").arg(enabled ? QStringLiteral("true") : QStringLiteral("false")));
}

// Stored first, then passed to a running cycle, so the new length takes effect without a restart.
void EditorUIBuilder::_set_day_length(double seconds) {
  Settings::set_day_cycle_length(seconds);
  if (day_cycle) day_cycle->set_day_length(seconds);
}

// The settings window gets callbacks instead of calling this class by name. They capture this
// object, so it must outlive the window's use of them. A change of units refreshes the snap field
// before the grid snap is handed to the hub.
void EditorUIBuilder::_give_settings_effects(SettingsWindow& window) {
  SettingsWindow::Effects& e = window.effects;
  e.units = [this] {
    _refresh_snap_field_for_units();
    _apply_grid_snap_to_connector();
  };
  e.fps_counter = [this](bool on) { _set_fps_counter_visible(on); };
  e.ui_scale = [this] { _apply_ui_scale_to_ui(); };
  e.theme = [this] { apply_ui_theme(); };
  e.shadows = [this](bool on) { _apply_shadows_enabled(on); };
  e.day_cycle = [this](bool on) { _set_day_cycle_enabled(on); };
  e.day_length = [this](double seconds) { _set_day_length(seconds); };
}

void EditorUIBuilder::_setup_day_cycle() {
  // A cycle already queued for deletion does not count as present, so a new one can take its
  // place. Without a hub nothing is made, and a later call can still succeed.
  if (day_cycle && !day_cycle->is_queued_for_deletion()) return;
  if (!connector_ref) return;
  // The second argument is the paused state, hence the negation of the setting.
  auto* cycle = new DayCycle(Settings::get_day_cycle_length(), !Settings::get_day_cycle());
  add_child(cycle);
  day_cycle = cycle;
  // Pushes the start hour to the hub at once.
  cycle->setup(connector_ref);
}
