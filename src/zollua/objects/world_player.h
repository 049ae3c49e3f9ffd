#pragma once

#include "engine/math/math.h"
#include "zollua/objects/zol_anchor.h"

#include <QString>

namespace engine {
class Node;
}

// What the player objects of scripts use of the local player. The game's
// player node implements it; a world host hands it out through player().
class WorldPlayer : public ZolAnchor {
public:
  virtual double health() const = 0;
  virtual double max_health() const = 0;
  virtual bool is_dead() const = 0;
  virtual engine::vec3 world_position() const = 0;
  virtual QString node_name() const = 0;

  virtual void take_damage(double amount) = 0;
  virtual void heal(double amount) = 0;
  virtual void kill() = 0;
  virtual void set_health(double value) = 0;
  virtual void respawn() = 0;
  // Pins the player to a node (keeping its offset while the node moves).
  virtual bool freeze_to(engine::Node* node) = 0;
  // Puts the player at a point and holds it there.
  virtual bool freeze_at(const engine::vec3& point) = 0;
  virtual void unfreeze() = 0;
};
