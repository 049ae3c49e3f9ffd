#pragma once

#include "studio/frame_counter.h"
#include "studio/tabs_delegate.h"

namespace engine {
class Node;
}

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class ExplorerView;
class GameMain;
class Layout;
class QAbstractButton;
class QMenu;
class ScriptEditorView;
class QLabel;
class QLineEdit;
class RenameDialog;
class SettingsWindow;
class ZolLuaConsole;

// The small windows and widgets around the editor's main area: the View and
// Script tabs, the output console and the logging into it, the rename forms,
// the settings window and the frame-rate label. A plain object owned by the
// Studio controller, which reaches it only through its forwarding operations
// and hands it, in its host, the parts of the Studio it works on.
class EditorTabsAndWindows : public QObject, public TabsDelegate {
  Q_OBJECT
public:
  static constexpr int TAB_MIN_W = 110, TAB_MIN_H = 22;
  static constexpr qint64 FPS_QUIET_MS = 1500;

  // Each may be missing (unset, null): what needs it then does nothing.
  struct Host {
    std::function<Layout*()> layout;
    std::function<ExplorerView*()> explorer;
    std::function<ScriptEditorView*()> script_editor;
    std::function<GameMain*()> world;
    // The hub renames a block in the world model and refreshes the tree.
    std::function<void(const QString& block_id, const QString& name)> rename_block;
    std::function<void()> refresh_scripts;
    std::function<void(QMenu*)> style_menu;
    // The console and the settings window are nodes of the Studio's tree.
    std::function<void(engine::Node*)> adopt;
    // The settings window, made for the Studio; null when there is none.
    std::function<SettingsWindow*()> make_settings;
  };

  explicit EditorTabsAndWindows(Host host = {}, QObject* parent = nullptr);

  QString _active_tab = QStringLiteral("view");
  bool _script_tab_open = false;
  QPointer<QAbstractButton> tab_view_btn;
  QPointer<QAbstractButton> tab_script_btn;
  QPointer<ZolLuaConsole> console;
  QPointer<SettingsWindow> settings_window;
  QPointer<QLabel> fps_label;
  qint64 _fps_start_ms = 0;
  QString _gpu_name;
  QPointer<RenameDialog> rename_dialog;
  QPointer<QLineEdit> rename_line;
  QString _rename_target_id;
  QPointer<RenameDialog> script_rename_dialog;
  QPointer<QLineEdit> script_rename_line;
  QString _script_rename_target_id;

  void create_tabs() override;
  QAbstractButton* make_tab_button(const QString& text) override;
  void show_tab(const QString& tab_name) override;
  QString current_tab() const override { return _active_tab; }
  void open_script_tab() override;
  void close_script_tab() override;
  void create_console() override;
  void open_console() override;
  void console_log(const QString& text) override;
  void console_log_level(const QString& text, int level = ConsoleLevel::INFO) override;
  void show_rename_dialog(const QString& block_id) override;
  void on_rename_confirmed() override;
  void show_script_rename_dialog(const QString& script_id) override;
  void on_script_rename_confirmed() override;
  void open_settings() override;
  void ensure_fps_label() override;
  void set_fps_counter_visible(bool enabled) override;
  void update_fps_counter() override;

private:
  RenameDialog* _make_rename_dialog(const QString& title, const QString& placeholder, void (EditorTabsAndWindows::*on_ok)());
  QString _read_gpu_name() const;
  Layout* _layout() const { return _host.layout ? _host.layout() : nullptr; }

  Host _host;

  FrameCounter _frames;
};
