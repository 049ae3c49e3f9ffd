#pragma once

// What the in-game menu asks of the game scene's root. Every operation is
// optional; the defaults mean "not offered".

#include "client/roster_entry.h"

#include <QString>
#include <optional>

class ClientSession;

class MenuRoot {
public:
  virtual ~MenuRoot() = default;

  virtual bool is_client_mode() const { return false; }
  virtual void host_game(int port) { (void)port; }
  virtual void join_game(const QString& address, int port) { (void)address, (void)port; }
  // Stops the game and opens the Client menu.
  virtual void leave_to_menu(bool clear_pending = true) { (void)clear_pending; }
  // While hosting: another world for everyone, which the guests reload.
  virtual bool offers_world_load() const { return false; }
  virtual void open_world_dialog() {}
  // While online: the game goes on alone, offline, on this world.
  virtual bool offers_offline() const { return false; }
  virtual void disconnect_to_offline() {}
  virtual Roster roster() const { return {}; }
  // The local player's camera lock, or none without a player.
  virtual std::optional<bool> camera_lock() const { return std::nullopt; }
  virtual void set_camera_lock(bool enabled) { (void)enabled; }
  // The session service of the player app, or null.
  virtual ClientSession* client_session() const { return nullptr; }
  // Rich presence takes the stored choice again.
  virtual void apply_presence_settings() {}
};
