#pragma once

// What the HUD asks of the game scene's root. Every operation is optional;
// the defaults mean "not offered".

#include "client/menu_root.h"

#include <QString>

class ConsoleOverlay;
class LocalPlayer;
class WorldDayCycle;

class HudRoot : public MenuRoot {
public:
  // The local player now, or null.
  virtual LocalPlayer* local_player() const { return nullptr; }
  // While open the player's input is off and the pointer free.
  virtual void set_menu_open(bool open) { (void)open; }
  virtual void back_to_editor() {}
  virtual void register_dev_console(ConsoleOverlay* console) { (void)console; }
  // Removing a guest while hosting; false when refused (the host itself, a guest's scene).
  virtual bool offers_kick() const { return false; }
  virtual bool kick_player(int peer_id, const QString& reason) { return (void)peer_id, (void)reason, false; }
  virtual bool offers_ban() const { return false; }
  virtual bool ban_player(int peer_id, const QString& reason) { return (void)peer_id, (void)reason, false; }
  // The scene's day cycle, or null.
  virtual WorldDayCycle* world_day_cycle() const { return nullptr; }
  // The frame rate now (whole frames per second) and the graphics adapter's name.
  virtual int frames_per_second() const { return 0; }
  virtual QString adapter_name() const { return {}; }
};
