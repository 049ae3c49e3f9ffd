#pragma once

#include "engine/math/color.h"
#include "engine/scene/material.h"

namespace engine {

// The built-in gradient sky: colours for the zenith, both sides of the horizon
// and the nadir, curves of the gradient, and a sun disc from the scene's sun.
// Colours are display (sRGB) values.
class ProceduralSkyMaterial : public Material {
public:
  ProceduralSkyMaterial() = default;
  static std::shared_ptr<ProceduralSkyMaterial> create() { return std::make_shared<ProceduralSkyMaterial>(); }
  Kind kind() const override { return Kind::ProceduralSky; }

  const Color& sky_top_color() const { return _sky_top; }
  void set_sky_top_color(const Color& c);
  const Color& sky_horizon_color() const { return _sky_horizon; }
  void set_sky_horizon_color(const Color& c);
  float sky_curve() const { return _sky_curve; }
  void set_sky_curve(float v);
  const Color& ground_bottom_color() const { return _ground_bottom; }
  void set_ground_bottom_color(const Color& c);
  const Color& ground_horizon_color() const { return _ground_horizon; }
  void set_ground_horizon_color(const Color& c);
  float ground_curve() const { return _ground_curve; }
  void set_ground_curve(float v);
  // Angular radius (degrees) at which the sun's glow ends, and its falloff curve.
  float sun_angle_max() const { return _sun_angle_max; }
  void set_sun_angle_max(float deg);
  float sun_curve() const { return _sun_curve; }
  void set_sun_curve(float v);

private:
  Color _sky_top{0.385f, 0.454f, 0.55f};
  Color _sky_horizon{0.646f, 0.656f, 0.67f};
  float _sky_curve = 0.15f;
  Color _ground_bottom{0.2f, 0.169f, 0.133f};
  Color _ground_horizon{0.646f, 0.656f, 0.67f};
  float _ground_curve = 0.02f;
  float _sun_angle_max = 30.0f;
  float _sun_curve = 0.15f;
};

using ProceduralSkyMaterialPtr = std::shared_ptr<ProceduralSkyMaterial>;

}  // namespace engine
