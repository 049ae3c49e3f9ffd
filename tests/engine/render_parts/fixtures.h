#pragma once

// Headless pieces for the renderer's CPU parts: a camera at the origin looking
// down -Z and mesh records built by hand.

#include "engine/render/frame_view.h"
#include "engine/scene/render_records.h"

#include <vector>

namespace render_fixtures {

using namespace engine;

inline FrameView view_from(const vec3& at = vec3(0.0f), const mat3& basis = mat3(1.0f), float far = 4000.0f,
                           int w = 1280, int h = 720) {
  CameraRecord cam;
  cam.owner = 1;
  cam.transform = Transform3D(basis, at);
  cam.far = far;
  return FrameView::from_camera(cam, w, h);
}

// A unit block at p.
inline MeshRecord block(quint64 owner, const MeshPtr& mesh, const MaterialPtr& mat, const vec3& p) {
  MeshRecord r;
  r.owner = owner;
  r.revision = 1;
  r.mesh = mesh;
  r.materials = {mat};
  r.transform = Transform3D(mat3(1.0f), p);
  r.world_aabb = AABB(p - vec3(0.5f), vec3(1.0f));
  r.visible = true;
  return r;
}

inline void move_to(MeshRecord& r, const vec3& p) {
  r.transform.origin = p;
  r.world_aabb = AABB(p - vec3(0.5f), vec3(1.0f));
  ++r.revision;
}

inline LightRecord sun(int splits, float max_distance, const vec3& shine = vec3(-0.3f, -1.0f, -0.2f)) {
  LightRecord l;
  l.owner = 99;
  l.kind = LightRecord::Kind::Directional;
  l.visible = true;
  l.direction = glm::normalize(shine);
  l.shadow = true;
  l.shadow_splits = splits;
  l.shadow_max_distance = max_distance;
  return l;
}

}  // namespace render_fixtures
