/*
 * Joins the blocks of two sides into one rigid body and checks that joint on each physics step.
 * setup() stores the host and hands over to apply(), which copies the entity and calls _rebuild().
 * That resolves both sides into one list of distinct blocks, then adopts, keeps or makes a weld.
 * is_intact() decides whether the next step rebuilds, and leaving the tree lets go of the weld.
 */
#include "world/weld_node.h"

#include "engine/core/variant_util.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/mesh_node.h"
#include "world/block_physics.h"
#include "world/weld_host.h"

using engine::Node3D;

WeldNode::WeldNode() : engine::Node3D(QStringLiteral("Weld")) { set_physics_process(true); }

WeldHost* WeldNode::_host_api() const { return _host ? dynamic_cast<WeldHost*>(_host.data()) : nullptr; }

void WeldNode::setup(engine::Node* host, const QVariantMap& e) {
  _host = host;
  apply(e);
}

void WeldNode::apply(const QVariantMap& e) {
  entity = engine::deep_copy(e);
  _rebuild();
}

QList<Node3D*> WeldNode::members() const {
  QList<Node3D*> out;
  for (const auto& m : _members) {
    if (m) out.append(m);
  }
  return out;
}

QList<Node3D*> WeldNode::_resolve(const QString& side) const {
  QString id = side.trimmed();
  // "E:12" is looked up as "12", first as a block and then as an entity.
  if (id.startsWith(QLatin1String("E:"))) id = id.mid(2);
  WeldHost* host = _host_api();
  if (id.isEmpty() || !host) return {};
  if (engine::MeshNode* b = host->get_block_by_id(id)) return {b};
  QList<Node3D*> out;
  for (const QString& mid : host->get_entity_member_ids(id)) {
    engine::MeshNode* b = host->get_block_by_id(mid);
    if (b && !out.contains(b)) out.append(b);
  }
  return out;
}

bool WeldNode::is_intact() const {
  // A destroyed block turns its QPointer null, which counts as broken just like a lost body.
  if (!_body || !_body->is_inside_tree() || _members.isEmpty()) return false;
  for (const auto& m : _members) {
    if (!m) return false;
  }
  return true;
}

void WeldNode::_rebuild() {
  if (!_host_api()) return;
  QList<Node3D*> blocks = _resolve(entity.value(QStringLiteral("C0")).toString());
  // A block on both sides counts once: {a, b} and {b, c} give a, b, c.
  for (Node3D* b : _resolve(entity.value(QStringLiteral("C1")).toString())) {
    if (!blocks.contains(b)) blocks.append(b);
  }
  if (blocks.size() < 2) return;

  auto keep = [this](engine::RigidBody* body, const QList<Node3D*>& list) {
    _body = body;
    _members.clear();
    for (Node3D* b : list) _members.append(b);
  };

  engine::RigidBody* shared = BlockPhysics::get_weld_body(blocks.first());
  bool all_share = shared != nullptr;
  for (Node3D* b : blocks) all_share = all_share && BlockPhysics::get_weld_body(b) == shared;
  // Blocks that already sit in one body are adopted rather than welded again.
  if (all_share) {
    keep(shared, blocks);
    return;
  }
  if (_body && _body == shared && _members.size() == blocks.size()) {
    bool same = true;
    for (Node3D* b : blocks) {
      bool found = false;
      for (const auto& m : _members) found = found || m == b;
      same = same && found;
    }
    if (same) return;
  }
  if (_body && !_members.isEmpty()) {
    BlockPhysics::unweld_blocks(members());
    _body = nullptr;
    _members.clear();
  }
  keep(BlockPhysics::weld_blocks(blocks), blocks);
}

void WeldNode::physics_process(double) {
  if (!is_intact()) _rebuild();
}

void WeldNode::exit_tree() {
  const QList<Node3D*> list = members();
  // If the first block now belongs to another body, that weld is not this node's to undo.
  if (_body && !list.isEmpty() && BlockPhysics::get_weld_body(list.first()) == _body) BlockPhysics::unweld_blocks(list);
  _body = nullptr;
  _members.clear();
  engine::Node3D::exit_tree();
}
