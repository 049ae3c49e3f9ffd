#pragma once

#include "engine/math/aabb.h"
#include "engine/math/color.h"
#include "engine/math/math.h"
#include "engine/scene/image.h"
#include "engine/scene/material.h"
#include "engine/scene/material_list.h"
#include "engine/scene/mesh.h"

#include <vector>

namespace engine {

// What a renderer draws of each kind of node: plain records that the nodes
// write into their RenderScene when they change. A renderer reads these and
// nothing else. `owner` is the node's instance id (0 marks a free slot);
// `revision` moves whenever the record is written again.

struct MeshRecord {
  quint64 owner = 0;
  quint64 revision = 0;
  MeshPtr mesh;
  MaterialList materials;  // effective material per surface (may be null)
  Transform3D transform;               // global
  AABB world_aabb;
  float visibility_range_end = 0.0f;  // 0: no limit
  bool visible = false;               // visible in tree and has a mesh
  bool cast_shadow = true;
};

struct LightRecord {
  enum class Kind { Directional, Omni, Spot };
  quint64 owner = 0;
  quint64 revision = 0;
  quint64 order = 0;  // registration order: the first directional light is the sun
  Kind kind = Kind::Omni;
  bool visible = false;  // visible in tree
  vec3 position{0.0f};   // global
  vec3 direction{0.0f, 0.0f, -1.0f};  // unit, the way it shines (its -Z axis)
  Color color{1, 1, 1, 1};
  float energy = 1.0f;
  float indirect_energy = 1.0f;
  float specular = 0.5f;
  // Omni and spot lights.
  float range = 5.0f;
  float attenuation = 1.0f;
  float spot_angle = 45.0f;  // half-angle, degrees
  float spot_angle_attenuation = 1.0f;
  // Shadows; the splits and the distance are the sun's.
  bool shadow = false;
  float shadow_opacity = 1.0f;
  float shadow_bias = 0.1f;
  float shadow_normal_bias = 1.0f;
  float shadow_blur = 1.0f;
  int shadow_splits = 4;  // 1, 2 or 4 cascades
  float shadow_max_distance = 100.0f;
};

struct LabelRecord {
  enum class Billboard { Disabled, Enabled, FixedY };
  quint64 owner = 0;
  quint64 revision = 0;
  bool visible = false;  // visible in tree
  Transform3D transform;  // global
  // The text image (outline included, straight alpha) and the quad it covers
  // in the node's x-y plane, in local units.
  Image image;
  quint64 image_revision = 0;
  vec2 quad_position{0.0f};
  vec2 quad_size{0.0f};
  int font_size = 32;
  float pixel_size = 0.005f;  // local units per font pixel
  int outline_size = 12;
  Billboard billboard = Billboard::Disabled;
  float alpha = 1.0f;  // the modulate alpha, applied when drawing
  bool no_depth_test = false;
  bool fixed_size = false;  // scaled by the depth in front of the camera
  bool shaded = false;
  bool double_sided = true;
  int render_priority = 0;
  int outline_render_priority = -1;
};

struct CameraRecord {
  quint64 owner = 0;
  quint64 revision = 0;
  Transform3D transform;  // global
  float fov = 75.0f;      // vertical, degrees
  float near = 0.05f;
  float far = 4000.0f;
};

}  // namespace engine
