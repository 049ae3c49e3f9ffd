#pragma once

// What the game scene keeps of its network peer role: the players a host
// greeted, their last states, the join's timer and relay fallback, and the
// world transfer being assembled on a guest.

#include "engine/core/scene_tree.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/node3d.h"
#include "game/block_props_stream.h"
#include "game/block_state_stream.h"
#include "game/block_targets.h"
#include "game/net_world_snapshot.h"
#include "game/player_state.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <map>
#include <utility>

struct NetPlayerRecord {
  QString nick;
  // The local player for the host's own entry; none for guests.
  QPointer<engine::Node3D> node;
  QVariantMap appearance;
  // The nick as the guest sent it, cleaned: a ban holds it too, or the guest
  // would come back under it at once.
  QString sent_nick;
};

// Peer id → record, in the order the players were first entered.
class NetPlayers {
public:
  bool contains(int id) const { return _records.contains(id); }
  const NetPlayerRecord* find(int id) const {
    auto it = _records.constFind(id);
    return it == _records.constEnd() ? nullptr : &it.value();
  }
  // Replaces an earlier entry in its place.
  void insert(int id, NetPlayerRecord record) {
    if (!_records.contains(id)) _order << id;
    _records.insert(id, std::move(record));
  }
  void erase(int id) {
    _records.remove(id);
    _order.removeAll(id);
  }
  void clear() {
    _records.clear();
    _order.clear();
  }
  const QList<int>& ids() const { return _order; }
  int size() const { return int(_order.size()); }

private:
  QMap<int, NetPlayerRecord> _records;
  QList<int> _order;
};

// A banned peer id's entry: why, and when (Unix seconds).
struct BanRecord {
  QString reason;
  double at = 0.0;
};

// A migration after the host was lost: at most one runs; every timed step
// checks its generation, so a step of one that ended does nothing.
struct HostMigration {
  bool running = false;
  quint64 generation = 0;
  QString code;
  QString relay_host;
  int relay_port = 0;
};

struct GameNet {
  NetPlayers players;
  // Host: peer id → its last reported player state.
  QMap<int, PlayerState> states;
  // Host: peers whose hello was accepted; only they may send states, clicks and sounds.
  QSet<int> greeted;
  // The host's ban lists, in memory only. Nicks trimmed and lower-cased.
  QMap<int, BanRecord> banned_peers;
  QSet<QString> banned_nicks;
  HostMigration migration;
  // Scripts were started here as a guest, so the server-only ones were skipped.
  bool server_scripts_skipped = false;

  engine::TimerHandle join_timer;
  QString fallback_host;
  int fallback_port = 0;
  bool fallback_tried = false;
  bool awaiting_world = false;
  ChunkAssembly chunks;
  // Host: worlds on their way to guests, until the transport has delivered them.
  struct WorldSend {
    QString nick;
    qint64 bytes = 0;  // queued for the guest right after the world was handed over
  };
  std::map<int, WorldSend> world_sends;  // by peer id; stable entries key the progress lines
  // Host: guests greeted while the world was still being built, sent it once it stands.
  struct HeldWorld {
    int peer_id = 0;
    int protocol = 0;
  };
  QList<HeldWorld> held_worlds;

  // --- replication (the block index and what refers to its nodes go together)
  BlockIndexList index;
  BlockStateStream block_states;
  BlockPropsStream block_props;
  BlockTargets block_targets;
  double send_timer = 0.0;
  double bcast_timer = 0.0;
  double block_timer = 0.0;
  double props_timer = 0.0;
  double entity_timer = 0.0;
  // Whether the transport hosted in the previous online frame.
  bool was_host = false;
};
