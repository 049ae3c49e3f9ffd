#pragma once

#include "engine/scene/light3d.h"

namespace engine {

// A cone of light along -Z. spot_angle is the cone's half-angle in degrees.
class SpotLight : public Light3D {
  Q_OBJECT
public:
  explicit SpotLight(const QString& name = QStringLiteral("SpotLight3D"));
  Type light_type() const override { return Type::Spot; }

  float range() const { return _range; }
  void set_range(float r);
  float attenuation() const { return _attenuation; }
  void set_attenuation(float a);
  float spot_angle() const { return _angle; }
  void set_spot_angle(float degrees);
  // Softness of the cone's edge (larger: harder edge).
  float spot_angle_attenuation() const { return _angle_attenuation; }
  void set_spot_angle_attenuation(float a);

  void write_render_record(LightRecord& r) const override;

private:
  float _range = 5.0f;
  float _attenuation = 1.0f;
  float _angle = 45.0f;
  float _angle_attenuation = 1.0f;
};

}  // namespace engine
