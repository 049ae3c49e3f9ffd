#pragma once

#include <QString>

// What the Studio controller asks of the script editor.
class ScriptEditorView {
public:
  virtual ~ScriptEditorView() = default;

  virtual void refresh_theme() {}
  // The script shown, "" when none.
  virtual QString current_script_id() const { return QString(); }
  virtual void open_script(const QString& script_id) {}
  // Shows no script.
  virtual void clear() {}
  // Ends a running test run and takes back what it changed (a save never
  // writes a test run's changes).
  virtual void end_test_run() {}
};
