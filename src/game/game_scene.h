#pragma once

// The game scene as the scene tree opens it: GameRoot with its world root
// "World", the sun "Sun" and the "HUD", shown in the main window's 3D view
// when there is a window.

#include "game/game_services.h"

class GameRoot;

class GameScene {
public:
  GameScene() = delete;
  static GameRoot* create(const GameServices& services);
};
