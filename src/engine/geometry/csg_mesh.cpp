/*
 * Turns meshes into lists of convex polygons, combines two such solids, and turns the result back
 * into triangles or mesh surfaces. Input triangles are rewound and given a plane; each boolean
 * operation then picks the polygons near the other solid, clips them against a BSP tree of that
 * solid and gathers the surviving pieces. The clipping routine can only keep what is outside, so
 * the operations invert trees to keep the inside, and flip polygons to choose what happens to
 * faces lying on each other. The outputs fan the polygons and restore the clockwise order.
 */
#include "engine/geometry/csg_mesh.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <map>
#include <set>

namespace engine {

namespace {

using dvec3 = glm::dvec3;
using Poly = CsgMesh::Polygon;
using Vert = CsgMesh::Vertex;

// Half the thickness of a plane: plane normals have unit length, so this is a distance, and a
// point no farther than this from a plane counts as lying on it.
constexpr double EPS = 1e-7;

// The summed vector is as long as twice the polygon's area. For (0,0,0), (1,0,0), (0,1,0) it is
// (0,0,1), with plane_w 0. A plane holds the points where dot(normal, x) equals w. False means
// that no plane was set and the polygon must be dropped; the negated test also catches NaN.
bool set_plane(Poly& p) {
  // Newell's method: robust for slightly non-planar or sliver polygons.
  dvec3 n(0.0);
  const size_t k = p.vertices.size();
  for (size_t i = 0; i < k; ++i) {
    const dvec3& a = p.vertices[i].position;
    const dvec3& b = p.vertices[(i + 1) % k].position;
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
  }
  const double len = glm::length(n);
  if (!(len > 1e-14)) return false;
  p.plane_normal = n / len;
  p.plane_w = glm::dot(p.plane_normal, p.vertices[0].position);
  return true;
}

// Order, normals and plane have to turn together, since split judges facing by plane_normal while
// the output relies on vertex order. Negating both normal and w leaves the plane where it is,
// facing the other way.
void flip(Poly& p) {
  std::reverse(p.vertices.begin(), p.vertices.end());
  for (Vert& v : p.vertices) v.normal = -v.normal;
  p.plane_normal = -p.plane_normal;
  p.plane_w = -p.plane_w;
}

// The blended normal is not unit length in general; to_surfaces normalizes it on output.
Vert lerp(const Vert& a, const Vert& b, double t) {
  return {a.position + (b.position - a.position) * t, a.normal + (b.normal - a.normal) * t, a.uv + (b.uv - a.uv) * t};
}

// The values are bits, so OR-ing the classes of all vertices classes the polygon: FRONT with
// COPLANAR stays FRONT, while FRONT with BACK gives SPANNING.
enum { COPLANAR = 0, FRONT = 1, BACK = 2, SPANNING = 3 };

// Splits p by the plane into the four lists.
void split(const dvec3& n, double w, const Poly& p, std::vector<Poly>& cop_front, std::vector<Poly>& cop_back,
           std::vector<Poly>& front, std::vector<Poly>& back) {
  const size_t k = p.vertices.size();
  int type = 0;
  // Reused between calls to save an allocation per polygon, and kept per thread so that operations
  // on different threads do not share it.
  thread_local std::vector<int> types;
  types.resize(k);
  for (size_t i = 0; i < k; ++i) {
    const double t = glm::dot(n, p.vertices[i].position) - w;
    const int ty = t < -EPS ? BACK : t > EPS ? FRONT : COPLANAR;
    type |= ty;
    types[i] = ty;
  }
  switch (type) {
    // A polygon on the plane is sorted by its facing: the same way as the plane into cop_front,
    // the opposite way into cop_back.
    case COPLANAR: (glm::dot(n, p.plane_normal) > 0 ? cop_front : cop_back).push_back(p); break;
    case FRONT: front.push_back(p); break;
    case BACK: back.push_back(p); break;
    default: {
      Poly f, b;
      f.tag = b.tag = p.tag;
      for (size_t i = 0; i < k; ++i) {
        const size_t j = (i + 1) % k;
        const int ti = types[i], tj = types[j];
        const Vert& vi = p.vertices[i];
        const Vert& vj = p.vertices[j];
        // Vertices on the plane go to both pieces, and a new vertex is made only where an edge
        // runs from one side to the other. A triangle with one corner in front and two behind
        // gives a front triangle and a back quad.
        if (ti != BACK) f.vertices.push_back(vi);
        if (ti != FRONT) b.vertices.push_back(vi);
        if ((ti | tj) == SPANNING) {
          // Solves for the point where the edge meets the plane: signed distances 1 and -3 give t
          // = 0.25. The divisor cannot be zero, as the ends lie on opposite sides, each farther
          // than EPS from the plane.
          const double t = (w - glm::dot(n, vi.position)) / glm::dot(n, vj.position - vi.position);
          const Vert v = lerp(vi, vj, t);
          f.vertices.push_back(v);
          b.vertices.push_back(v);
        }
      }
      // Keep the parent's plane: the pieces lie in it.
      if (f.vertices.size() >= 3) {
        f.plane_normal = p.plane_normal;
        f.plane_w = p.plane_w;
        front.push_back(std::move(f));
      }
      if (b.vertices.size() >= 3) {
        b.plane_normal = p.plane_normal;
        b.plane_w = p.plane_w;
        back.push_back(std::move(b));
      }
    }
  }
}

// A BSP tree over polygons; nodes in a vector, walked without recursion so
// that deep trees (one plane per face of a fine sphere) cannot overflow the stack.
class Bsp {
public:
  explicit Bsp(const std::vector<Poly>& polys) { build(polys); }

  // Turns the solid into its complement. With the planes negated, what was in front is now behind,
  // so the children must swap too; clip_polygons then keeps the pieces it used to drop.
  void invert() {
    for (Node& n : _nodes) {
      for (Poly& p : n.polys) flip(p);
      if (n.has_plane) {
        n.n = -n.n;
        n.w = -n.w;
      }
      std::swap(n.front, n.back);
    }
  }

  // The parts of polys outside this solid.
  std::vector<Poly> clip_polygons(const std::vector<Poly>& polys) const {
    std::vector<Poly> out;
    // An empty tree has no inside, so nothing is clipped away.
    if (_nodes.empty() || !_nodes[0].has_plane) return polys;
    struct Work {
      int node;
      std::vector<Poly> polys;
    };
    std::vector<Work> stack;
    stack.push_back({0, polys});
    while (!stack.empty()) {
      Work w = std::move(stack.back());
      stack.pop_back();
      const Node& n = _nodes[size_t(w.node)];
      if (!n.has_plane) {
        out.insert(out.end(), std::make_move_iterator(w.polys.begin()), std::make_move_iterator(w.polys.end()));
        continue;
      }
      std::vector<Poly> front, back;
      // Passing front and back for the coplanar lists too makes a face on the plane count as
      // outside when it faces the same way and as inside when it faces the opposite way. The flips
      // in the boolean operations depend on this.
      for (const Poly& p : w.polys) split(n.n, n.w, p, front, back, front, back);
      // A missing front child means open space: those pieces are outside and are kept.
      if (n.front >= 0) stack.push_back({n.front, std::move(front)});
      else out.insert(out.end(), std::make_move_iterator(front.begin()), std::make_move_iterator(front.end()));
      // Behind a leaf plane is inside: dropped.
      if (n.back >= 0) stack.push_back({n.back, std::move(back)});
    }
    return out;
  }

  void clip_to(const Bsp& other) {
    for (Node& n : _nodes) n.polys = other.clip_polygons(n.polys);
  }

  std::vector<Poly> all_polygons() const {
    std::vector<Poly> out;
    for (const Node& n : _nodes) out.insert(out.end(), n.polys.begin(), n.polys.end());
    return out;
  }

  // Each node takes the plane of the first polygon that reaches it. Polygons on that plane stay at
  // the node whichever way they face, and the others, cut where they cross it, move on to the
  // children.
  void build(const std::vector<Poly>& polys) {
    if (polys.empty()) return;
    if (_nodes.empty()) _nodes.emplace_back();
    struct Work {
      int node;
      std::vector<Poly> polys;
    };
    std::vector<Work> stack;
    stack.push_back({0, polys});
    while (!stack.empty()) {
      Work w = std::move(stack.back());
      stack.pop_back();
      if (w.polys.empty()) continue;
      if (!_nodes[size_t(w.node)].has_plane) {
        Node& n = _nodes[size_t(w.node)];
        n.has_plane = true;
        n.n = w.polys[0].plane_normal;
        n.w = w.polys[0].plane_w;
      }
      std::vector<Poly> front, back, own;
      {
        const Node& n = _nodes[size_t(w.node)];
        for (const Poly& p : w.polys) split(n.n, n.w, p, own, own, front, back);
      }
      Node& n = _nodes[size_t(w.node)];
      n.polys.insert(n.polys.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
      if (!front.empty()) {
        // The node is looked up again by index from here on, because emplace_back may move the
        // whole vector and leave the reference n dangling.
        if (_nodes[size_t(w.node)].front < 0) {
          _nodes[size_t(w.node)].front = int(_nodes.size());
          _nodes.emplace_back();
        }
        stack.push_back({_nodes[size_t(w.node)].front, std::move(front)});
      }
      if (!back.empty()) {
        if (_nodes[size_t(w.node)].back < 0) {
          _nodes[size_t(w.node)].back = int(_nodes.size());
          _nodes.emplace_back();
        }
        stack.push_back({_nodes[size_t(w.node)].back, std::move(back)});
      }
    }
  }

private:
  struct Node {
    bool has_plane = false;
    dvec3 n{0.0};
    double w = 0.0;
    std::vector<Poly> polys;
    // Indices into _nodes, which stay valid when the vector grows; -1 means no child, which
    // clipping reads as outside in front and inside behind.
    int front = -1, back = -1;
  };
  std::vector<Node> _nodes;
};

// The margin makes touching boxes count as overlapping, also after rounding to float. Solids that
// share just a face must reach the trees, or union would leave that face inside the result.
bool overlaps(const AABB& a, const AABB& b) {
  const vec3 amin = a.position, amax = a.end(), bmin = b.position, bmax = b.end();
  const float e = 1e-5f;
  return amin.x <= bmax.x + e && bmin.x <= amax.x + e && amin.y <= bmax.y + e && bmin.y <= amax.y + e &&
         amin.z <= bmax.z + e && bmin.z <= amax.z + e;
}

}  // namespace

CsgMesh CsgMesh::from_mesh(const Mesh& mesh, const Transform3D& xf, int tag) {
  CsgMesh out;
  const glm::dmat3 basis(xf.basis);
  const glm::dvec3 origin(xf.origin);
  // The inverse transpose keeps normals perpendicular to their faces under uneven scaling, where
  // the basis itself would tilt them.
  const glm::dmat3 normal_m = glm::transpose(glm::inverse(basis));
  const bool mirrored = glm::determinant(basis) < 0.0;
  for (int si = 0; si < mesh.surface_count(); ++si) {
    const Mesh::Surface& s = mesh.surface(si);
    if (s.primitive != Mesh::Primitive::Triangles) continue;
    const int n = s.element_count();
    for (int i = 0; i + 2 < n; i += 3) {
      Poly p;
      p.tag = tag >= 0 ? tag : si;
      // Stored clockwise from outside; polygons here run the other way.
      const int order[3] = {0, 2, 1};
      for (int k : order) {
        const quint32 idx = s.index(i + k);
        Vert v;
        v.position = basis * glm::dvec3(s.positions[idx]) + origin;
        v.normal = s.normals.empty() ? dvec3(0.0) : glm::normalize(normal_m * glm::dvec3(s.normals[idx]));
        v.uv = s.uvs.empty() ? glm::dvec2(0.0) : glm::dvec2(s.uvs[idx]);
        p.vertices.push_back(v);
      }
      // A mirroring transform turns the winding round, so it is reversed once more to stay
      // counter-clockwise from outside. This has to precede set_plane, which takes the facing from
      // the order.
      if (mirrored) std::reverse(p.vertices.begin(), p.vertices.end());
      if (!set_plane(p)) continue;
      for (Vert& v : p.vertices) {
        // Normalized normals have length 1, so a short one is the zero filled in for a surface
        // without normals; it takes the face's own normal.
        if (glm::length(v.normal) < 0.5) v.normal = p.plane_normal;
      }
      out._polys.push_back(std::move(p));
    }
  }
  return out;
}

CsgMesh CsgMesh::from_triangles(const std::vector<vec3>& corners, int tag) {
  Mesh::Surface s;
  s.positions = corners;
  // Drops an incomplete last triangle: 8 corners become 6.
  s.positions.resize(corners.size() / 3 * 3);
  auto m = Mesh(std::vector<Mesh::Surface>{s});
  return from_mesh(m, Transform3D(), tag);
}

namespace {

AABB bounds(const Poly& p) {
  dvec3 mn(1e300), mx(-1e300);
  for (const Vert& v : p.vertices) {
    mn = glm::min(mn, v.position);
    mx = glm::max(mx, v.position);
  }
  return AABB::from_min_max(vec3(mn), vec3(mx));
}

// Takes the list by value so that a caller can move its polygons in instead of copying them.
std::vector<Poly> flipped(std::vector<Poly> polys) {
  for (Poly& p : polys) flip(p);
  return polys;
}

// The polygons that may meet `box`, and into `far` (unless null) those clear of it.
void sort_by_reach(const std::vector<Poly>& polys, const AABB& box, std::vector<Poly>* far, std::vector<Poly>& near) {
  for (const Poly& p : polys) {
    if (overlaps(bounds(p), box)) near.push_back(p);
    else if (far) far->push_back(p);
  }
}

void append(std::vector<Poly>& to, std::vector<Poly>&& from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

// Each operation works on the two polygon lists and uses the trees only to
// sort pieces into inside and outside. The result keeps its polygons whole
// where the other solid does not reach, instead of the pieces a tree of its
// own planes would cut them into: results stay small, so a long chain of
// operations grows with the geometry it adds, not with the cuts of every
// step before. Polygons clear of the other solid's box are outside it and
// skip the tree altogether.
CsgMesh CsgMesh::united(const CsgMesh& other) const {
  if (other.is_empty()) return *this;
  if (is_empty()) return other;
  CsgMesh out;
  const AABB box_a = aabb(), box_b = other.aabb();
  if (!overlaps(box_a, box_b)) {
    out._polys = _polys;
    out._polys.insert(out._polys.end(), other._polys.begin(), other._polys.end());
    return out;
  }
  std::vector<Poly> a_far, a_near, b_far, b_near;
  sort_by_reach(_polys, box_b, &a_far, a_near);
  sort_by_reach(other._polys, box_a, &b_far, b_near);
  // The trees need all polygons of each solid, not just the near ones: with planes missing, they
  // would misjudge what is inside.
  const Bsp a(_polys), b(other._polys);
  // A outside B; B outside A, without its faces lying on A's.
  out._polys = std::move(a_far);
  append(out._polys, b.clip_polygons(a_near));
  // This pass drops what lies inside A and the faces on A's that look the opposite way; the
  // flipped second pass drops those that look the same way. As A's pass kept its own same-facing
  // ones, a shared face stays once, and two cubes standing side by side lose both faces where they
  // touch.
  const std::vector<Poly> b_out = a.clip_polygons(b_near);
  append(out._polys, flipped(a.clip_polygons(flipped(b_out))));
  append(out._polys, std::move(b_far));
  return out;
}

CsgMesh CsgMesh::subtracted(const CsgMesh& other) const {
  // Covers both cases: taking nothing away leaves this solid, and an empty solid stays empty.
  if (is_empty() || other.is_empty()) return *this;
  const AABB box_a = aabb(), box_b = other.aabb();
  if (!overlaps(box_a, box_b)) return *this;
  std::vector<Poly> a_far, a_near, b_near;
  sort_by_reach(_polys, box_b, &a_far, a_near);
  sort_by_reach(other._polys, box_a, nullptr, b_near);  // B's far part is outside A: it leaves no trace
  Bsp a(_polys);
  // From here on, clipping against a keeps what lies inside A.
  a.invert();
  const Bsp b(other._polys);
  CsgMesh out;
  // A outside B, and B inside A turned inside out.
  out._polys = std::move(a_far);
  // Flipped for the clip, a face of A lying on a face of B with the same facing counts as inside
  // and goes. A cutter flush with the surface therefore leaves no thin skin over the hole.
  append(out._polys, flipped(b.clip_polygons(flipped(std::move(a_near)))));
  const std::vector<Poly> b_in = a.clip_polygons(b_near);
  // The pieces stay flipped in the result: B's outer faces become the walls of the hole and must
  // look into it.
  append(out._polys, a.clip_polygons(flipped(b_in)));
  return out;
}

CsgMesh CsgMesh::intersected(const CsgMesh& other) const {
  if (is_empty() || other.is_empty()) return CsgMesh();
  const AABB box_a = aabb(), box_b = other.aabb();
  if (!overlaps(box_a, box_b)) return CsgMesh();
  std::vector<Poly> a_near, b_near;
  sort_by_reach(_polys, box_b, nullptr, a_near);  // the far parts lie outside the other: dropped
  sort_by_reach(other._polys, box_a, nullptr, b_near);
  Bsp a(_polys), b(other._polys);
  // With both trees inverted, each clip keeps what lies inside the other solid. Faces that
  // coincide and look the same way are kept from A alone.
  a.invert();
  b.invert();
  CsgMesh out;
  // A inside B, and B inside A without its faces lying on A's.
  out._polys = flipped(b.clip_polygons(flipped(std::move(a_near))));
  const std::vector<Poly> b_in = a.clip_polygons(b_near);
  append(out._polys, flipped(a.clip_polygons(flipped(b_in))));
  return out;
}

std::vector<CsgMesh::Triangle> CsgMesh::triangles() const {
  std::vector<Triangle> out;
  for (const Poly& p : _polys) {
    // Fans the convex polygon from its first vertex, so k corners give k - 2 triangles: a quad 0,
    // 1, 2, 3 gives (0, 2, 1) and (0, 3, 2).
    for (size_t i = 1; i + 1 < p.vertices.size(); ++i) {
      // Back to clockwise.
      Triangle t{vec3(p.vertices[0].position), vec3(p.vertices[i + 1].position), vec3(p.vertices[i].position), p.tag};
      const vec3 c = glm::cross(t.b - t.a, t.c - t.a);
      // Skips slivers: the squared cross product is under 1e-18 when twice the area is under 1e-9.
      // Cutting and narrowing to float can both produce them.
      if (glm::dot(c, c) < 1e-18f) continue;
      out.push_back(t);
    }
  }
  return out;
}

std::vector<int> CsgMesh::tags() const {
  std::set<int> s;
  for (const Poly& p : _polys) s.insert(p.tag);
  return std::vector<int>(s.begin(), s.end());
}

AABB CsgMesh::aabb() const {
  // Without this return, the huge starting limits below would be taken for a real box.
  if (_polys.empty()) return AABB();
  dvec3 mn(1e300), mx(-1e300);
  for (const Poly& p : _polys) {
    for (const Vert& v : p.vertices) {
      mn = glm::min(mn, v.position);
      mx = glm::max(mx, v.position);
    }
  }
  return AABB::from_min_max(vec3(mn), vec3(mx));
}

MeshPtr CsgMesh::to_mesh(const std::vector<MaterialPtr>& materials) const { return Mesh::create(to_surfaces(materials)); }

std::vector<Mesh::Surface> CsgMesh::to_surfaces(const std::vector<MaterialPtr>& materials) const {
  // Corners shared by neighbouring fragments are stored once: the split
  // pieces of one face would otherwise triple the arrays.
  struct Corner {
    float v[8];
    // Compares bits, in step with the hash over the same bytes. Thus 0.0 and -0.0 are different
    // corners, which costs a duplicate vertex but no wrong one.
    bool operator==(const Corner& o) const { return std::memcmp(v, o.v, sizeof(v)) == 0; }
  };
  struct CornerHash {
    size_t operator()(const Corner& c) const {
      quint64 h = 1469598103934665603ull;
      const auto* bytes = reinterpret_cast<const unsigned char*>(c.v);
      for (size_t i = 0; i < sizeof(c.v); ++i) h = (h ^ bytes[i]) * 1099511628211ull;
      return size_t(h);
    }
  };
  struct Building {
    Mesh::Surface s;
    std::unordered_map<Corner, quint32, CornerHash> index;
  };
  // An ordered map, so that the surfaces come out by increasing tag.
  std::map<int, Building> by_tag;
  for (const Poly& p : _polys) {
    Building& b = by_tag[p.tag];
    for (size_t i = 1; i + 1 < p.vertices.size(); ++i) {
      const Vert* tri[3] = {&p.vertices[0], &p.vertices[i + 1], &p.vertices[i]};
      const vec3 a(tri[0]->position), bb(tri[1]->position), c(tri[2]->position);
      const vec3 cr = glm::cross(bb - a, c - a);
      if (glm::dot(cr, cr) < 1e-18f) continue;
      for (const Vert* v : tri) {
        const vec3 pos(v->position);
        const double l = glm::length(v->normal);
        // Cutting may have shortened the normal, or cancelled it between opposing ones; in that
        // case the face's plane normal stands in.
        const vec3 n = l > 1e-9 ? vec3(v->normal / l) : vec3(p.plane_normal);
        const vec2 uv(v->uv);
        Corner key{{pos.x, pos.y, pos.z, n.x, n.y, n.z, uv.x, uv.y}};
        // The candidate index is the number of vertices so far, which is right only if the vertex
        // is appended at once when fresh. A flat quad thus stores four vertices and the indices 0,
        // 1, 2, 0, 3, 1.
        auto [it, fresh] = b.index.try_emplace(key, quint32(b.s.positions.size()));
        if (fresh) {
          b.s.positions.push_back(pos);
          b.s.normals.push_back(n);
          b.s.uvs.push_back(uv);
        }
        b.s.indices.push_back(it->second);
      }
    }
  }
  std::vector<Mesh::Surface> surfaces;
  for (auto& [tag, b] : by_tag) {
    // A tag whose triangles were all slivers gets no surface, so a surface's position in the
    // result need not equal its tag.
    if (b.s.indices.empty()) continue;
    b.s.material = tag >= 0 && tag < int(materials.size()) ? materials[size_t(tag)] : nullptr;
    surfaces.push_back(std::move(b.s));
  }
  return surfaces;
}

}  // namespace engine
