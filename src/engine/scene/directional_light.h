#pragma once

#include "engine/scene/light3d.h"

namespace engine {

// The sun: parallel light along -Z; shadows from a cascaded shadow map.
class DirectionalLight : public Light3D {
  Q_OBJECT
public:
  enum class ShadowMode { Orthogonal, ParallelSplits2, ParallelSplits4 };
  explicit DirectionalLight(const QString& name = QStringLiteral("DirectionalLight3D"));
  Type light_type() const override { return Type::Directional; }

  ShadowMode shadow_mode() const { return _mode; }
  void set_shadow_mode(ShadowMode m);
  int split_count() const { return _mode == ShadowMode::ParallelSplits4 ? 4 : _mode == ShadowMode::ParallelSplits2 ? 2 : 1; }
  // Shadows end this far from the camera.
  float shadow_max_distance() const { return _max_distance; }
  void set_shadow_max_distance(float d);

  void write_render_record(LightRecord& r) const override;

private:
  ShadowMode _mode = ShadowMode::ParallelSplits4;
  float _max_distance = 100.0f;
};

}  // namespace engine
