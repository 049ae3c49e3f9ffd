// The HUD's keys: Escape before every control, backquote and Tab once no
// control took them. Presses only, never repeats.

#include "client/chat_overlay.h"
#include "client/console_overlay.h"
#include "client/player_list_overlay.h"
#include "game/hud.h"

#include <QKeyEvent>

namespace {
// Where the keys lie on the keyboard, by the platform's scan codes, for
// layouts on which they mean something else.
#if defined(Q_OS_WIN)
constexpr quint32 SCAN_ESCAPE = 0x01;
constexpr quint32 SCAN_BACKQUOTE = 0x29;
#elif defined(Q_OS_MACOS)
constexpr quint32 SCAN_ESCAPE = 0;
constexpr quint32 SCAN_BACKQUOTE = 0;
#else
// X11 key codes.
constexpr quint32 SCAN_ESCAPE = 9;
constexpr quint32 SCAN_BACKQUOTE = 49;
#endif

const QKeyEvent* fresh_press(const engine::InputEvent& event) {
  if (!event.event || event.event->type() != QEvent::KeyPress) return nullptr;
  const auto* key = static_cast<const QKeyEvent*>(event.event);
  return key->isAutoRepeat() ? nullptr : key;
}

bool is_key(const QKeyEvent* key, int code, quint32 scan) {
  return key->key() == code || (scan != 0 && key->nativeScanCode() == scan);
}
}  // namespace

void Hud::input(engine::InputEvent& event) {
  const QKeyEvent* key = fresh_press(event);
  if (key && is_key(key, Qt::Key_Escape, SCAN_ESCAPE)) event.handled = _escape();
}

void Hud::unhandled_input(engine::InputEvent& event) {
  const QKeyEvent* key = fresh_press(event);
  if (!key) return;
  if (is_key(key, Qt::Key_QuoteLeft, SCAN_BACKQUOTE)) event.handled = _backquote();
  else if (key->key() == Qt::Key_Tab) event.handled = _tab();
}

bool Hud::_escape() {
  if (_dev_console && _dev_console->is_open()) _dev_console->close();
  else if (_chat_panel && _chat_panel->is_input_open()) _chat_panel->close_input();
  else if (_chat_panel && _chat_panel->is_history_visible()) _chat_panel->hide_history();
  else toggle_menu(!is_menu_open());
  return true;
}

bool Hud::_backquote() {
  if (!_dev_console || is_menu_open()) return false;
  if (_chat_panel && _chat_panel->is_input_open()) _chat_panel->close_input_silent();
  _dev_console->toggle();
  return true;
}

bool Hud::_tab() {
  if (!_players_panel) return false;
  _players_panel->toggle();
  return true;
}
