#pragma once

// What the in-game overlays ask of the heads-up display that owns them.

class ChatOverlay;
class ConsoleOverlay;
class QWidget;

class OverlayHost {
public:
  virtual ~OverlayHost() = default;
  // True while an overlay holds the controls: the player stops and the pointer is freed.
  virtual void block_player_input(bool blocked) = 0;
  virtual bool is_menu_open() const = 0;
  virtual void respawn_player() = 0;
  // The chat panel, or null (an overlay that takes over closes its input).
  virtual ChatOverlay* chat_overlay() const = 0;
  // The developer console, or null.
  virtual ConsoleOverlay* console_overlay() const { return nullptr; }
  // The widget the overlays draw over; null without a window.
  virtual QWidget* overlay_widget() const = 0;
};
