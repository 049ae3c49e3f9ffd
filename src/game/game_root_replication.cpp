// Replicated state while online: each guest's own player to the host, the
// host's broadcast of every player, the moving blocks, the blocks' looks and
// the lights and values. The host is the authority; guests show its world.

#include "engine/core/clock.h"
#include "engine/core/variant_util.h"
#include "engine/net/peer.h"
#include "engine/scene/mesh_node.h"
#include "game/entity_state.h"
#include "game/game_root.h"
#include "game/game_script_host.h"
#include "game/remote_player.h"
#include "world/block_record.h"

namespace {
// Adds the frame's time; true (and back to 0, the excess dropped) on reaching the interval.
bool tick(double& timer, double delta, double interval) {
  timer += delta;
  if (timer < interval) return false;
  timer = 0.0;
  return true;
}
}  // namespace

PlayerState GameRoot::local_player_state() const {
  PlayerState s;
  s.speed = 0.0;
  if (!player) return s;
  const engine::vec3 p = player->global_position();
  s.x = p.x;
  s.y = p.y;
  s.z = p.z;
  s.rot_y = player->yaw();
  s.on_ground = player->on_ground();
  s.sitting = player->is_sitting();
  s.seat = player->get_seat_id();
  const engine::vec3 local = player->get_seat_local();
  s.seat_local = QVariantList{double(local.x), double(local.y), double(local.z)};
  s.look_pitch = player->look_pitch();
  s.speed = player->get_anim_speed01();
  return s;
}

// The streams walk the scene's block index; what they keep of its nodes
// starts again with it.
void GameRoot::_reindex_blocks() {
  _script_host->rebuild_block_index();
  _net.index.clear();
  for (const QString& id : _script_host->block_order()) _net.index.append(BlockIndexEntry{id, _script_host->get_block_by_id(id)});
  _net.block_states.clear();
  _net.block_props.clear();
  _net.block_targets.clear();
  if (is_online && !_hosting()) GuestBodies::freeze(_net.index);
}

engine::MeshNode* GameRoot::_indexed_block(const QString& id) const { return _script_host->live_block(id); }

void GameRoot::replicate(double delta) {
  if (!is_online) return;
  const bool host = _hosting();
  if (host && !_net.was_host) GuestBodies::unfreeze(_net.index);
  _net.was_host = host;
  NetworkManager* t = _services.transport;
  if (!t) return;
  if (host) {
    if (tick(_net.bcast_timer, delta, NET_BCAST_INTERVAL)) _broadcast_player_states();
    if (tick(_net.block_timer, delta, NET_BLOCK_INTERVAL)) _send_block_states();
    if (tick(_net.props_timer, delta, NET_PROPS_INTERVAL)) _send_block_props();
    if (tick(_net.entity_timer, delta, NET_ENTITY_INTERVAL)) _send_entity_states();
    return;
  }
  // Without a player the timer keeps counting and fires on the first frame with one.
  _net.send_timer += delta;
  if (_net.send_timer >= NET_SEND_INTERVAL && player) {
    _net.send_timer = 0.0;
    t->send_to(engine::net::Peer::SERVER_ID, NetProtocol::MSG_PLAYER_STATE, local_player_state().to_map(false), true);
  }
  _net.block_targets.apply(engine::Clock::msec(), [this](const QString& id) { return _indexed_block(id); });
}

// --- host

void GameRoot::_broadcast_player_states() {
  NetworkManager* t = _services.transport;
  if (player) {
    PlayerState own = local_player_state();
    own.id = t->my_id();
    t->broadcast(NetProtocol::MSG_PLAYER_STATE_BCAST, own.to_map(true), true);
  }
  for (auto it = _net.states.constBegin(); it != _net.states.constEnd(); ++it) {
    PlayerState s = it.value();
    s.id = it.key();
    t->broadcast(NetProtocol::MSG_PLAYER_STATE_BCAST, s.to_map(true), true);
  }
}

void GameRoot::_send_block_states() {
  const qint64 now = engine::Clock::msec();
  const QList<QVariantList> messages = _net.block_states.step(_net.index, now);
  NetworkManager* t = _services.transport;
  for (const QVariantList& items : messages) {
    t->broadcast(NetProtocol::MSG_BLOCK_STATE, {{QStringLiteral("items"), items}, {QStringLiteral("ts"), now}, {QStringLiteral("h"), t->my_id()}},
                 true);
  }
}

void GameRoot::_send_block_props() {
  const QVariantList items = _net.block_props.step(_net.index, engine::Clock::msec());
  if (!items.isEmpty()) _services.transport->broadcast(NetProtocol::MSG_BLOCK_PROPS, {{QStringLiteral("items"), items}}, true);
}

void GameRoot::_send_entity_states() {
  const QVariantList items = EntityState::items_of(_world_entities);
  if (!items.isEmpty()) _services.transport->broadcast(NetProtocol::MSG_ENTITY_STATE, {{QStringLiteral("items"), items}}, true);
}

void GameRoot::_on_player_state(int sender, const QVariantMap& data) {
  PlayerState s = PlayerState::from_map(data);
  // A state no body could take goes to nobody: it would throw the others'
  // copy of this avatar out of their world.
  if (!s.within(BlockRecord::WORLD_BOUND)) return;
  s.id = -1;
  _net.states.insert(sender, s);
  _apply_player_state(sender, s);
}

// --- guest

void GameRoot::_on_player_state_bcast(const QVariantMap& data) {
  const PlayerState s = PlayerState::from_map(data);
  if (s.id <= 0 || s.id == my_net_id) return;
  _apply_player_state(s.id, s);
}

// Players appear only when announced; a state for anyone else creates nobody.
void GameRoot::_apply_player_state(int peer_id, const PlayerState& s) {
  RemotePlayer* remote = find_remote_player(peer_id);
  if (!remote) return;
  remote->set_full_state(s.position(), s.rot_y, s.on_ground, s.sitting, s.look_pitch, s.speed, s.seat, s.seat_offset());
  remote->set_seat_node(s.seat.isEmpty() ? nullptr : _indexed_block(s.seat));
}

void GameRoot::_on_block_state(const QVariantMap& data) {
  _net.block_targets.receive(data, engine::Clock::msec(), [this](const QString& id) { return _indexed_block(id); });
}

void GameRoot::_on_entity_state(const QVariantMap& data) {
  const QList<int> changed = EntityState::apply(_world_entities, data);
  for (int i : changed) {
    const QVariantMap e = _world_entities[i].toMap();
    if (engine::vget_string(e, QStringLiteral("Type")) == QLatin1String("Light")) sync_light(e);
  }
}

void GameRoot::_on_block_props(const QVariantMap& data) {
  const QVariant items = data.value(QStringLiteral("items"));
  if (!engine::is_list(items)) return;
  for (const QVariant& v : items.toList()) {
    if (!engine::is_map(v)) continue;
    const QVariantMap item = v.toMap();
    engine::MeshNode* b = _indexed_block(engine::vget_string(item, QStringLiteral("id")));
    const QVariant p = item.value(QStringLiteral("p"));
    if (b && engine::is_map(p)) BlockPropsStream::apply(b, p.toMap());
  }
}
