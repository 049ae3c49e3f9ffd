#pragma once

// What the HUD asks of the local player: its health and a respawn on
// request. Every operation is optional; the defaults mean "not offered".

#include <QMetaObject>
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
};
