// Clicks, touches and moving bodies as script events: what the scene hands
// the click dispatcher every rendered frame and what it makes of the
// dispatcher's reports.

#include "engine/render/viewport3d.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_node.h"
#include "game/game_root.h"
#include "game/game_script_host.h"
#include "game/game_world_host.h"
#include "game/remote_player.h"
#include "shell/net_protocol.h"
#include "shell/network_manager.h"
#include "zollua/objects/zollua_api.h"

#include <QSet>

namespace {
// File-level strings shared by the player entries, so touch_players, which runs each frame while
// the world has touch blocks, does not spell the keys out anew.
const QString K_POS = QStringLiteral("pos");
const QString K_WHO = QStringLiteral("who");

// The name is chosen by the caller and sits beside the position the node has at this moment; node
// must not be null, so callers check alive first.
QVariantMap touch_player(const engine::Node3D* node, const QString& who) {
  return QVariantMap{{K_POS, QVariant::fromValue(node->global_position())}, {K_WHO, who}};
}

// A node queued for deletion still has a valid pointer until it is freed, so a null check alone
// would let it count as a player.
bool alive(const engine::Node* n) { return n && !n->is_queued_for_deletion(); }
}  // namespace

// --- clicks

void GameWorldHost::world_click(const QString& parent_id, const QString& handler) {
  if (parent_id.isEmpty() || !_root) return;
  NetworkManager* t = _root->transport();
  if (_root->is_online && t && t->peer() && !t->is_host()) {
    // The host raises it for its scripts; ours do not see it.
    t->send_to(1, NetProtocol::MSG_SCRIPT_EVENT, {{QStringLiteral("parentId"), parent_id}, {QStringLiteral("event"), handler}});
    return;
  }
  _root->emit_script_event(parent_id, handler);
}

void GameWorldHost::raise_click(const QString& parent_id, const QString& handler) const {
  if (_root && !parent_id.isEmpty()) _root->emit_script_event(parent_id, handler);
}

// --- touches

QStringList GameWorldHost::receivers(const QString& block_id) const {
  QStringList out{_touch_parent_map.value(block_id, block_id)};
  for (const QString& r : _touch_extra_parents.value(block_id)) {
    if (!out.contains(r)) out.append(r);
  }
  return out;
}

void GameWorldHost::_on_touched(const QString& block_id) {
  for (const QString& r : receivers(block_id)) _root->emit_script_event(r, QStringLiteral("OnTouch"));
}

void GameWorldHost::_on_player_touched(const QString& block_id, const QString& who) {
  // The "any" report follows at once; the runtime drops it while this call is queued.
  for (const QString& r : receivers(block_id)) _root->emit_script_event(r, QStringLiteral("PlayerTouch"), {ZolValue::text(who)});
}

// The mover's id selects its descriptor, and the descriptor names who is told. An unknown mover,
// or a block for which no script instance can be made, raises nothing.
void GameWorldHost::_on_body_touched(const QString& block_id, const QString& mover_id) {
  const MoverDescriptor* d = nullptr;
  for (const MoverDescriptor& m : _mover_descriptors) {
    if (m.id == mover_id) d = &m;
  }
  if (!d || !_root) return;
  // One script value for the block is made up front and passed to each recipient.
  const ZolValue block = ZolLuaAPI::create_instance_for_host(&_root->script_host(), block_id);
  if (block.is_nil()) return;
  for (const QString& r : d->recipients) _root->emit_script_event(r, QStringLiteral("Touched"), {block});
}

// Gathers players in three passes: the local one, the guests known to the network when hosting,
// then the RemotePlayer children of the world root. The listed set links the last two, so a guest
// already added by nickname is not added again under its node name.
QVariantList GameWorldHost::touch_players() const {
  QVariantList out;
  if (!_root) return out;
  if (alive(_root->player.data())) out.append(touch_player(_root->player.data(), QStringLiteral("client")));
  // On the host each guest by its nickname; elsewhere by its node's name.
  QSet<int> listed;
  NetworkManager* t = _root->transport();
  if (_root->is_online && t && t->is_host()) {
    const NetPlayers& players = _root->net().players;
    for (int id : players.ids()) {
      if (id == t->my_id()) continue;
      const NetPlayerRecord* rec = players.find(id);
      // The node in the guest's record comes first and the lookup by id is the fallback. The
      // fallback may also find nothing, or a node on its way out, hence the second alive check
      // below.
      const engine::Node3D* node = rec && alive(rec->node.data()) ? rec->node.data() : _root->find_remote_player(id);
      if (!alive(node)) continue;
      listed.insert(id);
      // A guest without a nickname is named after its id: peer 7 becomes "remote7".
      out.append(touch_player(node, rec && !rec->nick.isEmpty() ? rec->nick : QStringLiteral("remote%1").arg(id)));
    }
  }
  if (engine::Node3D* world = _root->world_root()) {
    // The walk over all children is repeated only when the world root is another one or its child
    // revision has moved on; otherwise the cached list serves. The cache holds QPointers, so a
    // player deleted in between reads as null.
    if (_remote_scan_root != world || _remote_scan_revision != world->child_names_revision()) {
      _remote_scan_root = world;
      _remote_scan_revision = world->child_names_revision();
      _remote_nodes.clear();
      for (engine::Node* c : world->children()) {
        if (auto* rp = qobject_cast<RemotePlayer*>(c)) _remote_nodes.emplace_back(rp);
      }
    }
    for (const QPointer<RemotePlayer>& rp : _remote_nodes) {
      // Removed ones leave the world root; a moved one is no longer a child.
      if (alive(rp.data()) && rp->parent_node() == world && !listed.contains(rp->peer_id())) out.append(touch_player(rp, rp->name()));
    }
  }
  return out;
}

// The flag has to fall together with the list. With the list cleared alone, _update_touches would
// take the empty list as built and report no movers.
void GameWorldHost::reset_movers() {
  _mover_descriptors.clear();
  _movers_built = false;
}

void GameWorldHost::_update_touches() {
  if (!_dispatcher || !_root || _touch_blocks.isEmpty()) return;
  const QVariantList players = touch_players();
  _dispatcher->set_block_nodes(_touch_blocks);
  // Descriptors are built once and kept until reset_movers. While the world has no scripts the
  // flag stays false, so the build is tried again on later frames.
  if (!_movers_built && !_root->world_scripts().isEmpty()) {
    _mover_descriptors = MoverDescriptors::build(_root->script_host(), _root->world_entities(), _root->world_scripts());
    _movers_built = true;
  }
  _dispatcher->update_touches_all(players, MoverDescriptors::entries(_mover_descriptors));
}

// Camera and view are brought up to date before the touch and hover updates run. Without a player
// the camera becomes null, so the dispatcher does not keep the one of a player that has gone.
void GameWorldHost::update_frame() {
  if (!_dispatcher || !_root) return;
  Player* p = _root->player;
  engine::Camera3D* cam = p ? p->camera() : nullptr;
  if (_dispatcher->camera != cam) _dispatcher->camera = cam;
  if (_dispatcher->view != _root->view()) _dispatcher->view = _root->view();
  _update_touches();
  _dispatcher->update_hover();
}
