// The geometry of one free-drag step: grid, edge pull and the plane over
// empty sky. The 3D view's interaction runs the drag itself.

#include "studio/viewport/free_drag.h"

#include "engine/scene/mesh_node.h"

#include <algorithm>
#include <cmath>

using engine::vec3;

namespace free_drag {

double to_grid(double value, double step) {
  if (!(step > 0.0)) return value;
  return std::floor(value / step + 0.5) * step;
}

// A gridded target can lie up to half a step from a face, so step 1.0 needs at least 0.5; the
// extra 0.001 keeps an exact half within reach.
double edge_tolerance(double step) { return std::max(SnapModes::tolerance, step * 0.5 + 0.001); }

float half_height(const engine::MeshNode* block) {
  if (!block) return 0.0f;
  // A block without a mesh counts as 1 high before scaling.
  const float mesh_h = block->mesh() ? block->mesh()->aabb().size.y : 1.0f;
  return mesh_h * block->scale().y * 0.5f;
}

vec3 fit_target(vec3 target, double step, const vec3& half, const SnapNeighbors& others, bool edge_snap) {
  if (step > 0.0) {
    target.x = float(to_grid(target.x, step));
    target.z = float(to_grid(target.z, step));
  }
  if (edge_snap) {
    const double tol = edge_tolerance(step);
    target.x = float(SnapModes::snap_edge(target, half, 0, others, tol));
    target.z = float(SnapModes::snap_edge(target, half, 2, others, tol));
  }
  return target;
}

std::optional<vec3> plane_meeting(const vec3& from, const vec3& dir, const vec3& origin, const vec3& normal,
                                  float length) {
  const float denom = glm::dot(dir, normal);
  if (std::abs(denom) < 1e-6f) return std::nullopt;
  const float t = glm::dot(origin - from, normal) / denom;
  // The negated test rejects a NaN t as well. Since t counts multiples of dir, length is a
  // distance only when dir is a unit vector.
  if (!(t >= 0.0f) || t > length) return std::nullopt;
  return from + dir * t;
}

}  // namespace free_drag
