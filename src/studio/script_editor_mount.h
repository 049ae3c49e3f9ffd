#pragma once

class EditorUIBuilder;
class ZolLuaScriptEditor;
struct ScriptEditorHost;

// The controller's services as the script editor asks for them.
ScriptEditorHost script_editor_host(EditorUIBuilder& builder);

// Makes the Studio's script editor once, as the controller's child, and lays
// it over the layout's script view panel.
ZolLuaScriptEditor* mount_script_editor(EditorUIBuilder& builder);
