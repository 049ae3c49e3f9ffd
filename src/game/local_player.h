#pragma once

// What the HUD asks of the local player: its health and a respawn on
// request. Every operation is optional; the defaults mean "not offered".

#include "engine/math/math.h"

#include <QMetaObject>
#include <optional>
#include <functional>

class QObject;

class LocalPlayer {
public:
  virtual ~LocalPlayer() = default;

  // Health: the value now, its maximum, and a call on every change (value, maximum).
  virtual bool offers_health() const { return false; }
  virtual double health() const { return 0.0; }
  virtual double max_health() const { return 0.0; }
  virtual QMetaObject::Connection on_health_changed(QObject* context, std::function<void(double, double)> call) {
    (void)context, (void)call;
    return {};
  }

  // Respawning on request: dying first is preferred; a plain respawn otherwise.
  virtual bool offers_die_and_respawn() const { return false; }
  virtual void die_and_respawn() {}
  virtual bool offers_respawn() const { return false; }
  virtual void respawn() {}

  // Where the player stands, its turn about the vertical axis (radians), and
  // a teleport that also stops it.
  virtual bool offers_placement() const { return false; }
  virtual engine::vec3 placement() const { return engine::vec3(0.0f); }
  virtual double turn_y() const { return 0.0; }
  virtual void teleport(const engine::vec3& position) { (void)position; }
  // Movement aids; none offered is nullopt.
  virtual std::optional<double> move_speed() const { return std::nullopt; }
  virtual void set_move_speed(double speed) { (void)speed; }
  virtual std::optional<bool> noclip_mode() const { return std::nullopt; }
  virtual void set_noclip_mode(bool on) { (void)on; }
  virtual std::optional<bool> flying_mode() const { return std::nullopt; }
  virtual void set_flying_mode(bool on) { (void)on; }
  // Flips the lowest bit of the collision layer and mask; false when not offered.
  virtual bool flip_first_collision_bit() { return false; }

  // Touch controls: a move value (screen axes, length at most 1) with its
  // sprint, held jump and down, look drags and zoom steps, and lock mode.
  virtual bool offers_touch_move() const { return false; }
  virtual void set_touch_move(const engine::vec2& value) { (void)value; }
  virtual void set_touch_sprint(bool on) { (void)on; }
  virtual bool offers_touch_jump() const { return false; }
  virtual void set_touch_jump(bool pressed) { (void)pressed; }
  virtual bool offers_touch_down() const { return false; }
  virtual void set_touch_down(bool pressed) { (void)pressed; }
  virtual bool offers_touch_look() const { return false; }
  virtual void add_touch_look(const engine::vec2& relative) { (void)relative; }
  virtual bool offers_zoom() const { return false; }
  virtual void zoom_by(double amount) { (void)amount; }
  virtual bool offers_lock_mode() const { return false; }
  virtual void set_lock_mode(bool enabled) { (void)enabled; }
};
