#pragma once

// The developer console until the real one is built: shows and hides like
// it, holding the controls while shown, on a panel that names it.

#include "client/console_overlay.h"
#include "game/placeholder_panel.h"

#include <memory>

class PlaceholderConsole : public ConsoleOverlay {
  Q_OBJECT
public:
  PlaceholderConsole();
  ~PlaceholderConsole() override;

  void setup(OverlayHost* host) override;
  // Refused while the menu is open; takes over from an open chat input.
  void open() override;
  void close() override;
  bool is_open() const override { return _panel && _panel->is_open(); }
  void bring_to_front() override;

private:
  OverlayHost* _host = nullptr;
  std::unique_ptr<PlaceholderPanel> _panel;
};
