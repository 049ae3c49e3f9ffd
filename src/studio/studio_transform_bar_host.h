#pragma once

#include "studio/viewport/transform_bar_host.h"

#include <QPointer>

class EditorUIBuilder;

// The Studio controller as the ribbon's transform bar sees it.
class StudioTransformBarHost : public TransformBarHost {
public:
  explicit StudioTransformBarHost(EditorUIBuilder* builder) : _builder(builder) {}

  // Makes the transform bar for the controller once and keeps it as the
  // controller's delegate (owned by the controller).
  static void install(EditorUIBuilder* builder);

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
  QPointer<EditorUIBuilder> _builder;
};
