/*
 * Stands in for the console by passing each call to a panel that setup creates; before setup the
 * calls do nothing.
 */
#include "game/placeholder_console.h"

#include "client/chat_overlay.h"
#include "client/overlay_host.h"

PlaceholderConsole::PlaceholderConsole() = default;
PlaceholderConsole::~PlaceholderConsole() = default;

void PlaceholderConsole::setup(OverlayHost* host) {
  _host = host;
  _panel = std::make_unique<PlaceholderPanel>(this, host, QStringLiteral("Developer console"),
                                              QStringLiteral("The developer console is not built yet. ` or Esc closes it."));
}

void PlaceholderConsole::open() {
  // A second open stops here, so it does not close the chat input again.
  if (!_panel || _panel->is_open() || (_host && _host->is_menu_open())) return;
  // The chat input gives way before the panel blocks the player's input.
  if (ChatOverlay* chat = _host ? _host->chat_overlay() : nullptr; chat && chat->is_input_open()) chat->close_input_silent();
  _panel->set_open(true);
}

void PlaceholderConsole::close() {
  if (_panel) _panel->set_open(false);
}

void PlaceholderConsole::bring_to_front() {
  if (_panel) _panel->raise();
}
