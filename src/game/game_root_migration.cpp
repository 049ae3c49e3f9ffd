// A listed game outlives its host: the guests elect the lowest peer id they
// know, that guest hosts its copy of the world and takes the session over on
// the web service, and the others come back to it through the relay. Also the
// host's kicks and bans, and what a kicked guest does.

#include "engine/core/clock.h"
#include "engine/core/console.h"
#include "engine/core/variant_util.h"
#include "engine/net/peer.h"
#include "game/game_root.h"
#include "game/hud.h"
#include "game/net_nick.h"
#include "game/remote_player.h"
#include "zollua/zollua_runtime.h"

#include <QSet>

namespace {
const char* const NO_SESSION = "Client session is not available.";
const char* const NO_PORT = "Could not start a new host on this device.";
// The transport waits ever longer between its connection tries; the new host
// reaches the relay only once it has taken the session over, so an attempt
// that has not connected by then starts its tries afresh once.
constexpr double RECONNECT_RETRY_SEC = 3.0;
}  // namespace

// --- starting

bool GameRoot::_begin_host_migration(const QString& code, const QString& relay_host, int relay_port) {
  HostMigration& m = _net.migration;
  if (m.running) return true;
  m.running = true;
  ++m.generation;
  m.code = code;
  m.relay_host = relay_host;
  m.relay_port = relay_port;
  const int candidate = migration_candidate();
  _show_notice(QStringLiteral("Host left. Choosing a new host…"));
  _set_net_status(QStringLiteral("Reconnecting…"));
  if (candidate == my_net_id) _take_over();
  else _reconnect_attempt(1);
  return true;
}

// Every guest knows the same players, so every guest elects the same one.
int GameRoot::migration_candidate() const {
  int best = my_net_id > engine::net::Peer::SERVER_ID ? my_net_id : 0;
  if (engine::Node3D* world = world_root()) {
    for (engine::Node* c : world->children()) {
      auto* remote = qobject_cast<RemotePlayer*>(c);
      if (!remote || remote->is_queued_for_deletion()) continue;
      const int id = remote->peer_id();
      if (id > engine::net::Peer::SERVER_ID && (best == 0 || id < best)) best = id;
    }
  }
  return best > 0 ? best : my_net_id;
}

void GameRoot::_end_migration() {
  _net.migration.running = false;
  ++_net.migration.generation;
  _drop_takeover_links();
}

// Runs `then` after `seconds` unless the migration ended meanwhile; when the
// scene is online again by then, the migration ends instead.
void GameRoot::_after_migration_wait(double seconds, std::function<void()> then) {
  const quint64 gen = _net.migration.generation;
  if (!tree()) return;
  tree()->create_timer(seconds, [this, gen, then = std::move(then)] {
    if (!_net.migration.running || _net.migration.generation != gen) return;
    if (is_online) {
      _end_migration();
      return;
    }
    then();
  }, this);
}

// --- the elected guest

void GameRoot::_take_over() {
  _say(QStringLiteral("Host left. Taking over this session…"));
  _after_migration_wait(TAKEOVER_WAIT_SEC, [this] { _start_takeover_host(); });
}

void GameRoot::_start_takeover_host() {
  ClientSession* session = _services.session;
  NetworkManager* t = _services.transport;
  if (!session || !t) {
    _fail_migration(QString::fromUtf8(NO_SESSION));
    return;
  }
  int port = session->port > 0 ? session->port : NetProtocol::DEFAULT_PORT;
  if (t->host(port) != NetworkManager::Error::Ok) {
    port = 0;
    for (int p = MIGRATION_PORT_FIRST; p <= MIGRATION_PORT_LAST && port == 0; ++p) {
      if (t->host(p) == NetworkManager::Error::Ok) port = p;
    }
  }
  if (port == 0) {
    _fail_migration(QString::fromUtf8(NO_PORT));
    return;
  }
  _become_host_of_copy();
  t->set_nick(session->net_nick());
  _register_local_player();
  _set_net_status(QStringLiteral("Online (new host)"));
  refresh_presence();
  _drop_takeover_links();
  _takeover_links << connect(session, &ClientSession::takeover_ready, this, &GameRoot::_on_takeover_ready);
  _takeover_links << connect(session, &ClientSession::takeover_failed, this, &GameRoot::_fail_migration);
  session->takeover_session(_net.migration.code, port);
}

void GameRoot::_drop_takeover_links() {
  for (const auto& c : _takeover_links) disconnect(c);
  _takeover_links.clear();
}

void GameRoot::_on_takeover_ready(const QString& code) {
  _end_migration();
  if (ClientSession* session = _services.session) {
    session->mode = QStringLiteral("host");
    session->save_config();
  }
  _show_notice(QStringLiteral("You are the host now."));
  _set_net_status(QStringLiteral("Online (host, session %1)").arg(code));
  _say(QStringLiteral("You are the host now. Waiting for players…"));
}

void GameRoot::_fail_migration(const QString& message) {
  _end_migration();
  if (_services.transport) _services.transport->stop();
  _go_offline();
  _show_notice(QStringLiteral("Could not take over the session: ") + message);
  _set_net_status(QStringLiteral("Offline"));
  _say(QStringLiteral("Host migration failed: ") + message);
}

// A former guest hosts its copy: what it knew of the old connection goes, and
// the world's server-only scripts it skipped start now.
void GameRoot::_become_host_of_copy() {
  NetworkManager* t = _services.transport;
  is_online = true;
  my_net_id = t ? t->my_id() : engine::net::Peer::SERVER_ID;
  remove_all_remote_players();
  _net.players.clear();
  _net.states.clear();
  _net.greeted.clear();
  _net.banned_peers.clear();
  _net.banned_nicks.clear();
  _start_skipped_server_scripts();
}

// Only the skipped ones: scripts that run already are left be.
void GameRoot::_start_skipped_server_scripts() {
  if (!_net.server_scripts_skipped || !_lua_rt) return;
  _net.server_scripts_skipped = false;
  QSet<QString> running;
  for (const auto& e : _lua_rt->entries()) running.insert(e->id);
  int started = 0;
  for (const QVariant& v : std::as_const(_world_scripts)) {
    const QVariantMap rec = v.toMap();
    if (!engine::vget_bool(rec, QStringLiteral("Enabled"), true) || !engine::vget_bool(rec, QStringLiteral("Server"), false)) continue;
    if (running.contains(engine::vget_string(rec, QStringLiteral("Id"), QStringLiteral("script")))) continue;
    if (_run_world_script(rec)) ++started;
  }
  if (started > 0) engine::print(QStringLiteral("🎮 ZolLua: started %1 server scripts").arg(started));
}

// --- every other guest

void GameRoot::_reconnect_attempt(int n) {
  HostMigration& m = _net.migration;
  if (!m.running) return;
  if (is_online) {
    _end_migration();
    return;
  }
  if (n > RECONNECT_ATTEMPTS) {
    _end_migration();
    _show_notice(QStringLiteral("Could not find the new host. Host a world from the menu."));
    _set_net_status(QStringLiteral("Offline"));
    return;
  }
  bool started = false;
  NetworkManager* t = _services.transport;
  if (t && !m.relay_host.isEmpty() && m.relay_port > 0) {
    t->stop();
    t->set_intentional_stop(false);
    _net.fallback_host.clear();
    _net.fallback_port = 0;
    _net.awaiting_world = false;
    started = t->join(m.relay_host, m.relay_port) == NetworkManager::Error::Ok;
    if (started) {
      _start_join_timer(RECONNECT_WAIT_SEC);
      if (ClientSession* session = _services.session) {
        session->joined_session_code = m.code;
        session->mode = QStringLiteral("join");
      }
    }
  }
  auto pause_then_next = [this, n] { _after_migration_wait(MIGRATION_PAUSE_SEC, [this, n] { _reconnect_attempt(n + 1); }); };
  if (!started) {
    pause_then_next();
    return;
  }
  const quint64 gen = m.generation;
  tree()->create_timer(RECONNECT_RETRY_SEC, [this, gen] {
    const HostMigration& now = _net.migration;
    NetworkManager* net = _services.transport;
    if (!now.running || now.generation != gen || is_online || !net || net->is_host()) return;
    net->stop();
    net->set_intentional_stop(false);
    net->join(now.relay_host, now.relay_port);
  }, this);
  tree()->create_timer(RECONNECT_WAIT_SEC, [this, gen, pause_then_next] {
    if (!_net.migration.running || _net.migration.generation != gen) return;
    if (is_online) {
      _end_migration();
      _say(QStringLiteral("Reconnected to the new host."));
      return;
    }
    pause_then_next();
  }, this);
}

// --- kicks and bans

bool GameRoot::kick_player(int peer_id, const QString& reason) {
  NetworkManager* t = _services.transport;
  if (!_hosting() || !t) {
    _show_notice(QStringLiteral("Only host can kick."));
    return false;
  }
  if (peer_id <= engine::net::Peer::SERVER_ID || !t->peer_ids().contains(peer_id)) return false;
  const NetPlayerRecord* record = _net.players.find(peer_id);
  const QString who = record ? record->nick : QString::number(peer_id);
  _refuse(peer_id, reason);
  _show_notice(QStringLiteral("Kicked ") + who);
  return true;
}

bool GameRoot::ban_player(int peer_id, const QString& reason) {
  if (!_hosting()) {
    _show_notice(QStringLiteral("Only host can ban."));
    return false;
  }
  if (peer_id <= engine::net::Peer::SERVER_ID) return false;
  const NetPlayerRecord* record = _net.players.find(peer_id);
  _net.banned_peers.insert(peer_id, BanRecord{reason, engine::Clock::unix_time()});
  // The nick it was given and the one it sent, which it would come back under.
  if (record) {
    for (const QString& nick : {record->nick, record->sent_nick}) {
      const QString key = NetNick::folded(nick);
      if (!key.isEmpty()) _net.banned_nicks.insert(key);
    }
  }
  return kick_player(peer_id, reason);
}

// Compared by the folded form, so a look-alike of a banned nick is refused too.
bool GameRoot::_is_nick_banned(const QString& nick) const { return _net.banned_nicks.contains(NetNick::folded(nick)); }
