// The 3D view's mouse handling and its right-click menu: the root as they
// see it, made once at start-up.

#include "studio/editor_ui_builder.h"

#include "engine/scene/camera3d.h"
#include "engine/scene/world3d.h"
#include "studio/layout.h"
#include "studio/viewport/editor_viewport_interaction.h"
#include "studio/viewport/viewport_context_menu.h"
#include "studio/viewport/viewport_host.h"
#include "studio/viewport/viewport_menu_commands.h"

#include <QCursor>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace {

// Compares two C strings while compiling, which comparing the pointers would not do. The loop
// stops at the first difference or at the end of a: for "box" and "boxy" it ends at the terminator
// against 'y', and the result is false.
constexpr bool same_text(const char* a, const char* b) {
  for (; *a && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

// The sizes are compared first, so the loop can use one index for both lists.
constexpr bool same_shapes() {
  if (EditorUIBuilder::ADD_SHAPES.size() != viewport_menu::SHAPES.size()) return false;
  for (size_t i = 0; i < viewport_menu::SHAPES.size(); ++i) {
    if (!same_text(EditorUIBuilder::ADD_SHAPES[i], viewport_menu::SHAPES[i])) return false;
  }
  return true;
}

// The controller's ids are the menu's.
static_assert(EditorUIBuilder::VCTX_COPY == viewport_menu::COPY && EditorUIBuilder::VCTX_PASTE == viewport_menu::PASTE &&
              EditorUIBuilder::VCTX_CUT == viewport_menu::CUT && EditorUIBuilder::VCTX_CP == viewport_menu::DUPLICATE &&
              EditorUIBuilder::VCTX_RENAME == viewport_menu::RENAME &&
              EditorUIBuilder::VCTX_REMOVE == viewport_menu::REMOVE &&
              EditorUIBuilder::VCTX_GROUP == viewport_menu::GROUP &&
              EditorUIBuilder::VCTX_ADD_MENU == viewport_menu::ADD_MENU &&
              EditorUIBuilder::VCTX_ADD_BASE == viewport_menu::ADD_BASE &&
              EditorUIBuilder::VCTX_SCRIPT == viewport_menu::SCRIPT &&
              EditorUIBuilder::VCTX_MODEL == viewport_menu::MODEL);
// Adding, renaming or reordering a shape in just one of the two lists stops the build here. Order
// counts because entries are compared position by position.
static_assert(same_shapes());

// The 3D view's right-click menu handing its items to the Studio controller.
class StudioViewportMenuCommands : public ViewportMenuCommands {
public:
  // Takes a plain pointer without owning the controller; it is kept in a guarded pointer.
  explicit StudioViewportMenuCommands(EditorUIBuilder* builder) : _builder(builder) {}

  void on_block_copy(const QString& block_id) override;
  void on_block_cut(const QString& block_id) override;
  void on_block_paste() override;
  void paste_model() override;
  void on_block_duplicate(const QString& block_id, bool at_original) override;
  void on_block_remove(const QString& block_id) override;
  void on_entity_duplicate(const QString& entity_id) override;
  void on_entity_add(const QString& entity_type) override;
  void on_component_add(const QString& kind, const QString& parent_id) override;
  void on_script_new(const QString& parent_id) override;
  void on_group_pressed() override;
  void show_rename_dialog(const QString& block_id) override;
  void add_block(const QString& shape_name) override;
  bool has_block_in_clipboard() override;
  bool has_model_in_clipboard() override;
  void style_popup_menu(QMenu* popup) override;
  QIcon load_icon(const QString& name) override;

private:
  // Turns null when the controller is destroyed. Each method below checks it, so a menu entry
  // chosen late does nothing.
  QPointer<EditorUIBuilder> _builder;
};

// The Studio controller as the 3D view's mouse handling sees it.
class StudioViewportHost : public ViewportHost {
public:
  // The menu commands get the same controller as the host, so both lose it at the same moment.
  explicit StudioViewportHost(EditorUIBuilder* builder) : _builder(builder), _menu_commands(builder) {}

  engine::Camera3D* camera() const override;
  Connector* ensure_connector() override;
  GameMain* game_main() override;
  ExplorerView* explorer() const override;
  bool has_layout() const override;
  QWidget* viewport_panel() const override;
  QWidget* right_panel() const override;
  QWidget* script_view_panel() const override;
  QWidget* curve_panel() const override;
  QWidget* viewport_container() const override;
  QSizeF view_size() const override;
  QPointF mouse_window_pos() const override;
  bool select_whole_model() const override;
  QString active_tab() const override;
  bool team_view_only() const override;
  bool is_tool_active() override;
  bool grid_snap_enabled() const override;
  QString snap_text() override;
  double parse_snap_value(const QString& text) override;
  // Points into the host itself. The caller must not delete it nor keep it longer than the host.
  ViewportMenuCommands* menu_commands() override { return &_menu_commands; }
  void on_entity_selected(const QString& entity_id) override;
  bool handle_pick_target(const QString& block_id) override;
  void hide_light_gizmo() override;
  void refresh_properties_for_selection() override;

private:
  // The controller is watched, not owned. The queries below answer with null, false or another
  // neutral value once it is gone.
  QPointer<EditorUIBuilder> _builder;
  StudioViewportMenuCommands _menu_commands;
};

// The interaction with the host it answers to; both die with the controller.
class OwnedInteraction : public EditorViewportInteraction {
public:
  // The base class is built before _host exists, so it starts with a null host and gets the real
  // one in the constructor's body. The base constructor therefore cannot use its host.
  explicit OwnedInteraction(EditorUIBuilder* b)
      : EditorViewportInteraction(nullptr, b), _host(std::make_unique<StudioViewportHost>(b)) {
    builder = _host.get();
  }

private:
  // Owned here because the base keeps just a plain pointer to it. Members go before the base class
  // does, so the base destructor must not reach through that pointer.
  std::unique_ptr<StudioViewportHost> _host;
};

}  // namespace

// Made once; a later call returns before it allocates anything or touches the input setting.
void EditorUIBuilder::_install_viewport_interaction() {
  if (viewport_interaction) return;
  // The local subclass is stored as its base type, which is all that the rest of the controller
  // can see, as the subclass is private to this file.
  viewport_interaction.set(static_cast<EditorViewportInteraction*>(new OwnedInteraction(this)));
  // The controller routes the window's mouse input to it.
  set_process_input(true);
}

// ---------------------------------------------------------------- right-click menu

void StudioViewportMenuCommands::on_block_copy(const QString& block_id) {
  // The menu commands from here on add no rules of their own. Checks such as view-only belong to
  // the controller's methods, so a command behaves the same from this menu as from elsewhere.
  if (_builder) _builder->_on_block_copy(block_id);
}

void StudioViewportMenuCommands::on_block_cut(const QString& block_id) {
  if (_builder) _builder->_on_block_cut(block_id);
}

void StudioViewportMenuCommands::on_block_paste() {
  if (_builder) _builder->_on_block_paste();
}

void StudioViewportMenuCommands::paste_model() {
  if (_builder) _builder->_paste_model();
}

void StudioViewportMenuCommands::on_block_duplicate(const QString& block_id, bool at_original) {
  if (_builder) _builder->_on_block_duplicate(block_id, at_original);
}

void StudioViewportMenuCommands::on_block_remove(const QString& block_id) {
  if (_builder) _builder->_on_block_remove(block_id);
}

void StudioViewportMenuCommands::on_entity_duplicate(const QString& entity_id) {
  if (_builder) _builder->_on_entity_duplicate(entity_id);
}

// The type is passed on unchanged, and so is the kind of a component below; neither is checked
// here.
void StudioViewportMenuCommands::on_entity_add(const QString& entity_type) {
  if (_builder) _builder->_on_entity_add(entity_type);
}

void StudioViewportMenuCommands::on_component_add(const QString& kind, const QString& parent_id) {
  if (_builder) _builder->_on_component_add(kind, parent_id);
}

// Leads to the same creation path as the explorer's command, with its view-only check and the
// opening of the script tab.
void StudioViewportMenuCommands::on_script_new(const QString& parent_id) {
  if (_builder) _builder->_on_script_new(parent_id);
}

void StudioViewportMenuCommands::on_group_pressed() {
  if (_builder) _builder->_on_group_pressed();
}

void StudioViewportMenuCommands::show_rename_dialog(const QString& block_id) {
  if (_builder) _builder->_show_rename_dialog(block_id);
}

void StudioViewportMenuCommands::add_block(const QString& shape_name) {
  if (_builder) _builder->_add_block(shape_name);
}

// Without a controller both clipboard questions are answered with false, so nothing appears to be
// available for pasting.
bool StudioViewportMenuCommands::has_block_in_clipboard() { return _builder && _builder->_has_block_in_clipboard(); }

bool StudioViewportMenuCommands::has_model_in_clipboard() { return _builder && _builder->_has_model_in_clipboard(); }

void StudioViewportMenuCommands::style_popup_menu(QMenu* popup) {
  if (_builder) _builder->_style_popup_menu(popup);
}

// An empty QIcon is a valid value for a menu action, so callers need no special case.
QIcon StudioViewportMenuCommands::load_icon(const QString& name) {
  return _builder ? _builder->_load_icon(name) : QIcon();
}

// ---------------------------------------------------------------- mouse handling

engine::Camera3D* StudioViewportHost::camera() const { return _builder ? _builder->camera_ref.data() : nullptr; }

// Not const, because the controller may search for the hub and store what it finds. The plain
// getters around it just read a reference.
Connector* StudioViewportHost::ensure_connector() { return _builder ? _builder->_ensure_connector() : nullptr; }

// Goes through the hub as well, so it can start the same search, and it is null when there is no
// hub.
GameMain* StudioViewportHost::game_main() { return _builder ? _builder->_get_game_main() : nullptr; }

ExplorerView* StudioViewportHost::explorer() const { return _builder ? _builder->my_explorer.get() : nullptr; }

// Tests the controller before its layout. The three panel getters that use it can then follow both
// pointers without checking again.
bool StudioViewportHost::has_layout() const { return _builder && _builder->layout; }

// Null both without a layout and after the panel itself has been destroyed, so callers have to
// test the result.
QWidget* StudioViewportHost::viewport_panel() const {
  return has_layout() ? _builder->layout->viewport_panel_ref.data() : nullptr;
}

QWidget* StudioViewportHost::right_panel() const { return has_layout() ? _builder->layout->right_panel.data() : nullptr; }

QWidget* StudioViewportHost::script_view_panel() const {
  return has_layout() ? _builder->layout->script_view_panel.data() : nullptr;
}

// The curve maker is held as a general object. The cast gives null when there is none or when it
// is not a widget.
QWidget* StudioViewportHost::curve_panel() const {
  return _builder ? qobject_cast<QWidget*>(_builder->curve_maker.object()) : nullptr;
}

QWidget* StudioViewportHost::viewport_container() const {
  return _builder ? _builder->viewport_container.data() : nullptr;
}

QSizeF StudioViewportHost::view_size() const {
  // The view's size follows its container; the camera is told it.
  if (!_builder || !_builder->viewport_ref || !_builder->camera_ref) return {};
  // The size comes from the camera, not from the container widget, so that positions in the view
  // are measured against the size the camera works with. Without a view or camera the result is an
  // invalid QSizeF, not 0×0.
  const engine::vec2 s = _builder->camera_ref->viewport_size();
  return QSizeF(s.x, s.y);
}

// The cursor's screen position is converted to the top-level window's coordinates, not the
// panel's. With the window's origin at (100, 50) and the cursor at (340, 250) the result is (240,
// 200). Without a panel it is (0, 0), which is also a real position.
QPointF StudioViewportHost::mouse_window_pos() const {
  QWidget* panel = viewport_panel();
  if (!panel) return {};
  return QPointF(panel->window()->mapFromGlobal(QCursor::pos()));
}

bool StudioViewportHost::select_whole_model() const { return _builder && _builder->select_whole_model; }

// The fallback names a tab, so code that compares the name still gets a usable one.
QString StudioViewportHost::active_tab() const {
  return _builder ? _builder->_active_tab() : QStringLiteral("view");
}

// Reads the team flag alone. The wider refusal check, which the editing commands use, is not asked
// here.
bool StudioViewportHost::team_view_only() const { return _builder && _builder->team_view_only; }

bool StudioViewportHost::is_tool_active() { return _builder && _builder->_is_tool_active(); }

bool StudioViewportHost::grid_snap_enabled() const { return _builder && _builder->grid_snap_enabled; }

// Text and number are separate calls: this gives the snap field's text, and the next one turns
// such text into a value.
QString StudioViewportHost::snap_text() { return _builder ? _builder->_get_snap_text() : QString(); }

double StudioViewportHost::parse_snap_value(const QString& text) {
  // The controller's own parser is used, so that the mouse handling and the rest of the Studio
  // read the same text alike.
  return _builder ? _builder->_parse_snap_value(text) : 0.0;
}

void StudioViewportHost::on_entity_selected(const QString& entity_id) {
  if (_builder) _builder->_on_entity_selected(entity_id);
}

// While a parent, primary or weld choice is pending, the clicked block is the answer to it and not
// a new selection. True tells the caller that the click was used up.
bool StudioViewportHost::handle_pick_target(const QString& block_id) {
  if (!_builder) return false;
  // Worked out before the pick is handled and kept, because handling it may clear these ids.
  // Testing them afterwards could then report a used click as unused.
  const bool pending = !_builder->_picking_parent_for.isEmpty() || !_builder->_picking_primary_for.isEmpty() ||
                       !_builder->_picking_weld_for.isEmpty();
  if (pending) _builder->_handle_pick_target(block_id);
  return pending;
}

void StudioViewportHost::hide_light_gizmo() {
  if (_builder) _builder->_hide_light_gizmo();
}

// The panel is refreshed on request of the mouse handling; changing the selection through the host
// does not do it here.
void StudioViewportHost::refresh_properties_for_selection() {
  if (_builder) _builder->_refresh_properties_for_selection();
}
