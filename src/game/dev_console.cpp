/*
 * Keeps the console's state apart from its widgets: the log, the recall list and the field's text
 * live in members, and the panel, when there is one, mirrors them. An entered line is cleared from
 * the field, added to the recall list, echoed to the log and only then executed, so its output
 * follows the echo. Opening and closing also block and release the player's input through the
 * host.
 */
#include "game/dev_console.h"

#include "client/chat_overlay.h"
#include "client/overlay_host.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/layer.h"
#include "game/hud_root.h"

#include <QLineEdit>

const engine::Color DevConsole::SYSTEM_COLOR(0.72f, 0.78f, 0.74f);
const engine::Color DevConsole::ERROR_COLOR(1.0f, 0.55f, 0.5f);
const engine::Color DevConsole::ECHO_COLOR(0.65f, 0.85f, 0.68f);
const engine::Color DevConsole::SCRIPT_COLOR(0.86f, 0.93f, 0.88f);
const engine::Color DevConsole::SCRIPT_ERROR_COLOR(1.0f, 0.55f, 0.5f);
const engine::Color DevConsole::DEFAULT_COLOR(0.88f, 0.92f, 0.88f);
// Entries must stay in lower case, because is_admin() lower-cases the session's role before
// looking it up.
const QStringList DevConsole::ADMIN_ROLES = {QStringLiteral("admin"), QStringLiteral("elder admin"),
                                             QStringLiteral("senior admin"), QStringLiteral("owner"),
                                             QStringLiteral("game owner")};

DevConsole::DevConsole() : DevConsole(Services{}) {}

DevConsole::DevConsole(Services services) : _services(std::move(services)) { set_process_input(true); }

DevConsole::~DevConsole() = default;

void DevConsole::setup(OverlayHost* host) {
  _host = host;
  // The panel is built once and only if the host has a widget to draw over; without one the log
  // and field text still work.
  if (!_layer) {
    if (QWidget* over = host ? host->overlay_widget() : nullptr) _build(over);
  }
  _system(QString::fromLatin1(GREETING));
}

// --- open and close

void DevConsole::open() {
  if (_open || (_host && _host->is_menu_open())) return;
  if (ChatOverlay* chat = _host ? _host->chat_overlay() : nullptr; chat && chat->is_input_open()) {
    chat->close_input_silent();
  }
  _open = true;
  set_field_text(QString());
  _history_index = -1;
  _browse_saved.clear();
  if (_panel) _panel->show();
  bring_to_front();
  _focus_field();
  if (_host) _host->block_player_input(true);
  // The console registers with the HUD root on its first opening, and the flag keeps later
  // openings from doing it again.
  if (!_registered && _services.root) {
    _registered = true;
    _services.root->register_dev_console(this);
  }
}

void DevConsole::close() {
  if (!_open) return;
  _open = false;
  if (_panel) _panel->hide();
  if (_field) _field->clearFocus();
  if (_host) _host->block_player_input(false);
}

void DevConsole::bring_to_front() {
  if (_layer) _layer->raise();
}

// --- the log

void DevConsole::log_line(const QString& text, const engine::Color& colour) {
  _lines.push_back({text, colour});
  // Up to 300 lines the view just gains one. Beyond that the oldest lines go, and the view is
  // redrawn because appending cannot remove them.
  if (_lines.size() <= MAX_LINES) {
    _view_append(_lines.back());
  } else {
    _lines.erase(_lines.begin(), _lines.begin() + (_lines.size() - MAX_LINES));
    _view_redraw();
  }
  _scroll_to_end();
}

QStringList DevConsole::texts() const {
  QStringList out;
  out.reserve(_lines.size());
  for (const Line& l : _lines) out << l.text;
  return out;
}

// --- entering

QString DevConsole::field_text() const { return _field ? _field->text() : _field_text; }

void DevConsole::set_field_text(const QString& text) {
  _field_text = text;
  if (_field) _field->setText(text);
  _caret_to_end();
}

void DevConsole::submit() { enter(field_text()); }

void DevConsole::enter(const QString& typed) {
  const QString line = typed.trimmed();
  set_field_text(QString());
  _history_index = -1;
  _browse_saved.clear();
  if (line.isEmpty()) return;
  _history << line;
  while (_history.size() > MAX_HISTORY) _history.removeFirst();
  log_line(QStringLiteral("> ") + line, ECHO_COLOR);
  _execute(line);
  // The command may have closed the console, or the line may have been entered while it was
  // closed, so focus is taken only when open.
  if (_open) _focus_field();
}

// --- recall

void DevConsole::recall_older() {
  if (_history.isEmpty()) return;
  // Index -1 means not browsing. The first step saves the unfinished text and shows the newest
  // entry; with three entries the index goes 2, 1, 0 and then stays at 0.
  if (_history_index < 0) {
    _browse_saved = field_text();
    _history_index = int(_history.size()) - 1;
  } else if (_history_index > 0) {
    --_history_index;
  }
  set_field_text(_history.at(_history_index));
}

void DevConsole::recall_newer() {
  if (_history_index < 0) return;
  if (_history_index < int(_history.size()) - 1) {
    ++_history_index;
    set_field_text(_history.at(_history_index));
    return;
  }
  // Stepping past the newest entry ends browsing and brings back the text saved when it began.
  _history_index = -1;
  set_field_text(_browse_saved);
  _browse_saved.clear();
}
