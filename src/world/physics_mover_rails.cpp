// Rails of a physics mover: collecting the segments laid out in the world and
// the steering direction along the nearest one.
#include "engine/core/scene_tree.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/mesh_node.h"
#include "world/block_fields.h"
#include "world/block_physics.h"
#include "world/physics_mover_host.h"
#include "world/physics_mover_node.h"

#include <cmath>

using engine::MeshNode;
using engine::Node;
using engine::vec3;

namespace {

// Only the heading around the y axis is kept, so a pitched or rolled mesh still gives a level
// rail.
float world_yaw(const engine::Node3D* n) { return engine::euler_yxz_from_basis(n->global_transform().basis).y; }

}  // namespace

// Depth-first search for 3D nodes named RAILS_NAME. Each becomes one rail at the average position
// of its direct MeshNode children, with the first one's yaw and length 0. Its subtree is not
// searched further, so a container nested inside another adds nothing.
void PhysicsMoveNode::_collect_rail_nodes(Node* n) {
  for (Node* c : n->children()) {
    auto* n3 = qobject_cast<engine::Node3D*>(c);
    if (n3 && c->name() == RAILS_NAME) {
      vec3 sum(0.0f);
      int count = 0;
      const MeshNode* first = nullptr;
      for (Node* m : c->children()) {
        auto* mesh = qobject_cast<MeshNode*>(m);
        if (!mesh) continue;
        if (!first) first = mesh;
        sum += mesh->global_position();
        ++count;
      }
      if (first) _rails.push_back(Rail{sum / float(count), world_yaw(first), 0.0f});
      continue;
    }
    _collect_rail_nodes(c);
  }
}

// Rebuilds the list from scratch; outside the tree it stays empty. Blocks grouped by parent entity
// are considered only when no container node gave a rail.
void PhysicsMoveNode::collect_rails() {
  _rails.clear();
  if (!is_inside_tree()) return;
  Node* scene = tree()->current_scene() ? tree()->current_scene() : tree()->root();
  _collect_rail_nodes(scene);
  if (!_rails.empty()) return;

  PhysicsMoverHost* host = _host_api();
  if (!host || !host->offers_get_entity()) return;
  struct Group {
    vec3 sum{0.0f};
    int count = 0;
    const MeshNode* widest = nullptr;
    // Starts below zero so that even a block of zero area becomes the widest, which the final loop
    // dereferences unchecked.
    float widest_area = -1.0f;
  };
  QHash<QString, bool> is_rails;  // entity id → named "Rails"
  QHash<QString, int> group_of;
  std::vector<Group> groups;
  std::vector<Node*> stack{scene};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    const auto& kids = n->children();
    // Pushed in reverse so that blocks pop in tree order; on equal areas the first one met stays
    // the widest.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
    auto* block = qobject_cast<MeshNode*>(n);
    if (!block || !BlockFields::has_id(*block)) continue;
    const QString pid = BlockFields::parent_id(*block);
    if (pid.isEmpty()) continue;
    auto known = is_rails.constFind(pid);
    // The host is asked once per parent id, however many blocks share it.
    if (known == is_rails.constEnd()) {
      known = is_rails.insert(pid, host->get_entity(pid).value(QStringLiteral("Name")).toString() == RAILS_NAME);
    }
    if (!*known) continue;
    auto gi = group_of.constFind(pid);
    if (gi == group_of.constEnd()) {
      gi = group_of.insert(pid, int(groups.size()));
      groups.emplace_back();
    }
    Group& g = groups[size_t(*gi)];
    g.sum += block->global_position();
    ++g.count;
    const vec3 scale = engine::basis_scale(block->global_transform().basis);
    const float area = scale.x * scale.z;
    if (area > g.widest_area) {
      g.widest_area = area;
      g.widest = block;
    }
  }
  for (const Group& g : groups) {
    // The rail is as long as the block's z axis seen from above: an axis of (0, 3, 4) gives 4.
    const vec3 z = g.widest->global_transform().basis[2];
    _rails.push_back(Rail{g.sum / float(g.count), world_yaw(g.widest), std::sqrt(z.x * z.x + z.z * z.z)});
  }
}

void PhysicsMoveNode::_collect_rails_shared() {
  struct Shared {
    QPointer<engine::SceneTree> tree;
    quint64 frame = 0;
    QPointer<Node> scene;
    const void* host = nullptr;
    std::vector<Rail> rails;
  };
  static Shared last;
  if (!is_inside_tree()) {
    collect_rails();
    return;
  }
  Node* scene = tree()->current_scene() ? tree()->current_scene() : tree()->root();
  const void* host = _host_api();
  // A copy is reused only if tree, physics frame, scene and host all match; the host pointer is
  // compared, never dereferenced.
  if (last.tree == tree() && last.frame == tree()->physics_frames() && last.scene == scene && last.host == host) {
    _rails = last.rails;
    return;
  }
  collect_rails();
  last.tree = tree();
  last.frame = tree()->physics_frames();
  last.scene = scene;
  last.host = host;
  last.rails = _rails;
}

vec3 PhysicsMoveNode::rail_direction(const vec3& p) {
  if (_rails.size() < 2) return vec3(0.0f);
  float best = std::numeric_limits<float>::max();
  vec3 cand(0.0f);
  for (const Rail& r : _rails) {
    // Yaw 0 gives (0, 0, -1), and a quarter turn gives (-1, 0, 0).
    const vec3 t(-std::sin(r.yaw), 0.0f, -std::cos(r.yaw));
    const float half = r.length > 0.0f ? r.length * 0.5f : 1000.0f;
    // With length 10, a point 8 units along from the centre is clamped to 5, so the 3 units past
    // the end count towards its distance.
    const vec3 nearest = r.centre + t * std::clamp(glm::dot(p - r.centre, t), -half, half);
    const vec3 off = p - nearest;
    const float d2 = glm::dot(off, off);
    if (d2 < best) {
      best = d2;
      cand = t;
    }
  }
  cand = glm::normalize(cand);

  if (engine::RigidBody* body = _first_body()) {
    vec3 flow = body->linear_velocity();
    // A rail has no sense of its own: the motion picks it, or the body's facing when it moves
    // slower than 0.5 horizontally.
    if (std::sqrt(flow.x * flow.x + flow.z * flow.z) < 0.5f) flow = -body->global_transform().basis[2];
    if (flow.x * cand.x + flow.z * cand.z < 0.0f) cand = -cand;
  }
  // Each call turns a quarter of the way towards the new direction. A change of 90 degrees or more
  // is taken at once, since blending near-opposites could cancel out.
  if (_last_rail_dir != vec3(0.0f) && glm::dot(cand, _last_rail_dir) > 0.0f) {
    const vec3 blended = _last_rail_dir + (cand - _last_rail_dir) * 0.25f;
    if (glm::dot(blended, blended) > 0.0f) cand = glm::normalize(blended);
  }
  _last_rail_dir = cand;
  return cand;
}
