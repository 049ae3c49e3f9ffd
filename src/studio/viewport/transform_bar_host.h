#pragma once

#include <QString>

class Connector;
class GameMain;
class QLineEdit;
class QObject;

namespace engine {
class Node;
}  // namespace engine

// What the ribbon's transform bar reads and writes of the Studio controller:
// the controls the ribbon published under their keys, the snap and
// selection state kept in the controller's fields, the world-scene hub and
// the 3D sub-viewport. Any of them may be missing.
class TransformBarHost {
public:
  virtual ~TransformBarHost() = default;

  // A ribbon control by its key ("select_btn", "snap_value", ...), or null.
  virtual QObject* control(const QString& key) const = 0;
  virtual QLineEdit* rot_snap_field() const = 0;
  virtual bool grid_snap_enabled() const = 0;
  virtual void set_grid_snap_enabled(bool on) = 0;
  virtual bool rot_snap_enabled() const = 0;
  virtual void set_rot_snap_enabled(bool on) = 0;
  virtual bool select_whole_model() const = 0;
  virtual void set_select_whole_model(bool on) = 0;
  // The hub, found again when it is missing.
  virtual Connector* ensure_connector() = 0;
  virtual GameMain* game_main() = 0;
  // The 3D sub-viewport whose children stand in world space.
  virtual engine::Node* world_viewport() const = 0;
};
