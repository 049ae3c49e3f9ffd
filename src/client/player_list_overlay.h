#pragma once

// The player list as the HUD sees it. This base shows nothing; the player
// list panel derives from it.

#include "client/roster_entry.h"
#include "engine/core/node.h"

class PlayerListOverlay : public engine::Node {
  Q_OBJECT
public:
  static constexpr const char* NODE_NAME = "PlayersPanel";

  explicit PlayerListOverlay(const QString& name = QString::fromLatin1(NODE_NAME)) : engine::Node(name) {}

  virtual void setup() {}
  virtual void set_players(const Roster& players, int max_players) { (void)players, (void)max_players; }
  virtual void toggle() {}
  virtual void bring_to_front() {}
};
