#pragma once

// The in-game menu until the real one is built: opens and closes, holding the
// controls while open, on a panel that names it.

#include "client/menu_overlay.h"
#include "game/placeholder_panel.h"

#include <memory>

class PlaceholderMenu : public MenuOverlay {
  Q_OBJECT
public:
  PlaceholderMenu();
  ~PlaceholderMenu() override;

  void setup(OverlayHost* host, MenuRoot* root) override;
  void open() override;
  void close() override;
  bool is_open() const override { return _panel && _panel->is_open(); }
  void bring_to_front() override;

private:
  std::unique_ptr<PlaceholderPanel> _panel;
};
