#pragma once

// What the HUD asks of the game scene's root. Every operation is optional;
// the defaults mean "not offered".

#include <QString>

class ConsoleOverlay;
class LocalPlayer;

class HudRoot {
public:
  virtual ~HudRoot() = default;

  virtual bool is_client_mode() const { return false; }
  // The local player now, or null.
  virtual LocalPlayer* local_player() const { return nullptr; }
  // While open the player's input is off and the pointer free.
  virtual void set_menu_open(bool open) { (void)open; }
  virtual void host_game(int port) { (void)port; }
  virtual void join_game(const QString& address, int port) { (void)address, (void)port; }
  virtual void open_world_dialog() {}
  virtual void back_to_editor() {}
  virtual void register_dev_console(ConsoleOverlay* console) { (void)console; }
};
