/*
 * Resolves an environment and the registered lights into plain values for a frame's shaders. setup
 * first fills the background, ambient, sky, tone mapping and fog fields, then picks the
 * directional lights by registration order. The first of them becomes the sun, and its record is
 * returned for the shadow setup. Light and fog colours are made linear here, while the clear
 * colour stays in display space.
 */
#include "engine/render/frame_lighting.h"

#include "engine/scene/environment.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Undoes the sRGB curve per channel: 0.5 becomes about 0.214, while 0.04 takes the straight branch
// and becomes 0.0031. Negative input counts as 0, which keeps pow defined; values above 1 are not
// clamped.
vec3 srgb_to_linear(const Color& c) {
  auto f = [](float v) {
    v = std::max(v, 0.0f);
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
  };
  return vec3(f(c.r), f(c.g), f(c.b));
}

namespace {

void setup_environment(FrameLighting& f, const Environment* env) {
  // The struct is reused between frames, so without this reset a null env would leave the last sky
  // and fog on.
  f.sky.reset();
  f.sky_light = false;
  f.sky_ambient_share = 0.0f;
  f.tonemap = 0;
  f.exposure = 1.0f;
  f.white = 1.0f;
  f.fog_on = false;
  f.clear_color = vec3(0.3f);
  f.ambient = vec3(0.25f);
  if (!env) return;
  const Environment& e = *env;
  f.clear_color = vec3(e.background_color.r, e.background_color.g, e.background_color.b);
  if (e.background_mode == Environment::Background::Sky && e.sky && e.sky->material) f.sky = e.sky->material;
  switch (e.ambient_source) {
    case Environment::AmbientSource::Disabled: f.ambient = vec3(0.0f); break;
    case Environment::AmbientSource::Color: f.ambient = srgb_to_linear(e.ambient_light_color) * e.ambient_light_energy; break;
    default:
      if (!f.sky) f.ambient = srgb_to_linear(e.background_color) * e.ambient_light_energy;
      else f.ambient = srgb_to_linear(e.ambient_light_color) * e.ambient_light_energy;
      break;
  }
  if (f.sky && e.reflected_light_source == Environment::ReflectionSource::Sky) {
    f.sky_light = true;
    f.sky_revision = e.sky->radiance_revision;
    f.sky_size = std::clamp(e.sky->radiance_size, 16, 512);
    f.sky_ambient_energy = e.ambient_light_energy;
    // With Color, the contribution sets the mix: 0.25 means a quarter sky light and three quarters
    // ambient colour.
    if (e.ambient_source == Environment::AmbientSource::Sky)
      f.sky_ambient_share = 1.0f;
    else if (e.ambient_source == Environment::AmbientSource::Color)
      f.sky_ambient_share = std::clamp(e.ambient_sky_contribution, 0.0f, 1.0f);
  }
  switch (e.tonemap_mode) {
    case Environment::ToneMapper::Linear: f.tonemap = 0; break;
    case Environment::ToneMapper::Reinhard: f.tonemap = 1; break;
    case Environment::ToneMapper::Filmic: f.tonemap = 2; break;
    case Environment::ToneMapper::Aces: f.tonemap = 3; break;
  }
  f.exposure = e.tonemap_exposure;
  f.white = e.tonemap_white;
  f.fog_on = e.fog_enabled;
  f.fog_mode = e.fog_mode == Environment::FogMode::Depth ? 1 : 0;
  f.fog_color = srgb_to_linear(e.fog_light_color) * e.fog_light_energy;
  f.fog_density = e.fog_density;
  f.fog_begin = e.fog_depth_begin;
  f.fog_end = e.fog_depth_end;
  f.fog_sky = e.fog_sky_affect;
}

}  // namespace

const LightRecord* FrameLighting::setup(const Environment* env, const std::vector<LightRecord>& lights) {
  setup_environment(*this, env);
  // Directional lights in the order they were registered.
  const LightRecord* dirs[MAX_DIRECTIONAL];
  int n = 0;
  for (const LightRecord& l : lights) {
    if (!l.owner || l.kind != LightRecord::Kind::Directional || !l.visible) continue;
    int at = n;
    if (n == MAX_DIRECTIONAL) {
      if (l.order > dirs[n - 1]->order) continue;
      at = n - 1;
    } else {
      ++n;
    }
    // Insertion by order: with 2, 5, 7, 9 held, a light of order 4 takes the slot of 9, then 7 and
    // 5 move up, giving 2, 4, 5, 7.
    while (at > 0 && dirs[at - 1]->order > l.order) {
      dirs[at] = dirs[at - 1];
      --at;
    }
    dirs[at] = &l;
  }
  dir_count = n;
  sun_present = n > 0;
  for (int i = 0; i < n; ++i) {
    dir_to_light[i] = -dirs[i]->direction;
    dir_color[i] = srgb_to_linear(dirs[i]->color) * dirs[i]->energy;
    dir_specular[i] = dirs[i]->specular;
  }
  if (!sun_present) return nullptr;
  sun_to_light = dir_to_light[0];
  sun_color = dir_color[0];
  return dirs[0];
}

}  // namespace engine
