// Freezes: a script pins the player to a node (riding along while it moves
// or turns) or to a point. While frozen nothing but the view moves it.

#include "game/player.h"

#include <cmath>

using engine::vec3;

bool Player::freeze_to(engine::Node* target) {
  auto* node = qobject_cast<engine::Node3D*>(target);
  if (!node) return false;
  _freeze_node = node;
  _freeze_local = node->global_transform().affine_inverse().xform(global_position());
  _freeze_at_point = false;
  set_velocity(vec3(0.0f));
  return true;
}

bool Player::freeze_at(const vec3& point) {
  // A point of 0/0 from a script would break the body.
  if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return false;
  _freeze_node = nullptr;
  _freeze_point = point;
  _freeze_at_point = true;
  set_global_position(point);
  set_velocity(vec3(0.0f));
  return true;
}

void Player::unfreeze() {
  _end_freeze();
  set_velocity(vec3(0.0f));
}

void Player::_end_freeze() {
  _freeze_node = nullptr;
  _freeze_at_point = false;
}

bool Player::is_frozen() const { return _freeze_at_point || _freeze_node; }

void Player::_hold_freeze() {
  if (_freeze_node) set_global_position(_freeze_node->global_transform().xform(_freeze_local));
  else if (_freeze_at_point) set_global_position(_freeze_point);
  set_velocity(vec3(0.0f));
}
