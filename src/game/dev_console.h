#pragma once

// The developer console: a text console over the game view, opened with the
// backquote key, in which the player types commands (frame rate, position,
// network, build, movement aids, time of day, respawn, quit and, for
// administrators, kick and ban). World-script output is written to it too.
//
// Its work is spread over several units by concern:
//   dev_console.cpp           the log, the recall list, entering, open and close
//   dev_console_commands.cpp  the command table and the administrator rule
//   dev_console_view.cpp      the panel, its log view and field, the keys

#include "client/console_overlay.h"
#include "engine/math/color.h"

#include <QFrame>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTextEdit>
#include <functional>

class ClientSession;
class HudRoot;
class NetworkManager;
namespace engine::ui {
class Layer;
}

class DevConsole : public ConsoleOverlay {
  Q_OBJECT
public:
  static constexpr int MAX_LINES = 300;
  static constexpr int MAX_HISTORY = 50;
  // Above the in-game menu and the chat, under the terms gate.
  static constexpr int LAYER = 70;
  static constexpr double HEIGHT_SHARE = 0.85;
  static constexpr int MARGIN = 8;
  static constexpr int LOG_TEXT_SIZE = 16;
  static constexpr int LOG_MIN_HEIGHT = 200;
  static constexpr int FIELD_MIN_HEIGHT = 34;
  static constexpr int FIELD_TEXT_SIZE = 12;
  static constexpr const char* TITLE = "Developer Console";
  static constexpr const char* PLACEHOLDER = "Command";
  static constexpr const char* GREETING = "Zolvar dev console. Type /help for commands.";
  static constexpr const char* EXIT_REASON = "dev console /quit";
  static constexpr double SPEED_MIN = 0.1;
  static constexpr double SPEED_MAX = 200.0;

  static const engine::Color SYSTEM_COLOR;
  static const engine::Color ERROR_COLOR;
  static const engine::Color ECHO_COLOR;
  static const engine::Color SCRIPT_COLOR;
  static const engine::Color SCRIPT_ERROR_COLOR;
  static const engine::Color DEFAULT_COLOR;
  static const QStringList ADMIN_ROLES;

  // What the console talks to besides the HUD; any may be missing.
  struct Services {
    HudRoot* root = nullptr;
    QPointer<ClientSession> session;
    QPointer<NetworkManager> transport;
    // Ends the program; by default the scene tree's quit.
    std::function<void()> quit;
  };

  struct Line {
    QString text;
    engine::Color colour;
  };

  DevConsole();
  explicit DevConsole(Services services);
  ~DevConsole() override;

  // --- ConsoleOverlay
  void setup(OverlayHost* host) override;
  void open() override;
  void close() override;
  bool is_open() const override { return _open; }
  void log_line(const QString& text, const engine::Color& colour) override;
  void bring_to_front() override;

  // Enter in the field: the field's text is taken as a command.
  void submit();
  // Enters one line as if typed and entered.
  void enter(const QString& line);
  // Up and Down in the field.
  void recall_older();
  void recall_newer();
  // The administrator rule.
  bool is_admin() const;

  const QList<Line>& lines() const { return _lines; }
  QStringList texts() const;
  const QStringList& history() const { return _history; }
  int history_index() const { return _history_index; }
  // The field's text (kept without a widget, too).
  QString field_text() const;
  void set_field_text(const QString& text);

  // --- the controls (null without a widget to draw over)
  QFrame* panel() const { return _panel; }
  QTextEdit* log_view() const { return _log_view; }
  QLineEdit* field() const { return _field; }

  void input(engine::InputEvent& event) override;

private:
  // dev_console_commands.cpp
  void _execute(const QString& line);
  void _system(const QString& text) { log_line(text, SYSTEM_COLOR); }
  void _error(const QString& text) { log_line(text, ERROR_COLOR); }
  bool _admin_or_refuse();
  void _help();
  void _fps();
  void _pos();
  void _tp(const QStringList& args);
  void _speed(const QStringList& args);
  void _noclip();
  void _fly();
  void _time(const QStringList& args);
  void _respawn();
  void _net();
  void _version();
  void _kick_or_ban(const QStringList& args, bool ban);
  void _quit();

  // dev_console_view.cpp
  void _build(QWidget* over);
  void _view_append(const Line& line);
  void _view_redraw();
  void _scroll_to_end();
  void _focus_field();
  void _caret_to_end();
  bool _field_holds_keys() const;

  Services _services;
  OverlayHost* _host = nullptr;
  bool _open = false;
  bool _registered = false;
  QList<Line> _lines;
  QStringList _history;
  int _history_index = -1;
  QString _browse_saved;
  QString _field_text;

  QPointer<engine::ui::Layer> _layer;
  QPointer<QFrame> _panel;
  QPointer<QTextEdit> _log_view;
  QPointer<QLineEdit> _field;
};
