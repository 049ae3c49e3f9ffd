/*
 * Supplies stateless helpers that give handles their look and find what lies under the mouse. For
 * the look, axis_color and principal_axis both reduce a direction to its dominant component
 * through axis_index, and xray_material adds its settings on top of flat_material. For picking,
 * mouse_ray turns a view point into a unit ray, which plane_hit and pick then follow for at most
 * RAY_LENGTH. A miss comes back as nullopt or null, so callers have to test the result before
 * using it.
 */
#include "studio/viewport/gizmo_parts.h"

#include "engine/core/node.h"
#include "engine/physics/collision_object.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_node.h"
#include "studio/viewport/viewport_picker.h"

#include <algorithm>
#include <cmath>

using engine::vec3;

namespace gizmo {

const vec3 DIRECTIONS[6] = {vec3(1, 0, 0), vec3(-1, 0, 0), vec3(0, 1, 0), vec3(0, -1, 0), vec3(0, 0, -1), vec3(0, 0, 1)};

bool is_live(const engine::Node* node) { return node && !node->is_queued_for_deletion(); }

engine::StandardMaterialPtr flat_material(const engine::Color& colour) {
  auto m = engine::StandardMaterial::create();
  m->set_shading_mode(engine::StandardMaterial::ShadingMode::Unshaded);
  m->set_transparency(engine::StandardMaterial::Transparency::Alpha);
  m->set_albedo_color(colour);
  return m;
}

// Pure red (1, 0, 0) becomes (1.5, 0, 0) at alpha 0.3; the alpha passed in is ignored.
engine::Color xray_color(const engine::Color& c) {
  return engine::Color(c.r * XRAY_BRIGHTEN, c.g * XRAY_BRIGHTEN, c.b * XRAY_BRIGHTEN, XRAY_ALPHA);
}

engine::StandardMaterialPtr xray_material(const engine::Color& axis_colour) {
  auto m = flat_material(xray_color(axis_colour));
  m->set_no_depth_test(true);
  m->set_render_priority(XRAY_PRIORITY);
  return m;
}

// Mixes 40% of the base with 60% white, so pure red becomes (1, 0.6, 0.6). The cap matters for
// bases above 1: 1.5 would otherwise give 1.2. The result is opaque whatever the base's alpha.
engine::Color highlight_color(const engine::Color& b) {
  return engine::Color(std::min(0.4f * b.r + 0.6f, 1.0f), std::min(0.4f * b.g + 0.6f, 1.0f),
                       std::min(0.4f * b.b + 0.6f, 1.0f), 1.0f);
}

engine::Color axis_color(const vec3& d) {
  switch (axis_index(d)) {
    case 0: return engine::Color(1, 0, 0);
    case 1: return engine::Color(0, 1, 0);
    default: return engine::Color(0, 0, 1);
  }
}

int axis_index(const vec3& v) {
  const vec3 a = glm::abs(v);
  if (a.x >= a.y && a.x >= a.z) return 0;
  return a.y >= a.z ? 1 : 2;
}

// (0.1, -0.8, 0.3) gives (0, -1, 0). A zero vector still yields a usable axis, +X, because ties go
// to X and a tiny component counts as positive.
vec3 principal_axis(const vec3& v) {
  const int i = axis_index(v);
  vec3 out(0.0f);
  out[i] = (std::abs(v[i]) > 0.0001f && v[i] < 0.0f) ? -1.0f : 1.0f;
  return out;
}

engine::Label3D* make_label(const QString& name, const QString& first_text) {
  auto* label = new engine::Label3D(name);
  label->set_no_depth_test(true);
  label->set_fixed_size(true);
  label->set_pixel_size(LABEL_PIXEL_SIZE);
  label->set_billboard(engine::Label3D::Billboard::Enabled);
  label->set_render_priority(LABEL_PRIORITY);
  label->set_modulate(engine::Color(1.0f, 1.0f, 0.35f));
  label->set_outline_size(LABEL_OUTLINE);
  label->set_outline_modulate(engine::Color(0, 0, 0, 0.9f));
  label->set_text(first_text);
  return label;
}

vec3 mesh_size(const engine::MeshNode* block) {
  if (!block || !block->mesh()) return vec3(1.0f);
  vec3 s = block->mesh()->aabb().size;
  for (int i = 0; i < 3; ++i) {
    // A flat mesh has a zero side, which is replaced by 1 here. The block's scale is not part of
    // this size.
    if (!std::isfinite(s[i]) || !(s[i] > 0.0001f)) s[i] = 1.0f;
  }
  return s;
}

engine::mat3 orientation(const engine::MeshNode* block) {
  if (!block) return engine::mat3(1.0f);
  return engine::orthonormalized(block->global_transform().basis);
}

std::optional<Ray> mouse_ray(const engine::Camera3D& camera, const QPointF& view_point) {
  const ViewportPicker::Ray r = ViewportPicker::ray_through(camera, view_point);
  const vec3 d = r.to - r.from;
  const float len = glm::length(d);
  // Rejects a zero or NaN length before the division below, which keeps the promise that dir is a
  // unit vector.
  if (!(len > 0.0f) || !std::isfinite(len)) return std::nullopt;
  return Ray{r.from, d / len};
}

vec3 view_direction(const engine::Camera3D& camera) {
  // A camera looks along its local -Z; normalising removes scale from the basis.
  return glm::normalize(-camera.global_transform().basis[2]);
}

std::optional<vec3> plane_hit(const Ray& ray, const vec3& point, const vec3& normal) {
  const float denom = glm::dot(ray.dir, normal);
  if (std::abs(denom) < 1e-6f) return std::nullopt;
  const float t = glm::dot(point - ray.from, normal) / denom;
  // Because ray.dir is a unit vector, t is a distance and can be compared with RAY_LENGTH
  // directly.
  if (!std::isfinite(t) || t < 0.0f || t > RAY_LENGTH) return std::nullopt;
  return ray.from + ray.dir * t;
}

engine::CollisionObject* pick(engine::PhysicsWorld& world, const Ray& ray, uint32_t mask,
                              const std::vector<PickSphere>& spheres,
                              const std::vector<const engine::CollisionObject*>& exclude, vec3* hit_point) {
  // The first sphere in list order that contains the start wins, not the nearest, and the mask is
  // not applied to spheres. The hit point is then the ray's own start.
  for (const PickSphere& s : spheres) {
    if (!s.body || std::find(exclude.begin(), exclude.end(), s.body) != exclude.end()) continue;
    if (glm::distance(ray.from, s.center) < s.radius) {
      if (hit_point) *hit_point = ray.from;
      return s.body;
    }
  }
  engine::RayQuery q;
  q.from = ray.from;
  q.to = ray.from + ray.dir * RAY_LENGTH;
  q.collision_mask = mask;
  q.exclude = exclude;
  const std::optional<engine::RayHit> hit = world.intersect_ray(q);
  // On a miss hit_point keeps whatever the caller had in it.
  if (!hit || !hit->collider) return nullptr;
  if (hit_point) *hit_point = hit->position;
  return hit->collider;
}

}  // namespace gizmo
