#pragma once

#include "editor_model/world_snapshot.h"
#include "engine/core/node.h"
#include "studio/code_field.h"
#include "studio/script_editor_view.h"
#include "studio/script_highlighter.h"
#include "zollua/zol_value.h"

#include <QAction>
#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class GameMain;
class ZolLuaRuntime;

// What the editor asks of the Studio around it, handed in by whoever mounts
// it. A hook left empty is a Studio without that part.
struct ScriptEditorHost {
  std::function<GameMain*()> game_main;
  // True when the Studio refuses edits now (it says so itself).
  std::function<bool()> refuses_edit;
  // Empty: lines go to standard output.
  std::function<void(const QString& text, int level)> log;
  std::function<void()> scripts_changed;
  // The block a script parented to `parent_id` runs on, nil when unknown.
  std::function<ZolValue(const QString& parent_id)> block_for_script;
  std::function<bool()> has_unsaved_changes;
  // After the world model was put back as it was before a test run.
  std::function<void()> world_restored;
  std::function<void()> mark_world_clean;
  std::function<void(const QString& action)> open_undo_step;
  std::function<void()> close_undo_step;
  std::function<void()> close_tab;
  std::function<void(QMenu* menu)> style_menu;
};

// The content of the Studio's Script tab: edits one world script of the
// world model at a time, writes every change back into its record, checks it
// as it is typed, and test-runs it inside the Studio on a runtime of its own
// that is ticked every frame against the live world.
class ZolLuaScriptEditor : public engine::Node, public ScriptEditorView {
  Q_OBJECT
public:
  enum MenuId : int { MENU_SAVE = 0, MENU_RUN = 1, MENU_DELETE = 2, MENU_STOP = 3 };
  static constexpr const char* FONT_FILE = "addons/fonts/JetBrainsMono-Regular.ttf";
  static constexpr const char* HINT = "Select a script in Explorer (or press \"+ Script\")";

  ZolLuaScriptEditor();
  ~ZolLuaScriptEditor() override;

  // Stores the services of the Studio around it and builds the view.
  void init(ScriptEditorHost host);
  void open_script(const QString& script_id) override;
  // Closes the script in the editor; a test run goes on.
  void clear() override;
  void refresh_theme() override;
  void end_test_run() override { stop(); }
  QString current_script_id() const override { return _script_id; }

  void save();
  void run();
  void stop();
  // Removes the open script from the world model, in one undo step.
  void delete_script();
  void close_tab();
  void on_menu_id(int id);

  // The code font: the shipped monospace font, else the first system one found.
  static QFont code_font(int pixel_size);

  // Parts, for the tests and the caller.
  QWidget* view() const { return _view; }
  CodeField* code() const { return _code; }
  QLabel* name_label() const { return _name; }
  QLabel* runs_on_label() const { return _runs_on; }
  // The header's note of the block the script runs on, as the game gives it.
  QString runs_on_text(const QVariantMap& rec) const;
  QLabel* hint() const { return _hint; }
  QLabel* error_label() const { return _error; }
  QWidget* error_panel() const { return _error_panel; }
  QCheckBox* server_box() const { return _server; }
  QToolButton* menu_button() const { return _menu_button; }
  QToolButton* close_button() const { return _close; }
  QMenu* menu() const { return _menu; }
  ZolLuaRuntime* test_runtime() const { return _runtime.get(); }
  ScriptHighlighter* highlighter() const { return _highlighter; }

protected:
  void process(double delta) override;

private:
  void _build();
  void _set_enabled(bool open);
  std::optional<QVariantMap> _find_record(const QString& id) const;
  void _on_text_changed();
  void _write_back(const QString& text);
  void _live_check(const QString& text);
  void _on_server_toggled(bool on);
  void _show_error(const QString& text);
  void _hide_error();
  void _log(const QString& text, int level);
  static QString _name_of(const QVariantMap& rec);
  // Puts back the blocks and entities as they were before the test run.
  void _take_back_run();

  ScriptEditorHost _host;
  GameMain* _game_main() const { return _host.game_main ? _host.game_main() : nullptr; }
  bool _refuses_edit() const { return _host.refuses_edit && _host.refuses_edit(); }
  QString _script_id;
  std::unique_ptr<ZolLuaRuntime> _runtime;
  // The world before the test run, put back when it stops.
  std::optional<WorldSnapshot> _world_before_run;
  bool _unchanged_before_run = false;
  // The text last written into the record; the same text again writes nothing.
  QString _written;
  bool _loading = false;

  QPointer<QWidget> _view;
  QPointer<QToolButton> _menu_button;
  QPointer<QMenu> _menu;
  QPointer<QLabel> _name;
  QPointer<QLabel> _runs_on;
  QPointer<QCheckBox> _server;
  QPointer<QToolButton> _close;
  QPointer<QLabel> _hint;
  QPointer<CodeField> _code;
  QPointer<QWidget> _error_panel;
  QPointer<QLabel> _error;
  QPointer<ScriptHighlighter> _highlighter;
};
