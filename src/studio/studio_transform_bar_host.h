#pragma once

#include "studio/viewport/transform_bar_host.h"

#include <functional>

// The Studio as the ribbon's transform bar sees it, over what the root
// hands in; a call the root left unset gives none.
class StudioTransformBarHost : public TransformBarHost {
public:
  struct Services {
    std::function<QObject*(const QString& key)> control;
    std::function<QLineEdit*()> rot_snap_field;
    // The root's snap and selection state, read and written.
    std::function<bool&()> grid_snap;
    std::function<bool&()> rot_snap;
    std::function<bool&()> whole_model;
    std::function<Connector*()> hub;
    std::function<GameMain*()> world;
    std::function<engine::Node*()> world_viewport;
  };

  explicit StudioTransformBarHost(Services services) : _s(std::move(services)) {}

  QObject* control(const QString& key) const override;
  QLineEdit* rot_snap_field() const override;
  bool grid_snap_enabled() const override;
  void set_grid_snap_enabled(bool on) override;
  bool rot_snap_enabled() const override;
  void set_rot_snap_enabled(bool on) override;
  bool select_whole_model() const override;
  void set_select_whole_model(bool on) override;
  Connector* ensure_connector() override;
  GameMain* game_main() override;
  engine::Node* world_viewport() const override;

private:
  Services _s;
};
