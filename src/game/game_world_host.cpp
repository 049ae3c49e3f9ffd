/*
 * Turns the scene's entity records into live nodes and works out which blocks react to clicks and
 * touches. A build refreshes the block index, retires the previous set, then walks the records
 * once and the scripts after them. Each component record goes through sync_entity, which finds or
 * makes the node by id and applies the record again, so the same path serves the first build and
 * later changes. Along the way the touch maps fill up: one entry per sensitive block, one primary
 * receiver, and a list of further receivers from scripts. The dispatcher is handed the block
 * entries, and its touch signals come back to this host. Blocks are looked up by id through the
 * script host each time, so the index has to be current before anything here runs.
 */
#include "game/game_world_host.h"

#include "engine/core/console.h"
#include "engine/core/variant_util.h"
#include "engine/render/viewport3d.h"
#include "engine/scene/mesh_node.h"
#include "game/game_root.h"
#include "game/game_script_host.h"
#include "shell/network_manager.h"
#include "world/block_keys.h"
#include "world/click_detector_node.h"
#include "world/click_dispatcher.h"
#include "world/decal_node.h"
#include "world/physics_mover_node.h"
#include "world/sound_node.h"
#include "world/text_label_node.h"
#include "world/weld_node.h"
#include "world/world_builder.h"

using engine::MeshNode;
using engine::vec3;

namespace {

const QString K_ID = QStringLiteral("Id");
const QString K_TYPE = QStringLiteral("Type");
const QString K_PARENT = QStringLiteral("ParentId");

// Out of the way of its successor's name at once, freed at the end of the frame.
void retire(engine::Node* n) {
  if (!n || n->is_queued_for_deletion()) return;
  n->set_name(n->name() + QStringLiteral("_old"));
  n->queue_free();
}

// An id that is unknown, a node already destroyed and a node waiting to be freed all give null.
// sync_entity then makes a fresh node, and its insert replaces the stale entry.
template <class T> T* live(const QHash<QString, QPointer<T>>& map, const QString& id) {
  T* n = map.value(id).data();
  return n && !n->is_queued_for_deletion() ? n : nullptr;
}

template <class T> void retire_all(QHash<QString, QPointer<T>>& map) {
  for (const QPointer<T>& n : map) retire(n.data());
  map.clear();
}

}  // namespace

GameWorldHost::GameWorldHost(GameRoot* root) : engine::Node(QString::fromLatin1(NODE_NAME)), _root(root) {}

// Depends on retire having renamed an earlier host, which no longer answers to NODE_NAME while it
// waits to be freed.
GameWorldHost* GameWorldHost::of(const GameRoot* root) {
  return root ? qobject_cast<GameWorldHost*>(root->find_child(QString::fromLatin1(NODE_NAME), false)) : nullptr;
}

GameWorldHost* GameWorldHost::build(GameRoot* root) {
  if (!root) return nullptr;
  // Comes first because every parent lookup during the build goes through this index.
  root->script_host().rebuild_block_index();
  // The previous set goes at the end of the frame; the new one is built now.
  if (GameWorldHost* old = of(root)) {
    retire_all(old->_sounds);
    retire_all(old->_texts);
    retire_all(old->_decals);
    retire_all(old->_clicks);
    retire_all(old->_movers);
    retire_all(old->_welds);
    retire(old);
  }
  // Movers, welds and the dispatcher hang directly below the scene root, not below the host, so
  // they are also swept up by name. A mover retired just above, now "PhysicsMove_7_old", still
  // matches the prefix, but retire leaves it alone.
  for (engine::Node* c : root->children()) {
    const QString n = c->name();
    if (n.startsWith(QLatin1String("PhysicsMove_")) || n.startsWith(QLatin1String("Weld_")) ||
        n == QLatin1String(ClickDispatcher::NODE_NAME)) {
      retire(c);
    }
  }
  auto* host = new GameWorldHost(root);
  root->add_child(host);
  // Set before the nodes are built, since sync_entity passes it on to each sound node.
  host->_project_path = WorldBuilder::pending_project_path;
  host->_build_nodes();
  return host;
}

MeshNode* GameWorldHost::get_block_by_id(const QString& id) const {
  return _root ? _root->script_host().live_block(id) : nullptr;
}

QStringList GameWorldHost::get_entity_member_ids(const QString& id) const {
  return _root ? _root->script_host().get_entity_member_ids(id) : QStringList();
}

QVariantMap GameWorldHost::get_entity(const QString& id) const { return _root ? _root->script_host().get_entity(id) : QVariantMap(); }

bool GameWorldHost::is_networked() const {
  NetworkManager* n = NetworkManager::instance();
  return n && n->is_networked();
}

bool GameWorldHost::is_network_host() const {
  NetworkManager* n = NetworkManager::instance();
  return n && n->is_host();
}

SoundNode* GameWorldHost::sound_node(const QString& id) const { return live(_sounds, id); }
TextLabelNode* GameWorldHost::text_node(const QString& id) const { return live(_texts, id); }
DecalNode* GameWorldHost::decal_node(const QString& id) const { return live(_decals, id); }
ClickDetectorNode* GameWorldHost::click_node(const QString& id) const { return live(_clicks, id); }
PhysicsMoveNode* GameWorldHost::mover_node(const QString& id) const { return live(_movers, id); }
WeldNode* GameWorldHost::weld_node(const QString& id) const { return live(_welds, id); }

void GameWorldHost::_build_nodes() {
  GameRoot* root = _root;
  // The dispatcher must exist before the records are walked, because click detectors register with
  // it as they are made.
  _dispatcher = new ClickDispatcher();
  root->add_child(_dispatcher);
  connect(_dispatcher, &ClickDispatcher::touched, this, &GameWorldHost::_on_touched);
  connect(_dispatcher, &ClickDispatcher::player_touched, this, &GameWorldHost::_on_player_touched);
  connect(_dispatcher, &ClickDispatcher::body_touched, this, &GameWorldHost::_on_body_touched);

  for (const QVariant& v : root->world_entities()) {
    const QVariantMap e = v.toMap();
    if (e.value(K_TYPE).toString() == QLatin1String("TouchDetector")) _register_touch_detector(e);
    else sync_entity(e);
  }
  _register_script_blocks();
  // Touch detectors and scripts add entries without telling the dispatcher, so the full map is
  // handed over once all are in.
  _dispatcher->set_block_nodes(_touch_blocks);
}

// Safe to call repeatedly for one id: a live node is reused, and only a missing one is created and
// stored.
void GameWorldHost::sync_entity(const QVariantMap& e) {
  GameRoot* root = _root;
  if (!root) return;
  const QString id = e.value(K_ID).toString();
  const QString type = e.value(K_TYPE).toString();
  const QString pid = e.value(K_PARENT).toString();
  if (type == QLatin1String("Sound")) {
    SoundNode* s = sound_node(id);
    if (!s) {
      s = new SoundNode(QStringLiteral("Sound_") + id);
      _sounds.insert(id, s);
    }
    _attach(s, pid);
    s->project_path = _project_path;
    s->editor_mode = false;
    s->apply(e);
  } else if (type == QLatin1String("TextLabel") || type == QLatin1String("Decal")) {
    BlockFaceComponent* node = nullptr;
    if (type == QLatin1String("TextLabel")) {
      TextLabelNode* t = text_node(id);
      if (!t) _texts.insert(id, t = new TextLabelNode(QStringLiteral("TextLabel_") + id));
      node = t;
    } else {
      DecalNode* d = decal_node(id);
      if (!d) _decals.insert(id, d = new DecalNode(QStringLiteral("Decal_") + id));
      node = d;
    }
    // On a block the node also takes the block's face sizes.
    if (MeshNode* block = get_block_by_id(pid)) node->place_on_block(block);
    else _attach(node, pid);
    if (auto* t = qobject_cast<TextLabelNode*>(node)) t->apply(e);
    else static_cast<DecalNode*>(node)->apply(e);
  } else if (type == QLatin1String("ClickDetector")) {
    _sync_detector(e);
  } else if (type == QLatin1String("PhysicsMove")) {
    PhysicsMoveNode* m = mover_node(id);
    if (!m) {
      m = new PhysicsMoveNode();
      m->set_name(QStringLiteral("PhysicsMove_") + id);
      root->add_child(m);
      _movers.insert(id, m);
    }
    m->setup(this, e);
  } else if (type == QLatin1String("Weld")) {
    WeldNode* w = weld_node(id);
    if (!w) {
      w = new WeldNode();
      w->set_name(QStringLiteral("Weld_") + id);
      root->add_child(w);
      _welds.insert(id, w);
    }
    w->setup(this, e);
  }
}

// A parent that is itself a live block stands for that block alone; the blocks below it are not
// added.
QStringList GameWorldHost::_blocks_of(const QString& parent_id) const {
  if (parent_id.isEmpty()) return {};
  if (get_block_by_id(parent_id)) return {parent_id};
  return get_entity_member_ids(parent_id);
}

// Without a parent block or a world root the node is left where it is.
void GameWorldHost::_attach(engine::Node3D* node, const QString& parent_id) {
  engine::Node* target = get_block_by_id(parent_id);
  if (!target) target = _root ? _root->world_root() : nullptr;
  if (!target) return;
  if (node->parent_node() != target) {
    if (node->parent_node()) node->parent_node()->remove_child(node);
    target->add_child(node);
  }
  if (target != _root->world_root()) {
    node->set_transform(engine::Transform3D());
    return;
  }
  // Blocks at (0, 0, 0) and (4, 2, 0) put the node at (2, 1, 0). The transform is reset first so
  // that no old rotation or scale remains, and the global position is set only once the node has
  // its parent.
  vec3 sum(0.0f);
  int n = 0;
  for (const QString& m : get_entity_member_ids(parent_id)) {
    if (MeshNode* b = get_block_by_id(m)) {
      sum += b->global_position();
      ++n;
    }
  }
  node->set_transform(engine::Transform3D());
  node->set_global_position(n > 0 ? sum / float(n) : vec3(0.0f, 3.0f, 0.0f));
}

void GameWorldHost::_sync_detector(const QVariantMap& e) {
  const QString id = e.value(K_ID).toString();
  const QString pid = e.value(K_PARENT).toString();
  ClickDetectorNode* d = click_node(id);
  if (!d) {
    d = new ClickDetectorNode();
    d->set_name(QStringLiteral("ClickDetector_") + id);
    _clicks.insert(id, d);
    // Connected once: later synchronisations of the node add none.
    connect(d, &ClickDetectorNode::clicked, this, [this, pid] { world_click(pid, QStringLiteral("OnClick")); });
    connect(d, &ClickDetectorNode::right_clicked, this, [this, pid] { world_click(pid, QStringLiteral("OnRightClick")); });
    connect(d, &ClickDetectorNode::wheel_clicked, this, [this, pid] { world_click(pid, QStringLiteral("OnWheelClick")); });
  }
  // Attaching resets the transform, so it has to precede the registration, which may move the
  // detector to the centre of a model.
  _attach(d, pid);
  d->parent_block_id = pid;
  d->apply(e);
  _register_detector(d, pid);
  if (_dispatcher) _dispatcher->set_block_nodes(_touch_blocks);
}

// A detector also makes its blocks touch-sensitive, with its parent as their primary receiver. If
// no live block is found, it is registered under the parent id itself.
void GameWorldHost::_register_detector(ClickDetectorNode* d, const QString& pid) {
  QList<MeshNode*> blocks;
  for (const QString& b : _blocks_of(pid)) {
    MeshNode* node = get_block_by_id(b);
    if (!node) continue;
    blocks.append(node);
    if (_dispatcher) _dispatcher->register_detector(b, d);
    _touch_parent_map.insert(b, pid);
    _add_touch_entry(b, d, true);
  }
  if (blocks.isEmpty() && _dispatcher) _dispatcher->register_detector(pid, d);
  if (blocks.size() < 2) return;
  // A model: one box around all its blocks, a little larger than their bounds.
  engine::AABB box;
  bool first = true;
  for (MeshNode* b : blocks) {
    const engine::Transform3D t = b->global_transform();
    const engine::AABB local = b->get_aabb();
    for (int i = 0; i < 8; ++i) {
      // The three low bits of i choose the corner: i = 5 is binary 101, giving the far side in x
      // and z and the near side in y.
      const vec3 corner = local.position + local.size * vec3(i & 1, (i >> 1) & 1, (i >> 2) & 1);
      const vec3 p = t.xform(corner);
      // The box starts at the first corner with no size; starting from a default box could draw
      // the world origin into the bounds.
      box = first ? engine::AABB(p, vec3(0.0f)) : box.expand(p);
      first = false;
    }
  }
  // The corners were taken in world space, so the box has no rotation. Bounds from x = -0.5 to 4.5
  // give centre 2 and a shape 5.4 wide, 0.2 beyond the blocks on each side.
  d->set_global_transform(engine::Transform3D(engine::mat3(1.0f), box.center()));
  d->set_click_shape_size(box.size + vec3(0.4f));
}

void GameWorldHost::_add_touch_entry(const QString& block_id, engine::Node* detector, bool replace) {
  // Touch detectors and scripts pass replace as false, so they never drop the "detector" of an
  // existing entry, whatever order the records come in.
  if (!replace && _touch_blocks.contains(block_id)) return;
  MeshNode* b = get_block_by_id(block_id);
  if (!b) return;
  QVariantMap entry{{QStringLiteral("node"), QVariant::fromValue<QObject*>(b)}};
  if (detector) entry.insert(QStringLiteral("detector"), QVariant::fromValue<QObject*>(detector));
  _touch_blocks.insert(block_id, entry);
}

// A record without "Enabled" counts as enabled. When several detectors cover one block, the last
// one registered becomes its primary receiver.
void GameWorldHost::_register_touch_detector(const QVariantMap& e) {
  const QString pid = e.value(K_PARENT).toString();
  if (pid.isEmpty() || !engine::vget_bool(e, QStringLiteral("Enabled"), true)) return;
  for (const QString& b : _blocks_of(pid)) {
    if (!get_block_by_id(b)) continue;
    _add_touch_entry(b, nullptr, false);
    _touch_parent_map.insert(b, pid);
  }
}

void GameWorldHost::_register_script_blocks() {
  if (!_root) return;
  for (const QVariant& v : _root->world_scripts()) {
    const QVariantMap s = v.toMap();
    const QString pid = s.value(K_PARENT).toString();
    if (pid.isEmpty() || !engine::vget_bool(s, QStringLiteral("Enabled"), true)) continue;
    for (const QString& b : _blocks_of(pid)) {
      if (!get_block_by_id(b)) continue;
      _add_touch_entry(b, nullptr, false);
      // Scripts under a block and under the model holding it give that block both parents, in
      // script order. Two scripts with the same parent add it once.
      QStringList& extra = _touch_extra_parents[b];
      if (!extra.contains(pid)) extra.append(pid);
    }
  }
}
