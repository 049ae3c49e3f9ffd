#pragma once

#include "engine/math/math.h"
#include "engine/render/frame_view.h"
#include "engine/render/frustum.h"
#include "engine/scene/render_records.h"

namespace engine {

// The sun's cascaded shadow map: up to four slices of the view, each fitted
// by a light-space square in one quarter of a square atlas. Slices end at
// fixed fractions of the shadow distance; their squares are bounding spheres
// snapped to whole texels, so they stay put while the camera turns.
struct ShadowCascades {
  static constexpr int MAX = 4;
  static constexpr int ATLAS_SIZE = 2048;  // texels per side
  // Casters this far towards the sun beyond a slice still shade it.
  static constexpr float CASTER_REACH = 100.0f;

  bool on = false;
  int count = 0;
  mat4 matrix[MAX];        // world → light clip space
  vec4 rect[MAX];          // atlas x, y, w, h (0..1)
  float splits[MAX] = {};  // far end of each slice (view depth); 1e30 when unused
  float bias[MAX] = {};    // depth bias, in depth units
  float normal_bias[MAX] = {};  // world units along the normal
  float opacity = 1.0f, blur = 1.0f, max_distance = 100.0f;
  Frustum volume[MAX];     // each slice's light volume
  Frustum all;             // one light-space box around every slice

  // Fits the cascades to the view; off without a sun, with its shadows off
  // or its energy at zero.
  void setup(const LightRecord* sun, const FrameView& view);

  // Bit (1 << c) for each cascade whose volume the box reaches; 0 when it
  // reaches none (or shadows are off), and the box casts nothing.
  unsigned reach(const vec3& mn, const vec3& mx) const {
    if (!on || !all.contains_box(mn, mx)) return 0;
    unsigned bits = 0;
    for (int c = 0; c < count; ++c) {
      if (volume[c].contains_box(mn, mx)) bits |= 1u << c;
    }
    return bits;
  }
};

}  // namespace engine
