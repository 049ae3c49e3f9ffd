#include "game/game_world_host.h"

#include "engine/core/console.h"
#include "engine/core/variant_util.h"
#include "engine/render/viewport3d.h"
#include "engine/scene/mesh_node.h"
#include "game/game_root.h"
#include "shell/network_manager.h"
#include "world/block_keys.h"
#include "world/click_detector_node.h"
#include "world/click_dispatcher.h"
#include "world/physics_mover_node.h"
#include "world/weld_node.h"

#include <QSet>

using engine::MeshNode;
using engine::vec3;

namespace {

const QString K_ID = QStringLiteral("Id");
const QString K_TYPE = QStringLiteral("Type");
const QString K_PARENT = QStringLiteral("ParentId");

void collect_blocks(engine::Node* n, QHash<QString, MeshNode*>& out, QHash<QString, QStringList>& by_parent) {
  for (engine::Node* c : n->children()) {
    if (auto* b = qobject_cast<MeshNode*>(c); b && b->has_meta(BlockKeys::ID)) {
      const QString id = b->get_meta(BlockKeys::ID).toString();
      if (!id.isEmpty() && !out.contains(id)) {
        out.insert(id, b);
        by_parent[b->get_meta(BlockKeys::PARENT_ID).toString()].append(id);
      }
    }
    collect_blocks(c, out, by_parent);
  }
}

}  // namespace

GameWorldHost::GameWorldHost(GameRoot* root) : engine::Node(QString::fromLatin1(NODE_NAME)), _root(root) {}

GameWorldHost* GameWorldHost::of(const GameRoot* root) {
  return root ? qobject_cast<GameWorldHost*>(root->find_child(QString::fromLatin1(NODE_NAME), false)) : nullptr;
}

GameWorldHost* GameWorldHost::build(GameRoot* root) {
  if (!root) return nullptr;
  // The previous set goes at the end of the frame; the new one is built now.
  if (GameWorldHost* old = of(root)) {
    old->set_name(QStringLiteral("GameWorldHostOld"));
    old->queue_free();
  }
  for (engine::Node* c : root->children()) {
    const QString n = c->name();
    if (n.startsWith(QLatin1String("PhysicsMove_")) || n.startsWith(QLatin1String("Weld_")) ||
        n == QLatin1String(ClickDispatcher::NODE_NAME)) {
      c->set_name(n + QStringLiteral("_old"));
      c->queue_free();
    }
  }
  auto* host = new GameWorldHost(root);
  root->add_child(host);
  host->_index(root->world_entities());
  host->_build_nodes();
  return host;
}

void GameWorldHost::_index(const QVariantList& entities) {
  _blocks.clear();
  _child_blocks.clear();
  if (engine::Node3D* w = _root ? _root->world_root() : nullptr) collect_blocks(w, _blocks, _child_blocks);
  _entities.clear();
  _children.clear();
  for (const QVariant& v : entities) {
    const QVariantMap e = v.toMap();
    const QString id = e.value(K_ID).toString();
    if (id.isEmpty() || _entities.contains(id)) continue;
    _entities.insert(id, e);
    _children[e.value(K_PARENT).toString()].append(id);
  }
}

MeshNode* GameWorldHost::get_block_by_id(const QString& id) const {
  MeshNode* b = _blocks.value(id);
  return b && !b->is_queued_for_deletion() ? b : nullptr;
}

QStringList GameWorldHost::get_entity_member_ids(const QString& id) const {
  if (id.isEmpty()) return {};
  QStringList out;
  QSet<QString> seen{id};
  QStringList queue{id};
  for (int i = 0; i < queue.size(); ++i) {
    const QString p = queue[i];
    for (const QString& b : _child_blocks.value(p)) {
      if (seen.contains(b)) continue;
      seen.insert(b);
      out.append(b);
      queue.append(b);
    }
    for (const QString& e : _children.value(p)) {
      if (seen.contains(e)) continue;
      seen.insert(e);
      queue.append(e);
    }
  }
  return out;
}

QVariantMap GameWorldHost::get_entity(const QString& id) const {
  auto it = _entities.constFind(id);
  return it == _entities.constEnd() ? QVariantMap() : engine::deep_copy(*it);
}

bool GameWorldHost::is_networked() const {
  NetworkManager* n = NetworkManager::instance();
  return n && n->is_networked();
}

bool GameWorldHost::is_network_host() const {
  NetworkManager* n = NetworkManager::instance();
  return n && n->is_host();
}

void GameWorldHost::_build_nodes() {
  GameRoot* root = _root;
  _dispatcher = new ClickDispatcher();
  root->add_child(_dispatcher);
  connect(_dispatcher, &ClickDispatcher::touched, this, [this](const QString& id) { _script_event(id, "OnTouch"); });
  connect(_dispatcher, &ClickDispatcher::body_touched, this,
          [this](const QString& id, const QString& mover) { _script_event(mover, "Touched", id); });
  _touch_blocks.clear();

  for (auto it = _entities.constBegin(); it != _entities.constEnd(); ++it) {
    const QVariantMap& e = *it;
    const QString type = e.value(K_TYPE).toString();
    if (type == QLatin1String("Weld")) {
      auto* w = new WeldNode();
      w->set_name(QStringLiteral("Weld_") + it.key());
      root->add_child(w);
      w->setup(this, e);
    } else if (type == QLatin1String("PhysicsMove")) {
      auto* m = new PhysicsMoveNode();
      m->set_name(QStringLiteral("PhysicsMove_") + it.key());
      root->add_child(m);
      m->setup(this, e);
    } else if (type == QLatin1String("ClickDetector")) {
      _build_detector(e);
    } else if (type == QLatin1String("TouchDetector") && engine::vget_bool(e, QStringLiteral("Enabled"), true)) {
      _add_touch_blocks(e.value(K_PARENT).toString(), nullptr);
    }
  }
  _dispatcher->set_block_nodes(_touch_blocks);
}

void GameWorldHost::_add_touch_blocks(const QString& parent_id, engine::Node* detector) {
  QStringList ids;
  if (get_block_by_id(parent_id)) ids.append(parent_id);
  ids += get_entity_member_ids(parent_id);
  for (const QString& id : ids) {
    MeshNode* b = get_block_by_id(id);
    if (!b) continue;
    QVariantMap entry{{QStringLiteral("node"), QVariant::fromValue<QObject*>(b)}};
    if (detector) entry.insert(QStringLiteral("detector"), QVariant::fromValue<QObject*>(detector));
    _touch_blocks.insert(id, entry);
  }
}

void GameWorldHost::_build_detector(const QVariantMap& e) {
  const QString id = e.value(K_ID).toString();
  const QString pid = e.value(K_PARENT).toString();
  auto* d = new ClickDetectorNode();
  d->set_name(QStringLiteral("ClickDetector_") + id);
  d->parent_block_id = pid;
  const QStringList members = get_entity_member_ids(pid);
  if (MeshNode* block = get_block_by_id(pid)) {
    block->add_child(d);
  } else if (engine::Node3D* w = _root->world_root()) {
    w->add_child(d);
    vec3 centre(0.0f, 3.0f, 0.0f);
    if (!members.isEmpty()) {
      vec3 sum(0.0f);
      int n = 0;
      for (const QString& m : members) {
        if (MeshNode* b = get_block_by_id(m)) {
          sum += b->global_position();
          ++n;
        }
      }
      if (n > 0) centre = sum / float(n);
    }
    d->set_global_position(centre);
  }
  d->apply(e);
  connect(d, &ClickDetectorNode::clicked, this, [this, pid] { _script_event(pid, "OnClick"); });
  connect(d, &ClickDetectorNode::right_clicked, this, [this, pid] { _script_event(pid, "OnRightClick"); });
  connect(d, &ClickDetectorNode::wheel_clicked, this, [this, pid] { _script_event(pid, "OnWheelClick"); });

  QList<MeshNode*> blocks;
  for (const QString& m : members) {
    if (MeshNode* b = get_block_by_id(m)) blocks.append(b);
  }
  if (members.isEmpty()) {
    _dispatcher->register_detector(pid, d);
  } else {
    for (const QString& m : members) _dispatcher->register_detector(m, d);
  }
  if (blocks.size() > 1) {
    // One box around the whole model, a little larger than its bounds.
    engine::AABB box;
    bool first = true;
    for (MeshNode* b : blocks) {
      const engine::Transform3D t = b->global_transform();
      const engine::AABB local = b->get_aabb();
      for (int i = 0; i < 8; ++i) {
        const vec3 corner = local.position + local.size * vec3(i & 1, (i >> 1) & 1, (i >> 2) & 1);
        const vec3 p = t.xform(corner);
        box = first ? engine::AABB(p, vec3(0.0f)) : box.expand(p);
        first = false;
      }
    }
    d->set_global_transform(engine::Transform3D(engine::mat3(1.0f), box.center()));
    d->set_click_shape_size(box.size + vec3(0.4f));
  }
  _add_touch_blocks(pid, d);
}

void GameWorldHost::_script_event(const QString& target, const QString& event, const QString& extra) const {
  // Scripts do not run in the game scene yet: the event is only announced.
  engine::print(QStringLiteral("🖱️ [Game] %1 → %2%3").arg(event, target, extra.isEmpty() ? QString() : QStringLiteral(" (") + extra + QLatin1Char(')')));
}

void GameWorldHost::update_frame() {
  if (!_dispatcher || !_root) return;
  Player* p = _root->player;
  engine::Camera3D* cam = p ? p->camera() : nullptr;
  if (_dispatcher->camera != cam) _dispatcher->camera = cam;
  if (_dispatcher->view != _root->view()) _dispatcher->view = _root->view();
  _dispatcher->update_hover();
  if (!_touch_blocks.isEmpty() && p) {
    _dispatcher->set_block_nodes(_touch_blocks);
    _dispatcher->update_touches_all(
        {QVariantMap{{QStringLiteral("pos"), QVariant::fromValue(p->global_position())}, {QStringLiteral("who"), QStringLiteral("client")}}});
  }
}
