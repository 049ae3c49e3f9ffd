#pragma once

// What the HUD asks of the game scene's root. Every operation is optional;
// the defaults mean "not offered".

#include "client/menu_root.h"

#include <QString>

class ConsoleOverlay;
class LocalPlayer;

class HudRoot : public MenuRoot {
public:
  // The local player now, or null.
  virtual LocalPlayer* local_player() const { return nullptr; }
  // While open the player's input is off and the pointer free.
  virtual void set_menu_open(bool open) { (void)open; }
  virtual void open_world_dialog() {}
  virtual void back_to_editor() {}
  virtual void register_dev_console(ConsoleOverlay* console) { (void)console; }
};
