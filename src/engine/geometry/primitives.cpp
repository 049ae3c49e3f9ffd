/*
 * Generates the vertices and triangle indices of the basic shapes around the origin. Each
 * `*_surface` method fills a local Builder: it adds vertices with explicit normals and UVs, then
 * joins them by index through grid, quad or tri. All triangles end up in tri, which picks the
 * winding from the vertex normals, so a shape needs outward normals but no particular corner
 * order. The MeshPtr methods pass the finished surface to finish, which attaches the material and
 * wraps it as a one-surface mesh.
 */
#include "engine/geometry/primitives.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Collects vertices and triangles; each triangle is stored clockwise seen
// from the side its vertex normals point to, and slivers of no area are left out.
struct Builder {
  // positions, normals and uvs run in parallel: one index names the same vertex in all three, so
  // they must grow together, as vertex does.
  Mesh::Surface s;

  quint32 vertex(const vec3& p, const vec3& n, const vec2& uv) {
    s.positions.push_back(p);
    s.normals.push_back(n);
    s.uvs.push_back(uv);
    return quint32(s.positions.size() - 1);
  }

  void tri(quint32 a, quint32 b, quint32 c) {
    const vec3& pa = s.positions[a];
    const vec3& pb = s.positions[b];
    const vec3& pc = s.positions[c];
    const vec3 cr = glm::cross(pb - pa, pc - pa);
    // The squared cross product is (2 × area)², so this drops triangles with an area below about
    // 5e-8. The sphere and capsule rely on it at their poles, where a whole row of vertices falls
    // on nearly one point.
    if (glm::dot(cr, cr) < 1e-14f) return;
    const vec3 n = s.normals[a] + s.normals[b] + s.normals[c];
    // A positive dot product means a, b, c run counter-clockwise seen from the normals' side;
    // swapping two corners turns them clockwise. Wrong normals would therefore flip the faces as
    // well as the shading.
    if (glm::dot(cr, n) > 0.0f) std::swap(b, c);
    s.indices.push_back(a);
    s.indices.push_back(b);
    s.indices.push_back(c);
  }

  // The corners must follow the outline in either direction, since the split runs along the
  // diagonal a-c. If one half has no area, tri drops it and keeps the other.
  void quad(quint32 a, quint32 b, quint32 c, quint32 d) {
    tri(a, b, c);
    tri(a, c, d);
  }

  // A grid of (rows + 1) × (cols + 1) vertices laid out row by row from `first`.
  void grid(quint32 first, int rows, int cols) {
    // One more vertex than cells per row. With cols = 3 and first = 0, the cell at j = 1, i = 2
    // starts at 1 * 4 + 2 = 6 and joins 6, 7, 11 and 10.
    const int w = cols + 1;
    for (int j = 0; j < rows; ++j) {
      for (int i = 0; i < cols; ++i) {
        const quint32 a = first + quint32(j * w + i);
        quad(a, a + 1, a + quint32(w) + 1, a + quint32(w));
      }
    }
  }
};

MeshPtr finish(Mesh::Surface s, const MaterialPtr& material) {
  s.material = material;
  std::vector<Mesh::Surface> v;
  v.push_back(std::move(s));
  return Mesh::create(std::move(v));
}

}  // namespace

Mesh::Surface Primitives::box_surface(const vec3& size) {
  Builder b;
  const vec3 h = size * 0.5f;
  // Each face: normal, and the two in-plane axes (u to the right, v up, seen from outside).
  struct Face {
    vec3 n, u, v;
  };
  const Face faces[6] = {
      {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
  };
  for (const Face& f : faces) {
    // Multiplying per component picks the half extent of the normal's own axis. For size (2, 4, 6)
    // the +X face gets c = (1, 0, 0), du = (0, 0, -3) and dv = (0, 2, 0), so its first corner is
    // (1, 2, 3). Corners are not shared between faces, which keeps the edges hard.
    const vec3 c = f.n * h;
    const vec3 du = f.u * h, dv = f.v * h;
    const quint32 a = b.vertex(c - du + dv, f.n, {0, 0});
    const quint32 bb = b.vertex(c + du + dv, f.n, {1, 0});
    const quint32 cc = b.vertex(c + du - dv, f.n, {1, 1});
    const quint32 d = b.vertex(c - du - dv, f.n, {0, 1});
    b.quad(a, bb, cc, d);
  }
  return b.s;
}

Mesh::Surface Primitives::sphere_surface(float radius, float height, int radial, int rings) {
  // Fewer than three sides or two bands would enclose no volume.
  radial = std::max(radial, 3);
  rings = std::max(rings, 2);
  Builder b;
  const float hy = height * 0.5f;
  for (int j = 0; j <= rings; ++j) {
    const float v = float(j) / float(rings);
    const float phi = PI * v;
    const float y = std::cos(phi), r = std::sin(phi);
    // The last column repeats the angle of the first with u = 1 instead of 0; sharing those
    // vertices would squeeze the whole texture backwards into the last cell.
    for (int i = 0; i <= radial; ++i) {
      const float u = float(i) / float(radial);
      const float th = TAU * u;
      const vec3 unit(r * std::sin(th), y, r * std::cos(th));
      const vec3 p(unit.x * radius, unit.y * hy, unit.z * radius);
      // The normal of an ellipsoid is the unit direction divided by the semi-axes, not multiplied
      // by them: a flattened sphere gets normals that lean more towards the poles. The lower bound
      // avoids dividing by zero.
      vec3 n(unit.x / std::max(radius, 1e-6f), unit.y / std::max(hy, 1e-6f), unit.z / std::max(radius, 1e-6f));
      n = glm::length(n) > 0 ? glm::normalize(n) : vec3(0, 1, 0);
      b.vertex(p, n, {u, v});
    }
  }
  b.grid(0, rings, radial);
  return b.s;
}

Mesh::Surface Primitives::cylinder_surface(float top_r, float bottom_r, float height, int radial, int rings,
                                           bool caps) {
  radial = std::max(radial, 3);
  rings = std::max(rings, 0);
  Builder b;
  const float hy = height * 0.5f;
  // Side normal leans with the slope of the side.
  const float slope = (bottom_r - top_r) / std::max(height, 1e-6f);
  // rings counts the extra loops between the two ends, so 0 still gives one band made of two rows.
  for (int j = 0; j <= rings + 1; ++j) {
    const float v = float(j) / float(rings + 1);
    const float y = hy - height * v;
    const float r = top_r + (bottom_r - top_r) * v;
    for (int i = 0; i <= radial; ++i) {
      const float u = float(i) / float(radial);
      const float th = TAU * u;
      const vec3 dir(std::sin(th), 0, std::cos(th));
      const vec3 n = glm::normalize(vec3(dir.x, slope, dir.z));
      // The side takes the upper half of the texture (v from 0 to 0.5); the caps take two discs of
      // radius 0.25 in the lower half.
      b.vertex(vec3(dir.x * r, y, dir.z * r), n, {u, v * 0.5f});
    }
  }
  b.grid(0, rings + 1, radial);
  if (caps) {
    for (int side = 0; side < 2; ++side) {
      const float y = side == 0 ? hy : -hy;
      const float r = side == 0 ? top_r : bottom_r;
      // An end that narrows to a point has no cap.
      if (r <= 0.0f) continue;
      const vec3 n(0, side == 0 ? 1.0f : -1.0f, 0);
      const vec2 uc = side == 0 ? vec2(0.25f, 0.75f) : vec2(0.75f, 0.75f);
      // The caps need vertices of their own, because the rim's side normals point outwards and not
      // along y.
      const quint32 center = b.vertex(vec3(0, y, 0), n, uc);
      const quint32 first = quint32(b.s.positions.size());
      for (int i = 0; i <= radial; ++i) {
        const float th = TAU * float(i) / float(radial);
        const vec3 dir(std::sin(th), 0, std::cos(th));
        b.vertex(vec3(dir.x * r, y, dir.z * r), n, uc + vec2(dir.x, dir.z) * 0.25f);
      }
      for (int i = 0; i < radial; ++i) b.tri(center, first + quint32(i), first + quint32(i) + 1);
    }
  }
  return b.s;
}

Mesh::Surface Primitives::capsule_surface(float radius, float height, int radial, int rings) {
  radial = std::max(radial, 3);
  rings = std::max(rings, 1);
  Builder b;
  // Half the length of the straight part. Height 2 with radius 0.5 gives 0.5; a height below 2 ×
  // radius gives 0, which leaves a plain sphere.
  const float mid = std::max(height - 2.0f * radius, 0.0f) * 0.5f;
  const float total = std::max(height, 2.0f * radius);
  int rows = 0;
  for (int half = 0; half < 2; ++half) {
    // Both halves include the equator row, one at +mid and one at -mid. The grid band between
    // these two rows is the straight side; when mid is 0 it has no area and tri leaves it out.
    for (int j = 0; j <= rings; ++j) {
      const float phi = half == 0 ? (PI * 0.5f) * float(j) / float(rings) : PI * 0.5f + (PI * 0.5f) * float(j) / float(rings);
      const float y = std::cos(phi), r = std::sin(phi);
      const float cy = half == 0 ? mid : -mid;
      for (int i = 0; i <= radial; ++i) {
        const float u = float(i) / float(radial);
        const float th = TAU * u;
        const vec3 n(r * std::sin(th), y, r * std::cos(th));
        const vec3 p = n * radius + vec3(0, cy, 0);
        // v follows the height and not the angle: 0 at the top pole, 1 at the bottom one, so the
        // texture is not stretched along the straight part.
        b.vertex(p, n, {u, 0.5f - p.y / std::max(total, 1e-6f)});
      }
      ++rows;
    }
  }
  b.grid(0, rows - 1, radial);
  return b.s;
}

Mesh::Surface Primitives::torus_surface(float inner, float outer, int rings, int ring_segments) {
  rings = std::max(rings, 3);
  ring_segments = std::max(ring_segments, 3);
  Builder b;
  // R reaches from the origin to the middle of the tube and r is the tube's own radius: 0.35 and
  // 0.55 give R = 0.45 and r = 0.1.
  const float R = (inner + outer) * 0.5f;
  const float r = (outer - inner) * 0.5f;
  for (int i = 0; i <= rings; ++i) {
    const float u = float(i) / float(rings);
    const float a = TAU * u;
    const vec3 out(std::sin(a), 0, std::cos(a));
    for (int j = 0; j <= ring_segments; ++j) {
      const float v = float(j) / float(ring_segments);
      const float t = TAU * v;
      const vec3 n = out * std::cos(t) + vec3(0, std::sin(t), 0);
      b.vertex(out * R + n * r, n, {u, v});
    }
  }
  b.grid(0, rings, ring_segments);
  return b.s;
}

Mesh::Surface Primitives::prism_surface(const std::vector<vec2>& polygon, float depth) {
  Builder b;
  const size_t k = polygon.size();
  // Fewer than three corners give an empty surface. Later, `i + 1 < k` also avoids unsigned
  // subtraction.
  if (k < 3) return b.s;
  const float hz = depth * 0.5f;
  // Caps as fans; each corner gets a vertex per face so the shading stays flat.
  for (int side = 0; side < 2; ++side) {
    const float z = side == 0 ? hz : -hz;
    const vec3 n(0, 0, side == 0 ? 1.0f : -1.0f);
    const quint32 first = quint32(b.s.positions.size());
    for (const vec2& p : polygon) b.vertex(vec3(p, z), n, p + vec2(0.5f));
    // A fan from the first corner covers the outline exactly only if the polygon is convex.
    for (size_t i = 1; i + 1 < k; ++i) b.tri(first, first + quint32(i), first + quint32(i + 1));
  }
  for (size_t i = 0; i < k; ++i) {
    const vec2 a = polygon[i], c = polygon[(i + 1) % k];
    const vec2 edge = c - a;
    // A repeated corner gives an edge of no length, whose normal could not be normalized.
    if (glm::dot(edge, edge) < 1e-12f) continue;
    // The edge turned 90° clockwise points outwards for counter-clockwise corners: a bottom edge
    // (1, 0) gives (0, -1). Clockwise corners would turn the sides inwards, since tri follows the
    // normals.
    const vec3 n = glm::normalize(vec3(edge.y, -edge.x, 0.0f));
    const float len = glm::length(edge);
    const quint32 v0 = b.vertex(vec3(a, hz), n, {0, 0});
    const quint32 v1 = b.vertex(vec3(c, hz), n, {len, 0});
    const quint32 v2 = b.vertex(vec3(c, -hz), n, {len, 1});
    const quint32 v3 = b.vertex(vec3(a, -hz), n, {0, 1});
    b.quad(v0, v1, v2, v3);
  }
  return b.s;
}

Mesh::Surface Primitives::quad_surface(const vec2& size) {
  Builder b;
  const vec2 h = size * 0.5f;
  const vec3 n(0, 0, 1);
  const quint32 a = b.vertex({-h.x, h.y, 0}, n, {0, 0});
  const quint32 bb = b.vertex({h.x, h.y, 0}, n, {1, 0});
  const quint32 c = b.vertex({h.x, -h.y, 0}, n, {1, 1});
  const quint32 d = b.vertex({-h.x, -h.y, 0}, n, {0, 1});
  b.quad(a, bb, c, d);
  return b.s;
}

MeshPtr Primitives::box(const vec3& size, const MaterialPtr& m) { return finish(box_surface(size), m); }
MeshPtr Primitives::sphere(float radius, float height, int radial, int rings, const MaterialPtr& m) {
  return finish(sphere_surface(radius, height, radial, rings), m);
}
MeshPtr Primitives::cylinder(float top, float bottom, float height, int radial, int rings, bool caps,
                             const MaterialPtr& m) {
  return finish(cylinder_surface(top, bottom, height, radial, rings, caps), m);
}
MeshPtr Primitives::capsule(float radius, float height, int radial, int rings, const MaterialPtr& m) {
  return finish(capsule_surface(radius, height, radial, rings), m);
}
MeshPtr Primitives::torus(float inner, float outer, int rings, int segs, const MaterialPtr& m) {
  return finish(torus_surface(inner, outer, rings, segs), m);
}
MeshPtr Primitives::prism(const std::vector<vec2>& polygon, float depth, const MaterialPtr& m) {
  return finish(prism_surface(polygon, depth), m);
}
MeshPtr Primitives::quad(const vec2& size, const MaterialPtr& m) { return finish(quad_surface(size), m); }

}  // namespace engine
