#pragma once

#include "engine/math/color.h"
#include "engine/math/math.h"

#include <cstddef>
#include <vector>

namespace engine {

// Per-instance data as the mesh shader reads it: three rows of the transform,
// the albedo colour (linear), the UV scale (and one unused float).
constexpr int INSTANCE_FLOATS = 20;

void write_instance(float* dst, const Transform3D& t, const Color& color, const vec3& uv_scale);

// Instances drawn by one call, and what changed in them this frame for the
// GL side to upload: everything after a compaction, else the patched places.
struct InstanceList {
  std::vector<float> data;  // INSTANCE_FLOATS per instance
  int count = 0;
  bool dirty = true;       // membership changed: compact again
  bool compacted = false;  // compacted this frame
  std::vector<int> pos;      // per batch member: its place in data, or -1
  std::vector<int> patches;  // places rewritten this frame
  unsigned buffer = 0;       // GL buffer name, kept by the GL side
  size_t buffer_floats = 0;  // its capacity
};

}  // namespace engine
