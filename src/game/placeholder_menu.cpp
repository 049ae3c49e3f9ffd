/*
 * Stands in for the menu by forwarding open, close and raise to a panel created in setup, and
 * ignores them before that.
 */
#include "game/placeholder_menu.h"

PlaceholderMenu::PlaceholderMenu() = default;
PlaceholderMenu::~PlaceholderMenu() = default;

void PlaceholderMenu::setup(OverlayHost* host, MenuRoot*) {
  // The menu root is not used; the panel needs only the host.
  _panel = std::make_unique<PlaceholderPanel>(this, host, QStringLiteral("Menu"),
                                              QStringLiteral("The in-game menu is not built yet. Esc resumes the game."));
}

void PlaceholderMenu::open() {
  if (_panel) _panel->set_open(true);
}

void PlaceholderMenu::close() {
  if (_panel) _panel->set_open(false);
}

void PlaceholderMenu::bring_to_front() {
  if (_panel) _panel->raise();
}
