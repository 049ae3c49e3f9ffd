// The other players of an online game, as nodes under the world root named
// by their peer ids.

#include "game/game_root.h"
#include "game/remote_player.h"

RemotePlayer* GameRoot::create_remote_player(int peer_id, const QString& nickname, const engine::vec3& position,
                                             const QVariantMap& appearance) {
  engine::Node3D* root = world_root();
  if (!root) return nullptr;
  if (RemotePlayer* existing = find_remote_player(peer_id)) return existing;
  auto* remote = new RemotePlayer();
  remote->setup(peer_id, nickname, position, appearance);
  remote->set_session(_services.session);
  remote->set_body_color(RemotePlayer::peer_color(peer_id));
  root->add_child(remote);
  return remote;
}

RemotePlayer* GameRoot::find_remote_player(int peer_id) const {
  engine::Node3D* root = world_root();
  if (!root) return nullptr;
  auto* remote = qobject_cast<RemotePlayer*>(root->find_child(RemotePlayer::node_name(peer_id), false));
  return remote && !remote->is_queued_for_deletion() ? remote : nullptr;
}

// A removed player leaves the world root at once, so that a newcomer with
// the same id gets its name rather than a renamed one.
void GameRoot::remove_remote_player(int peer_id) {
  RemotePlayer* remote = find_remote_player(peer_id);
  if (!remote) return;
  if (engine::Node* parent = remote->parent_node()) parent->remove_child(remote);
  remote->queue_free();
}

void GameRoot::remove_all_remote_players() {
  engine::Node3D* root = world_root();
  if (!root) return;
  const std::vector<engine::Node*> kids = root->children();
  for (engine::Node* c : kids) {
    auto* remote = qobject_cast<RemotePlayer*>(c);
    if (!remote) continue;
    root->remove_child(remote);
    remote->queue_free();
  }
}
