// Opening a world script in the script editor.

#include "studio/editor_ui_builder.h"

void EditorUIBuilder::_on_script_selected(const QString& script_id) {
  if (ScriptEditorView* editor = script_editor.get()) editor->open_script(script_id);
  _open_script_tab();
}
