// The game scene as a network peer: hosting and listing, joining with its
// timers and relay fallback, the connection events, the greeting of guests
// and the dispatch of every game message.

#include "engine/core/console.h"
#include "engine/core/variant_util.h"
#include "engine/net/peer.h"
#include "game/game_root.h"
#include "game/game_script_host.h"
#include "game/game_world_host.h"
#include "game/hud.h"
#include "game/net_nick.h"
#include "game/remote_player.h"

#include <QUrl>

namespace {
// These keys are part of the messages themselves: host and guest must spell them alike, or a value
// is read as missing and its default is taken.
const QString K_ID = QStringLiteral("id");
const QString K_NICK = QStringLiteral("nick");
const QString K_NICKNAME = QStringLiteral("nickname");
const QString K_PROTOCOL = QStringLiteral("protocol");
const QString K_APPEARANCE = QStringLiteral("appearance");
const QString K_REASON = QStringLiteral("reason");
const QString SERVER = QStringLiteral("Server");
const char* const REMOVED_NOTICE = "You were removed from the game by the host.";
const char* const BANNED_REASON = "You are banned from this session.";
const char* const PROTOCOL_REASON = "Client protocol mismatch. Update the Zolvar client and try again.";
const char* const NO_WORLD_CHAT =
    "Connected to the host, but the world did not arrive. Check that the host uses the same client version and is "
    "still in the game.";
const char* const UNREACHABLE = "Could not reach the host. Check the address, the port and that the host is running.";
// Where an avatar is placed while its player has neither a live node nor a reported state.
const engine::vec3 ANNOUNCE_DEFAULT(0.0f, 2.0f, 0.0f);

// Must be asked before click_button(), which takes any name it does not know for a left click.
bool is_click_event(const QString& e) {
  return e == QLatin1String("OnClick") || e == QLatin1String("OnRightClick") || e == QLatin1String("OnWheelClick");
}

// The record's key of the button a click event needs, with its default.
std::pair<QString, bool> click_button(const QString& event) {
  // The flag is what a record without the key means: left and right clicks are on by default, the
  // wheel is off until the record turns it on.
  if (event == QLatin1String("OnRightClick")) return {QStringLiteral("RightClick"), true};
  if (event == QLatin1String("OnWheelClick")) return {QStringLiteral("WheelClick"), false};
  return {QStringLiteral("LeftClick"), true};
}

// The web service's site name: the host of its address.
QString site_name(const ClientSession* session) {
  if (!session) return QString();
  // An address written without a scheme parses with an empty host; its trimmed text is then shown
  // as it stands.
  const QUrl url(session->site_url.trimmed());
  return url.host().isEmpty() ? session->site_url.trimmed() : url.host();
}
}  // namespace

// --- wiring

void GameRoot::_connect_transport() {
  NetworkManager* t = _services.transport;
  // The stored links double as the mark that wiring is done. Linking twice would run each handler
  // twice per signal.
  if (!t || !_transport_links.isEmpty()) return;
  _transport_links << connect(t, &NetworkManager::message_received, this, &GameRoot::_on_message);
  _transport_links << connect(t, &NetworkManager::peer_connected, this, &GameRoot::_on_peer_connected);
  _transport_links << connect(t, &NetworkManager::peer_disconnected, this, &GameRoot::_on_peer_disconnected);
  _transport_links << connect(t, &NetworkManager::connected_to_server, this, &GameRoot::_on_connected);
  _transport_links << connect(t, &NetworkManager::connection_failed, this, &GameRoot::_on_connection_failed);
  _transport_links << connect(t, &NetworkManager::server_disconnected, this, &GameRoot::_on_host_lost);
}

void GameRoot::_disconnect_transport() {
  // Only the links made by _connect_transport() are cut. Clearing the list lets that method wire
  // the scene again.
  for (const auto& c : _transport_links) disconnect(c);
  _transport_links.clear();
}

void GameRoot::exit_tree() {
  _stop_join_timer();
  // A scene left half-way through a transfer leaves no line behind.
  if (tree()) {
    // Each progress line is keyed by the address of its transfer, so the lines must end before
    // world_sends is cleared and those addresses stop being valid.
    tree()->progress().end(&_net.chunks);
    for (auto& [peer, send] : _net.world_sends) tree()->progress().end(&send);
  }
  _net.world_sends.clear();
  _disconnect_transport();
  // The dialog hangs off the window, which outlives the scene.
  if (QObject* dialog = _world_dialog.data()) dialog->deleteLater();
  engine::World3D::exit_tree();
}

// The transport was already hosting when the scene started (a reload, a takeover).
void GameRoot::_adopt_running_host() {
  NetworkManager* t = _services.transport;
  if (!t || !t->is_networked() || !t->is_host()) return;
  // Setting this also makes a later host_game() or join_game() return at once, so the running host
  // is not started a second time.
  is_online = true;
  my_net_id = t->my_id();
  _register_local_player();
  engine::print(QStringLiteral("🖥️ Game running as HOST (id %1)").arg(my_net_id));
  _set_net_status(QStringLiteral("Online (host)"));
}

void GameRoot::_apply_client_session() {
  ClientSession* session = _services.session;
  if (!session) return;
  // Has to come before hosting or joining: the host's own player record and the guest's hello both
  // read the nick from the transport.
  if (_services.transport) _services.transport->set_nick(session->net_nick());
  if (session->mode == QLatin1String("host")) {
    host_game(session->port);
    // host_game() returns nothing, so is_online is what tells success from failure here.
    if (_chat_service) {
      if (is_online) _chat_service->on_host_started(session->port);
      else _chat_service->say(SERVER, QStringLiteral("Could not start the server on port %1.").arg(session->port));
    }
  } else if (session->mode == QLatin1String("join")) {
    join_game(session->host_ip, session->port);
    if (_chat_service) _chat_service->on_join_started(session->host_ip, session->port);
  } else if (_chat_service) {
    _chat_service->on_offline_started();
  }
}

// Asks the transport and not is_online, which is true for a connected guest as well. Without a
// transport the answer is no.
bool GameRoot::_hosting() const { return _services.transport && _services.transport->is_host(); }

// --- hosting

void GameRoot::host_game(int port) {
  if (is_online) return;
  NetworkManager* t = _services.transport;
  // On failure the scene stays offline: nothing is registered, announced or started.
  if (!t || t->host(port) != NetworkManager::Error::Ok) {
    _show_notice(QStringLiteral("Host failed (port %1)").arg(port));
    return;
  }
  is_online = true;
  my_net_id = t->my_id();
  // Comes after host(), because the record is stored under the id the transport has as a host.
  _register_local_player();
  // A former guest hosting its copy: the server-only scripts it skipped.
  _start_skipped_server_scripts();
  refresh_presence();
  _show_notice(QStringLiteral("🖥️ Hosting on port %1").arg(port));
  _set_net_status(QStringLiteral("Online (host, port %1)").arg(port));
  ClientSession* session = _services.session;
  if (client_mode && session) {
    // Linked before the announcement so that no answer is missed. Qt::UniqueConnection keeps a
    // second hosting in the same scene from handling each answer twice.
    connect(session, &ClientSession::session_ready, this, &GameRoot::_on_session_ready, Qt::UniqueConnection);
    connect(session, &ClientSession::session_failed, this, &GameRoot::_on_session_failed, Qt::UniqueConnection);
    session->announce_session(port);
  }
}

void GameRoot::_register_local_player() {
  NetworkManager* t = _services.transport;
  if (!t) return;
  // The avatar pointer is the one of this moment. A respawn makes a new player, so
  // _announce_players() puts the current one in before it reads a position.
  _net.players.insert(t->my_id(), NetPlayerRecord{t->nick(), player.data(), _local_appearance});
}

void GameRoot::_on_session_ready(const QString& code) {
  ClientSession* session = _services.session;
  if (!session) return;
  // The pending game id serves one announcement: it is cleared here and in _on_session_failed()
  // alike.
  session->pending_game_id.clear();
  session->save_config();
  const QString site = site_name(session);
  _show_notice(QStringLiteral("🌐 Session listed on %1 — code %2").arg(site, code));
  _set_net_status(QStringLiteral("Online (host, code %1)").arg(code));
  _say(QStringLiteral("Session code: %1. Friends can join from %2.").arg(code, site));
  // With the relay active the port need not be reachable, so the UPnP message is told only without
  // a relay and with the port still closed.
  if (session->relay_active) _say(QStringLiteral("Relay is active — friends can join by code without port forwarding."));
  else if (!session->upnp_open && !session->upnp_message.isEmpty()) _say(session->upnp_message);
}

// Only the listing failed. The transport keeps hosting and is_online stays set, so players who can
// reach the port directly may still join.
void GameRoot::_on_session_failed(const QString& message) {
  if (ClientSession* session = _services.session) {
    session->pending_game_id.clear();
    session->save_config();
  }
  _show_notice(QStringLiteral("Session is LAN-only: ") + message);
}

// --- joining

void GameRoot::join_game(const QString& address, int port) {
  if (is_online) return;
  ClientSession* session = _services.session;
  _net.fallback_host.clear();
  _net.fallback_port = 0;
  // A relay is kept in reserve only if it has not been used yet, is complete and differs from the
  // address being tried now. _switch_to_relay() sets fallback_tried before it calls back here, so
  // a relay join never lines up another fallback.
  if (session && !_net.fallback_tried && session->join_fallback_port > 0 && !session->join_fallback_host.isEmpty() &&
      session->join_fallback_host != address) {
    _net.fallback_host = session->join_fallback_host;
    _net.fallback_port = session->join_fallback_port;
  }
  _net.awaiting_world = false;
  NetworkManager* t = _services.transport;
  // A missing transport is reported through the same path as a failed join.
  const NetworkManager::Error err = t ? t->join(address, port) : NetworkManager::Error::CantCreate;
  if (err != NetworkManager::Error::Ok) {
    _show_notice(QStringLiteral("Join failed: %1").arg(int(err)));
    return;
  }
  _show_notice(QStringLiteral("🔌 Connecting to %1:%2...").arg(address).arg(port));
  _set_net_status(QStringLiteral("Connecting..."));
  _log(QStringLiteral("Join: connecting to %1:%2\n").arg(address).arg(port));
  refresh_presence();
  // With a relay in reserve the direct try gets its own limit, and _on_join_timeout() then
  // switches over. A try with nothing behind it gets JOIN_TIMEOUT_SEC.
  const bool fallback_pending = !_net.fallback_host.isEmpty() && !_net.fallback_tried;
  _start_join_timer(fallback_pending ? DIRECT_JOIN_TIMEOUT_SEC : JOIN_TIMEOUT_SEC);
}

// One timer serves the connecting, the wait for the world and the reconnect attempts of a
// migration. Each call replaces the earlier deadline, so two limits never run side by side.
void GameRoot::_start_join_timer(double seconds) {
  if (_net.join_timer) {
    _net.join_timer->restart(seconds);
    return;
  }
  if (tree()) _net.join_timer = tree()->create_timer(seconds, [this] { _on_join_timeout(); }, this);
}

void GameRoot::_stop_join_timer() {
  // The handle is not cleared, so _start_join_timer() can restart the same timer while it still
  // exists.
  if (_net.join_timer) _net.join_timer->stop();
}

// Returns true when it has taken over the failure, and the caller must then report nothing. Say a
// direct join times out with relay R and port 7000 in reserve: both are taken out, the flag is
// set, and join_game(R, 7000) runs with JOIN_TIMEOUT_SEC. When that one times out the result is
// false and the failure is shown.
bool GameRoot::_switch_to_relay() {
  if (_net.fallback_host.isEmpty() || _net.fallback_tried) return false;
  _net.fallback_tried = true;
  // Moved into locals because join_game() takes the address by reference and clears both fields
  // first: passing the field itself would join an empty address.
  const QString host = std::exchange(_net.fallback_host, QString());
  const int port = std::exchange(_net.fallback_port, 0);
  if (NetworkManager* t = _services.transport) {
    t->stop();
    // _on_connection_failed() and _on_host_lost() stay silent while this flag is set, so it must
    // be off for a failure of the relay join to be reported.
    t->set_intentional_stop(false);
  }
  // A direct connection that brought no world is over too, or the join
  // below would see the scene still online and do nothing.
  _net.awaiting_world = false;
  _drop_world_receipt();
  is_online = false;
  _show_notice(QStringLiteral("Switching to the relay…"));
  join_game(host, port);
  return true;
}

// Clears what a connection leaves behind; the world stays.
void GameRoot::_go_offline() {
  // The timer goes first, so an old deadline cannot report a failure for a connection that is
  // already over. Stopping the transport and removing the avatars is left to the callers that need
  // it, such as _on_kicked().
  _stop_join_timer();
  _net.awaiting_world = false;
  _drop_world_receipt();
  is_online = false;
  refresh_presence();
}

void GameRoot::_on_join_timeout() {
  // The relay is tried first in both cases, whether the host was never reached or was reached but
  // sent no world.
  if (_switch_to_relay()) return;
  if (is_online && _net.awaiting_world) {
    _net.awaiting_world = false;
    _drop_world_receipt();
    is_online = false;
    _log(QStringLiteral("Join: connected, but no world snapshot arrived\n"));
    if (_services.transport) _services.transport->stop();
    _show_notice(QStringLiteral("❌ Connected, but the host did not send the world."));
    _set_net_status(QStringLiteral("Offline"));
    _say(QString::fromUtf8(NO_WORLD_CHAT));
    refresh_presence();
    return;
  }
  // Online and no longer waiting for the world: the join succeeded, and the deadline means nothing
  // any more.
  if (is_online) return;
  if (_services.transport) _services.transport->stop();
  _show_notice(QStringLiteral("❌ ") + QString::fromUtf8(UNREACHABLE));
  _set_net_status(QStringLiteral("Offline"));
  _say(QString::fromUtf8(UNREACHABLE));
}

// --- connection events (guest)

void GameRoot::_on_connected() {
  NetworkManager* t = _services.transport;
  // While this is set the join is unfinished: a timeout counts as a missing world, and a kick as a
  // refusal and not a removal.
  _net.awaiting_world = true;
  // Replaces the connection deadline: from here the time limit is for the world to arrive.
  _start_join_timer(SNAPSHOT_TIMEOUT_SEC);
  // The avatars of an earlier connection: this host announces its own players anew.
  remove_all_remote_players();
  is_online = true;
  // Holds until the welcome, which may carry the id again.
  my_net_id = t ? t->my_id() : 0;
  refresh_presence();
  _log(QStringLiteral("Join: connected, id=%1, waiting for snapshot\n").arg(my_net_id));
  if (t) {
    // The host ignores our states, clicks and sounds until this message has been accepted.
    // _greet() judges by the protocol number and the nick; it does not read the version text.
    QVariantMap hello{{K_NICK, t->nick()},
                      {QStringLiteral("version"), _services.session ? QString::fromLatin1(ClientSession::CLIENT_BUILD) : QString()},
                      {K_PROTOCOL, NetProtocol::NET_PROTOCOL_VERSION}};
    if (!_local_appearance.isEmpty()) hello.insert(K_APPEARANCE, _local_appearance);
    t->send_to(engine::net::Peer::SERVER_ID, NetProtocol::MSG_HELLO, hello);
  }
  _show_notice(QStringLiteral("✅ Connected, saying hello..."));
  _set_net_status(QStringLiteral("Online"));
}

void GameRoot::_on_connection_failed() {
  _go_offline();
  if (_services.session) _services.session->clear_joined_session();
  // The state above is cleared even for a stop of our own; only the relay switch and the failure
  // notice are left out.
  if (_services.transport && _services.transport->intentional_stop()) return;
  if (_switch_to_relay()) return;
  _show_notice(QStringLiteral("❌ Connection failed"));
  _set_net_status(QStringLiteral("Offline"));
}

void GameRoot::_on_host_lost() {
  _go_offline();
  QString code, relay_host;
  int relay_port = 0;
  if (ClientSession* session = _services.session) {
    // Read out before clear_joined_session(), because the migration below still needs all three.
    code = session->joined_session_code;
    relay_host = session->relay_host;
    relay_port = session->relay_port;
    session->clear_joined_session();
  }
  if (_services.transport && _services.transport->intentional_stop()) return;
  // A migration needs the session code to take the session over and the relay's host and port for
  // the others to come back through. If one is missing, the guest simply goes offline with its
  // copy of the world.
  if (!code.isEmpty() && !relay_host.isEmpty() && relay_port > 0 && _begin_host_migration(code, relay_host, relay_port)) return;
  _show_notice(QStringLiteral("🛑 Host disconnected"));
  _set_net_status(QStringLiteral("Offline"));
  _say(QStringLiteral("Host left. Esc → Host a world to continue with your copy, or Quit game."));
}

// --- connection events (host)

void GameRoot::_on_peer_connected(int peer_id) {
  // A bare connection gives a peer no record and no avatar; both wait for its hello to pass
  // _greet().
  engine::print(QStringLiteral("🔗 [Game] peer connected: %1").arg(peer_id));
  refresh_presence();
}

void GameRoot::_on_peer_disconnected(int peer_id) {
  engine::print(QStringLiteral("🔌 [Game] peer disconnected: %1").arg(peer_id));
  // The chat service still finds the nick in the record. A peer that was
  // never greeted (refused, or gone before its hello) never joined the game.
  if (_chat_service && _net.players.contains(peer_id)) _chat_service->notify_leave(peer_id);
  _net.states.remove(peer_id);
  _net.players.erase(peer_id);
  // Lets a later connection under the same id be greeted again. An entry in banned_peers is kept.
  _net.greeted.remove(peer_id);
  remove_remote_player(peer_id);
  if (_services.transport) _services.transport->broadcast(NetProtocol::MSG_PLAYER_LEAVE, {{K_ID, peer_id}});
  refresh_presence();
}

// --- dispatch

void GameRoot::_on_message(int sender, const QString& type, const QVariantMap& data) {
  const bool host = _hosting();
  // What a guest takes only from the host; a host takes none of it.
  const bool from_host = !host && sender == engine::net::Peer::SERVER_ID;
  // On the host, a peer's states, clicks and sounds count only after _greet() has let it in. On a
  // guest this is false, so messages meant for a host are dropped there. A type that matches no
  // branch below has no effect.
  const bool greeted = host && _net.greeted.contains(sender);
  if (type == NetProtocol::MSG_HELLO) {
    if (host) _greet(sender, data);
  } else if (type == NetProtocol::MSG_WELCOME) {
    if (!from_host) return;
    // A welcome without an id leaves the one taken from the transport on connecting.
    if (data.contains(K_ID)) my_net_id = int(engine::to_int(data.value(K_ID), my_net_id));
    const QString nickname = engine::vget_string(data, K_NICKNAME);
    // The host may have renamed us to keep nicks apart.
    if (!nickname.isEmpty() && _services.transport) _services.transport->set_nick(nickname);
    _show_notice(QStringLiteral("✅ Welcome, ") + nickname);
  } else if (type == NetProtocol::MSG_WORLD_SNAPSHOT) {
    if (from_host) _apply_host_world(data);
  } else if (type == NetProtocol::MSG_WORLD_CHUNK) {
    if (from_host) _on_world_chunk(data);
  } else if (type == NetProtocol::MSG_KICK) {
    if (from_host) _on_kicked(data);
  } else if (type == NetProtocol::MSG_WORLD_RELOAD) {
    if (from_host) _reload_world(data);
  } else if (type == NetProtocol::MSG_PLAYER_JOIN) {
    if (from_host) _on_player_announced(data);
  } else if (type == NetProtocol::MSG_PLAYER_LEAVE) {
    if (from_host) remove_remote_player(int(engine::to_int(data.value(K_ID), -1)));
  } else if (type == NetProtocol::MSG_PLAYER_STATE) {
    if (greeted) _on_player_state(sender, data);
  } else if (type == NetProtocol::MSG_PLAYER_STATE_BCAST) {
    if (from_host) _on_player_state_bcast(data);
  } else if (type == NetProtocol::MSG_BLOCK_STATE) {
    if (from_host) _on_block_state(data);
  } else if (type == NetProtocol::MSG_ENTITY_STATE) {
    if (from_host) _on_entity_state(data);
  } else if (type == NetProtocol::MSG_BLOCK_PROPS) {
    if (from_host) _on_block_props(data);
  } else if (type == NetProtocol::MSG_SCRIPT_EVENT) {
    if (greeted) _on_script_event(sender, data);
  } else if (type == NetProtocol::MSG_SOUND) {
    // The one type taken in both directions: the host hears it from a greeted guest, a guest hears
    // it from the host.
    if (greeted || from_host) _on_sound_event(sender, data);
  }
}

// --- greeting (host)

void GameRoot::_refuse(int peer_id, const QString& reason) {
  NetworkManager* t = _services.transport;
  if (!t) return;
  // Goes out before the disconnect because it is the guest's only source of the reason. A guest
  // that merely lost the connection could take it for the host leaving and begin a migration.
  t->send_to(peer_id, NetProtocol::MSG_KICK, {{K_REASON, reason}});
  // Dropped once the kick has been delivered.
  t->disconnect_peer(peer_id);
}

// The checks come first and change no state, so a refused peer gets no record, no avatar and no
// place among the greeted. Only after them is the peer recorded, welcomed, sent the world and
// announced.
void GameRoot::_greet(int peer_id, const QVariantMap& hello) {
  NetworkManager* t = _services.transport;
  if (!t) return;
  // One greeting per connection: a repeat would resend the whole world.
  if (_net.greeted.contains(peer_id)) return;
  if (_net.banned_peers.contains(peer_id)) {
    _refuse(peer_id, QString::fromUtf8(BANNED_REASON));
    return;
  }
  const QString sent_nick = engine::vget_string(hello, K_NICK, QStringLiteral("Player"));
  const int protocol = int(engine::to_int(hello.value(K_PROTOCOL), 0));
  // A hello without a readable number counts as 0 and goes on, and send_world_to() is given that
  // 0. Were our version 3, a guest sending 2 would be refused.
  if (protocol > 0 && protocol != NetProtocol::NET_PROTOCOL_VERSION) {
    _refuse(peer_id, QString::fromUtf8(PROTOCOL_REASON));
    return;
  }
  const QVariantMap appearance = engine::vget_map(hello, K_APPEARANCE);
  // Bans by nick hold the one a player was given and the cleaned form of the one it sent, so the
  // newcomer is looked up both as sent and as cleaned.
  if (_is_nick_banned(sent_nick) || _is_nick_banned(NetNick::clean(sent_nick))) {
    _refuse(peer_id, QString::fromUtf8(BANNED_REASON));
    return;
  }
  QStringList taken;
  for (int id : _net.players.ids()) {
    if (id != peer_id) taken << _net.players.find(id)->nick;
  }
  // The host may have no record of its own, and its nick must still count as taken.
  if (!_net.players.contains(t->my_id())) taken << t->nick();
  const QString nick = NetNick::unique(sent_nick, taken);
  engine::print(QStringLiteral("👋 Hello from peer %1 (%2)").arg(peer_id).arg(nick));
  // The cleaned nick it sent is kept beside the one it was given, because ban_player() bans both.
  // A guest who asked for a taken "Bob" and was renamed is thus still refused when it returns as
  // "Bob".
  _net.players.insert(peer_id, NetPlayerRecord{nick, nullptr, appearance, NetNick::clean(sent_nick)});
  _net.greeted.insert(peer_id);
  if (_chat_service) _chat_service->notify_join(peer_id, nick);
  // Sent ahead of the announcements, so that the guest has its final id when
  // _on_player_announced() compares ids to recognise itself.
  t->send_to(peer_id, NetProtocol::MSG_WELCOME, {{K_ID, peer_id}, {K_NICKNAME, nick}});
  send_world_to(peer_id, protocol);
  _announce_players(peer_id);
  // The same place the guests were just told: the newcomer has no node and no state yet, so its
  // announcement fell back to this default too.
  create_remote_player(peer_id, nick, ANNOUNCE_DEFAULT, appearance);
}

// Tells the newcomer about everyone else, and everyone but the host about the newcomer, itself
// included. With host 1, guest 2 and newcomer 3, peer 3 receives the joins of 1 and 2, and the
// join of 3 goes to 2 and 3.
void GameRoot::_announce_players(int newcomer) {
  NetworkManager* t = _services.transport;
  if (!t) return;
  const int own = t->my_id();
  QList<int> list = _net.players.ids();
  // The host is announced even without a record, provided it has an avatar.
  if (player && !list.contains(own)) list << own;
  for (int p : list) {
    // A copy, so that filling in the node below leaves the stored record as it is.
    NetPlayerRecord record;
    if (const NetPlayerRecord* found = _net.players.find(p)) record = *found;
    else if (p == own) record = NetPlayerRecord{t->nick(), player.data(), QVariantMap()};
    else continue;
    // The local player is replaced on every respawn.
    if (p == own) record.node = player.data();
    engine::vec3 pos = ANNOUNCE_DEFAULT;
    // The avatar's present position comes first, then the last state the player reported, then the
    // default. A node already queued for deletion is not asked.
    if (record.node && !record.node->is_queued_for_deletion()) {
      pos = record.node->global_position();
    } else if (_net.states.contains(p)) {
      pos = _net.states[p].position();
    }
    const QVariantMap join{{K_ID, p},
                           {K_NICKNAME, record.nick},
                           {QStringLiteral("x"), double(pos.x)},
                           {QStringLiteral("y"), double(pos.y)},
                           {QStringLiteral("z"), double(pos.z)},
                           {K_APPEARANCE, record.appearance}};
    if (p != newcomer) {
      t->send_to(newcomer, NetProtocol::MSG_PLAYER_JOIN, join);
      continue;
    }
    for (int receiver : list) {
      if (receiver != own) t->send_to(receiver, NetProtocol::MSG_PLAYER_JOIN, join);
    }
  }
}

// --- guest handlers

void GameRoot::_on_player_announced(const QVariantMap& data) {
  const int id = int(engine::to_int(data.value(K_ID), -1));
  const QString nickname = engine::vget_string(data, K_NICKNAME, QStringLiteral("Player"));
  // Our own announcement only confirms the nick; going on would put a second avatar of ourselves
  // into the world.
  if (id == my_net_id) {
    _show_notice(QStringLiteral("You are ") + nickname);
    return;
  }
  const engine::vec3 pos(float(engine::vget_double(data, QStringLiteral("x"))), float(engine::vget_double(data, QStringLiteral("y"))),
                         float(engine::vget_double(data, QStringLiteral("z"))));
  create_remote_player(id, nickname, pos, engine::vget_map(data, K_APPEARANCE));
}

void GameRoot::_on_kicked(const QVariantMap& data) {
  const QString reason = engine::vget_string(data, K_REASON, QStringLiteral("The host closed the connection."));
  // Refused at the greeting, or removed from a game it was in.
  const bool removed = !_net.awaiting_world;
  _go_offline();
  // A stop of our own: no migration, no failure report.
  if (_services.transport) _services.transport->stop();
  // The others are no longer here to be seen, nor in the player list.
  remove_all_remote_players();
  if (_chat_service) _chat_service->on_removed();
  // A removed player sees the fixed notice and a refused one the reason; the chat line below gives
  // the reason in both cases.
  _show_notice(removed ? QString::fromUtf8(REMOVED_NOTICE) : QStringLiteral("❌ ") + reason);
  _set_net_status(QStringLiteral("Offline"));
  _say(reason);
}

// --- clicks and sounds

void GameRoot::_on_script_event(int, const QVariantMap& data) {
  // The guest names just a block and an event. Whether the click counts is decided from the host's
  // own entities: a ClickDetector under that block must have the button on.
  const QString parent_id = engine::vget_string(data, QStringLiteral("parentId"));
  const QString event = engine::vget_string(data, QStringLiteral("event"));
  if (parent_id.isEmpty() || !is_click_event(event)) return;
  const auto [button, enabled_by_default] = click_button(event);
  for (const QVariant& v : _world_entities) {
    const QVariantMap e = v.toMap();
    if (engine::vget_string(e, QStringLiteral("Type")) != QLatin1String("ClickDetector")) continue;
    if (engine::vget_string(e, QStringLiteral("ParentId")) != parent_id) continue;
    // A detector with this button off does not end the search; another one under the same block
    // may still accept the click.
    if (!engine::to_bool(e.value(button), enabled_by_default)) continue;
    if (GameWorldHost* h = GameWorldHost::of(this)) h->raise_click(parent_id, event);
    Q_EMIT guest_click(parent_id, event);
    // The first match ends it, so a block with two fitting detectors still raises one click.
    return;
  }
}

void GameRoot::_on_sound_event(int, const QVariantMap& data) {
  const QString id = engine::vget_string(data, K_ID);
  const QString action = engine::vget_string(data, QStringLiteral("action"));
  // Any other action is dropped before it can reach the script host or be passed on.
  if (action != QLatin1String("play") && action != QLatin1String("stop")) return;
  // The id must belong to a Sound entity of this world; an unknown id or one of another type is
  // neither played nor passed on.
  bool sound = false;
  for (const QVariant& v : _world_entities) {
    const QVariantMap e = v.toMap();
    if (engine::vget_string(e, QStringLiteral("Id")) == id && engine::vget_string(e, QStringLiteral("Type")) == QLatin1String("Sound")) {
      sound = true;
      break;
    }
  }
  if (!sound) return;
  _script_host->play_sound_locally(id, action);
  Q_EMIT sound_action(id, action);
  // Only the host passes the sound on. A guest just plays it, which keeps the message from
  // circling.
  if (_hosting() && _services.transport) {
    _services.transport->broadcast(NetProtocol::MSG_SOUND, {{K_ID, id}, {QStringLiteral("action"), action}});
  }
}

// --- what the user sees

void GameRoot::_say(const QString& text) {
  // Outside client mode nothing is said, so callers need no check of their own; the same holds for
  // _log().
  if (client_mode && _chat_service) _chat_service->say(SERVER, text, QStringLiteral("system"));
}

void GameRoot::_log(const QString& text) {
  if (client_mode && _services.session) _services.session->write_log(text);
}

void GameRoot::_set_net_status(const QString& text) {
  // Unlike the chat and the log, the status does not depend on client mode, only on there being a
  // HUD.
  if (Hud* h = hud()) h->set_net_status(text);
}
