/*
 * Passes the viewport context menu's commands on to the Studio controller, one method to one call,
 * and does nothing once the controller is gone. Before that, compile-time checks compare the
 * menu's ids and shape names with the controller's. The two sets are declared separately, and a
 * change to only one of them stops the build here.
 */
#include "studio/studio_viewport_menu_commands.h"

#include "studio/editor_ui_builder.h"
#include "studio/viewport/viewport_context_menu.h"


namespace {

// Compares the characters, since == on two char pointers would compare addresses. The loop stops
// at the first difference or at the end of a: for "Box" and "Boxy" it stops at the terminator
// against 'y' and gives false.
constexpr bool same_text(const char* a, const char* b) {
  for (; *a && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

constexpr bool same_shapes() {
  // Comes first so that the loop can index both lists by one counter without running past the
  // shorter one.
  if (EditorUIBuilder::ADD_SHAPES.size() != viewport_menu::SHAPES.size()) return false;
  for (size_t i = 0; i < viewport_menu::SHAPES.size(); ++i) {
    // Position counts: the same names in a different order fail the check.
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
// Evaluated by the compiler, so it costs nothing at run time.
static_assert(same_shapes());

}  // namespace

void StudioViewportMenuCommands::on_block_copy(const QString& block_id) {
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
  // The flag is handed on unchanged; where the copy ends up is decided in the controller.
  if (_builder) _builder->_on_block_duplicate(block_id, at_original);
}

void StudioViewportMenuCommands::on_block_remove(const QString& block_id) {
  if (_builder) _builder->_on_block_remove(block_id);
}

void StudioViewportMenuCommands::on_entity_duplicate(const QString& entity_id) {
  if (_builder) _builder->_on_entity_duplicate(entity_id);
}

void StudioViewportMenuCommands::on_entity_add(const QString& entity_type) {
  if (_builder) _builder->_on_entity_add(entity_type);
}

void StudioViewportMenuCommands::on_component_add(const QString& kind, const QString& parent_id) {
  if (_builder) _builder->_on_component_add(kind, parent_id);
}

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

// False also when the controller is gone, so the menu sees an empty clipboard then.
bool StudioViewportMenuCommands::has_block_in_clipboard() { return _builder && _builder->_has_block_in_clipboard(); }

bool StudioViewportMenuCommands::has_model_in_clipboard() { return _builder && _builder->_has_model_in_clipboard(); }

void StudioViewportMenuCommands::style_popup_menu(QMenu* popup) {
  // Without a controller the menu keeps the style it came with and still works.
  if (_builder) _builder->_style_popup_menu(popup);
}

QIcon StudioViewportMenuCommands::load_icon(const QString& name) {
  // The fallback is a null QIcon, which Qt shows as no icon.
  return _builder ? _builder->_load_icon(name) : QIcon();
}
