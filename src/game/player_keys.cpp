/*
 * Turns the held input into seven independent flags, read by physical key so that a layout which
 * moves the letters leaves the movement keys in place; opposite keys can both be set.
 */
#include "game/player_keys.h"

#include "engine/input/physical_keys.h"

PlayerKeys PlayerKeys::from(const engine::HeldInput& held) {
  using engine::PhysicalKey;
  using engine::PhysicalKeys;
  PlayerKeys k;
  k.forward = PhysicalKeys::is_pressed(held, PhysicalKey::W);
  k.back = PhysicalKeys::is_pressed(held, PhysicalKey::S);
  k.left = PhysicalKeys::is_pressed(held, PhysicalKey::A);
  k.right = PhysicalKeys::is_pressed(held, PhysicalKey::D);
  k.jump = PhysicalKeys::is_pressed(held, PhysicalKey::Space);
  k.down = PhysicalKeys::is_pressed(held, PhysicalKey::Ctrl);
  k.sprint = PhysicalKeys::is_pressed(held, PhysicalKey::Shift);
  return k;
}
