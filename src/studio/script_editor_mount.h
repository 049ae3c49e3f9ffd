#pragma once

class EditorUIBuilder;
class ZolLuaScriptEditor;

// Makes the Studio's script editor once, as the controller's child, and lays
// it over the layout's script view panel.
ZolLuaScriptEditor* mount_script_editor(EditorUIBuilder& builder);
