#pragma once

// What the Studio controller asks of the script editor.
class ScriptEditorView {
public:
  virtual ~ScriptEditorView() = default;

  virtual void refresh_theme() {}
};
