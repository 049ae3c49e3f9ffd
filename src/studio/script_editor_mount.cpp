/*
 * Ties the script editor to the Studio controller. The hooks reach the controller through a
 * guarded pointer, so one called after the controller is destroyed finds null and does nothing,
 * answers with an empty value, or prints to the engine's console instead. Mounting makes the
 * editor, gives it these hooks and records it on the controller, and that record is what makes a
 * second call return the same editor.
 */
#include "studio/script_editor_mount.h"

#include "engine/core/console.h"
#include "studio/editor_ui_builder.h"
#include "studio/layout.h"
#include "studio/project_controller.h"
#include "studio/script_editor.h"

#include <QPointer>
#include <QVBoxLayout>

ScriptEditorHost script_editor_host(EditorUIBuilder& builder) {
  QPointer<EditorUIBuilder> b(&builder);
  ScriptEditorHost h;
  h.game_main = [b]() -> GameMain* { return b ? b->_get_game_main() : nullptr; };
  h.refuses_edit = [b] { return b && b->view_only.refuses(); };
  h.log = [b](const QString& text, int level) {
    if (b) b->_console_log_level(text, level);
    else engine::print(QStringLiteral("[ZolLua] ") + text);
  };
  h.scripts_changed = [b] {
    if (b) b->_refresh_scripts_in_explorer();
  };
  h.block_for_script = [b](const QString& parent_id) { return b ? b->_get_block_for_script(parent_id) : ZolValue(); };
  h.has_unsaved_changes = [b] { return b && b->unsaved.has_changes(); };
  h.world_restored = [b] {
    if (b) b->_resync_after_restore(nullptr);
  };
  h.mark_world_clean = [b] {
    if (b) b->project_controller()->mark_clean();
  };
  h.open_undo_step = [b](const QString& action) {
    if (b) b->_push_undo(action);
  };
  h.close_undo_step = [b] {
    if (b) b->_finish_undo();
  };
  h.close_tab = [b] {
    if (b) b->_close_script_tab();
  };
  h.style_menu = [b](QMenu* menu) {
    if (b) b->_style_popup_menu(menu);
  };
  return h;
}

ZolLuaScriptEditor* mount_script_editor(EditorUIBuilder& builder) {
  if (auto* existing = qobject_cast<ZolLuaScriptEditor*>(builder.script_editor.object())) return existing;
  auto* editor = new ZolLuaScriptEditor();
  builder.add_child(editor);
  // init builds the view, so it has to run before view() is laid out below.
  editor->init(script_editor_host(builder));
  builder.script_editor.set(editor);
  QWidget* panel = builder.layout ? builder.layout->script_view_panel.data() : nullptr;
  // The editor is already recorded here, so it is returned even though its view has no panel to go
  // into.
  if (!panel) {
    engine::print(QStringLiteral("❌ script_view_panel not found in Layout!"));
    return editor;
  }
  auto* box = qobject_cast<QVBoxLayout*>(panel->layout());
  if (!box) {
    box = new QVBoxLayout(panel);
    box->setContentsMargins(0, 0, 0, 0);
  }
  box->addWidget(editor->view());
  return editor;
}
