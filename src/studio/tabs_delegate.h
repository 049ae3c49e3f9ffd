#pragma once

#include <QString>

class QAbstractButton;

// The level of an output console line.
struct ConsoleLevel {
  enum Value : int { INFO = 0, WARN = 1, ERROR = 2 };
};

// What the Studio controller forwards to its tabs-and-windows object (tabs,
// output console, rename dialogs, settings window, frame counter). Defaults
// are what the facades give while the object is missing.
class TabsDelegate {
public:
  virtual ~TabsDelegate() = default;

  virtual void create_tabs() {}
  // Null: the controller makes a plain button.
  virtual QAbstractButton* make_tab_button(const QString& text) { return nullptr; }
  virtual void show_tab(const QString& tab_name) {}
  // "view" or "script".
  virtual QString current_tab() const { return QStringLiteral("view"); }
  virtual void open_script_tab() {}
  virtual void close_script_tab() {}
  virtual void create_console() {}
  virtual void open_console() {}
  virtual void console_log(const QString& text) {}
  virtual void console_log_level(const QString& text, int level = ConsoleLevel::INFO) {}
  virtual void show_rename_dialog(const QString& block_id) {}
  virtual void on_rename_confirmed() {}
  virtual void show_script_rename_dialog(const QString& script_id) {}
  virtual void on_script_rename_confirmed() {}
  virtual void open_settings() {}
  virtual void ensure_fps_label() {}
  virtual void set_fps_counter_visible(bool enabled) {}
  virtual void update_fps_counter() {}
};
