#pragma once

#include "engine/math/color.h"
#include "engine/math/math.h"
#include "engine/scene/material.h"
#include "engine/scene/render_records.h"

#include <vector>

namespace engine {

class Environment;

// Linear light from a display (sRGB) colour.
vec3 srgb_to_linear(const Color& c);

// What the environment and the directional lights give a frame: background,
// ambient light, tone mapping, fog, up to four directional lights and the sun
// (the first visible one, which casts the shadows and shows in the sky).
struct FrameLighting {
  static constexpr int MAX_DIRECTIONAL = 4;

  vec3 clear_color{0.3f};
  vec3 ambient{0.25f};
  MaterialPtr sky;  // null: no sky pass
  // Ambient light and reflections from the sky's maps (made from `sky`).
  bool sky_light = false;
  quint64 sky_revision = 0;  // the sky's radiance revision
  int sky_size = 128;        // cube face side
  float sky_ambient_share = 0.0f;  // of the diffuse ambient, 0..1
  float sky_ambient_energy = 1.0f;
  int tonemap = 0;  // 0 linear, 1 Reinhard, 2 filmic, 3 ACES
  float exposure = 1.0f, white = 1.0f;
  bool fog_on = false;
  int fog_mode = 0;  // 0 exponential, 1 depth
  vec3 fog_color{0.0f};
  float fog_density = 0.0f, fog_begin = 0.0f, fog_end = 0.0f, fog_sky = 1.0f;

  int dir_count = 0;
  vec3 dir_to_light[MAX_DIRECTIONAL];
  vec3 dir_color[MAX_DIRECTIONAL];
  float dir_specular[MAX_DIRECTIONAL];
  bool sun_present = false;
  vec3 sun_to_light{0.0f, 1.0f, 0.0f};
  vec3 sun_color{1.0f};

  // Returns the sun's record (null without a visible directional light).
  const LightRecord* setup(const Environment* env, const std::vector<LightRecord>& lights);
};

}  // namespace engine
