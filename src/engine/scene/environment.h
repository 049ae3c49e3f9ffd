#pragma once

#include "engine/math/color.h"
#include "engine/scene/sky.h"

#include <memory>

namespace engine {

// How a world's surroundings look: background, ambient light, fog and tone
// mapping. A plain settings record; the renderer reads it every frame.
// Colours are display (sRGB) values.
class Environment {
public:
  enum class Background { ClearColor, Color, Sky };
  enum class AmbientSource { Background, Disabled, Color, Sky };
  enum class ToneMapper { Linear, Reinhard, Filmic, Aces };
  enum class FogMode { Exponential, Depth };

  static std::shared_ptr<Environment> create() { return std::make_shared<Environment>(); }

  Background background_mode = Background::ClearColor;
  Color background_color{0.3f, 0.3f, 0.3f, 1.0f};
  SkyPtr sky;

  AmbientSource ambient_source = AmbientSource::Background;
  Color ambient_light_color{0, 0, 0, 1};
  float ambient_light_energy = 1.0f;
  // With a Color source: the share (0..1) of the ambient light taken from the
  // sky's light instead, per surface direction. A Sky source takes it all.
  float ambient_sky_contribution = 0.0f;

  enum class ReflectionSource { Disabled, Sky };
  // Whether surfaces reflect the sky (when the background is a sky).
  ReflectionSource reflected_light_source = ReflectionSource::Sky;

  bool fog_enabled = false;
  FogMode fog_mode = FogMode::Exponential;
  Color fog_light_color{0.518f, 0.553f, 0.608f, 1.0f};
  float fog_light_energy = 1.0f;
  float fog_density = 0.01f;
  // 0: the sky is not fogged, 1: fully.
  float fog_sky_affect = 1.0f;
  float fog_depth_begin = 10.0f;
  float fog_depth_end = 100.0f;

  ToneMapper tonemap_mode = ToneMapper::Linear;
  float tonemap_exposure = 1.0f;
  float tonemap_white = 1.0f;

  bool glow_enabled = false;
};

using EnvironmentPtr = std::shared_ptr<Environment>;

}  // namespace engine
