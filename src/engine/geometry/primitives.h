#pragma once

#include "engine/scene/mesh.h"

#include <vector>

namespace engine {

// Builders of the primitive meshes, centred on the origin, one surface each,
// with normals and UVs, wound clockwise seen from outside.
class Primitives {
public:
  static MeshPtr box(const vec3& size = vec3(1.0f), const MaterialPtr& material = nullptr);
  // An ellipsoid: radius across, height from pole to pole.
  static MeshPtr sphere(float radius = 0.5f, float height = 1.0f, int radial_segments = 64, int rings = 32,
                        const MaterialPtr& material = nullptr);
  static MeshPtr cylinder(float top_radius = 0.5f, float bottom_radius = 0.5f, float height = 1.0f,
                          int radial_segments = 64, int rings = 4, bool caps = true,
                          const MaterialPtr& material = nullptr);
  // height is the total height, both caps included (at least 2 × radius).
  static MeshPtr capsule(float radius = 0.25f, float height = 0.5f, int radial_segments = 64, int rings = 8,
                         const MaterialPtr& material = nullptr);
  // In the horizontal plane; rings = slices around the main ring,
  // ring_segments = edges around the tube.
  static MeshPtr torus(float inner_radius = 0.35f, float outer_radius = 0.55f, int rings = 64, int ring_segments = 32,
                       const MaterialPtr& material = nullptr);
  // A convex polygon of the x-y plane (corners counter-clockwise seen from +Z)
  // extruded along z from -depth/2 to +depth/2; flat shaded.
  static MeshPtr prism(const std::vector<vec2>& polygon, float depth = 1.0f, const MaterialPtr& material = nullptr);
  // In the x-y plane facing +Z.
  static MeshPtr quad(const vec2& size = vec2(1.0f), const MaterialPtr& material = nullptr);

  // Surface forms of the same shapes (for building multi-surface meshes).
  static Mesh::Surface box_surface(const vec3& size);
  static Mesh::Surface sphere_surface(float radius, float height, int radial_segments, int rings);
  static Mesh::Surface cylinder_surface(float top_radius, float bottom_radius, float height, int radial_segments,
                                        int rings, bool caps);
  static Mesh::Surface capsule_surface(float radius, float height, int radial_segments, int rings);
  static Mesh::Surface torus_surface(float inner_radius, float outer_radius, int rings, int ring_segments);
  static Mesh::Surface prism_surface(const std::vector<vec2>& polygon, float depth);
  static Mesh::Surface quad_surface(const vec2& size);
};

}  // namespace engine
