#pragma once

#include "engine/scene/light3d.h"

namespace engine {

// A point light. Light fades to nothing at `range`; the attenuation exponent
// shapes the fall-off (1 linear, larger falls faster near the light).
class OmniLight : public Light3D {
  Q_OBJECT
public:
  explicit OmniLight(const QString& name = QStringLiteral("OmniLight3D"));
  Type light_type() const override { return Type::Omni; }

  float range() const { return _range; }
  void set_range(float r);
  float attenuation() const { return _attenuation; }
  void set_attenuation(float a);

  void write_render_record(LightRecord& r) const override;

private:
  float _range = 5.0f;
  float _attenuation = 1.0f;
};

}  // namespace engine
