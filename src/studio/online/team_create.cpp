// Init and binding, opening, the access list, hosting with its heartbeat and
// relay proxy, and how a session ends.

#include "studio/online/team_create.h"

#include "client/relay_proxy.h"
#include "editor_model/project_manager.h"
#include "engine/core/console.h"
#include "engine/core/variant_util.h"
#include "shell/network_manager.h"
#include "studio/edit/edits.h"
#include "studio/online/studio_api.h"

#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include "engine/scene/node3d.h"
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

// Runs a shared editing session from hosting or joining to its end. _role is the central state:
// empty means no session, "host" or "guest" means one is active, and _my_role holds this user's
// own right. Hosting opens a local port, asks the service for a session and, when the reply brings
// the code, starts the relay, the transport, the frame work and the heartbeat. Every ending during
// play goes through _stop_session(), which needs the old role and code and therefore clears them
// only after the service and the network are dealt with.
TeamCreate::TeamCreate(const QString& name) : engine::Node(name) {}

TeamCreate::~TeamCreate() {
  _disconnect_transport();
  if (window) delete window.data();
}

// Meant to run once: each call would add another heartbeat timer and connect the edit signals
// again. The timer is only prepared here and starts when a hosted session has its code.
void TeamCreate::init(const Editor& editor, NetworkManager* network) {
  _editor = editor;
  _network = network;
  if (Edits* door = _editor.edits.data()) {
    connect(door, &Edits::changed, this, &TeamCreate::_on_edit);
    connect(door, &Edits::sky_changed, this, [this] {
      // Without a baseline there is nothing to compare with, so a sky change is noted only once
      // one exists.
      if (_has_baseline) _unsent.sky = true;
    });
  }
  auto* timer = new QTimer(this);
  timer->setInterval(int(HEARTBEAT_INTERVAL * 1000));
  connect(timer, &QTimer::timeout, this, &TeamCreate::_send_heartbeat);
  _heartbeat = timer;
  _bind_api();
}

void TeamCreate::_bind_api() {
  // The service may not exist yet at init(), so opening, joining and hosting all try again through
  // this method.
  if (api) return;
  StudioApi* found = _editor.api ? _editor.api() : nullptr;
  if (!found) return;
  api = found;
  // The signals are connected a single time even if api is looked up again; a second connection
  // would run each handler twice for one reply.
  if (_api_bound) return;
  _api_bound = true;
  connect(found, &StudioApi::team_contacts_loaded, this, &TeamCreate::_on_contacts_loaded);
  connect(found, &StudioApi::team_contacts_failed, this, &TeamCreate::_on_contacts_failed);
  connect(found, &StudioApi::team_session_created, this, &TeamCreate::_on_session_created);
  connect(found, &StudioApi::team_session_resolved, this, &TeamCreate::_on_session_resolved);
  connect(found, &StudioApi::team_session_failed, this, &TeamCreate::_on_session_failed);
  connect(found, &StudioApi::team_heartbeat_ok, this, &TeamCreate::_on_heartbeat_ok);
  connect(found, &StudioApi::team_guest_verified, this, &TeamCreate::_on_guest_verified);
  connect(found, &StudioApi::team_guest_refused, this, &TeamCreate::_on_guest_refused);
}

// Empty while no service is bound, so callers need no check of their own.
QString TeamCreate::username() const { return api ? api->username : QString(); }

// ---------------------------------------------------------------- opening

void TeamCreate::open() {
  _bind_api();
  open_window_centred();
  // Contacts are fetched only while both lists are empty; once either has a name, reopening the
  // window sends no request.
  if (api && api->is_logged_in() && _friends.isEmpty() && _clan_members.isEmpty()) api->fetch_team_contacts();
  refresh();
}

void TeamCreate::join_by_code(const QString& code) {
  _bind_api();
  open_window_centred();
  refresh();
  // The code is normalised before it is used: " ab12 " becomes "AB12". It is put in the field even
  // when a running session blocks the join, so it is still there after leaving.
  _code_field->setText(code.trimmed().toUpper());
  if (!_role.isEmpty()) {
    _set_status(QStringLiteral("Leave the current session before joining another one."), true);
    return;
  }
  _on_join_pressed();
}

void TeamCreate::open_host_for_current_project() {
  _bind_api();
  open_window_centred();
  refresh();
  if (!_role.isEmpty()) {
    _set_status(QStringLiteral("A Raru Vivudi session is already running."), true);
    return;
  }
  // Only prepares the window: the session begins when the user presses the button, because the
  // access list must have a player first.
  _set_status(QStringLiteral("Add players to the access list, then press Start Hosting."));
}

bool TeamCreate::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Close && watched == window.data()) {
    // Closing only hides: a running session goes on.
    event->ignore();
    window->hide();
    return true;
  }
  return engine::Node::eventFilter(watched, event);
}

void TeamCreate::_set_status(const QString& text, bool error) {
  // Stored before refresh(), so that the window is redrawn with the new text, and before the
  // signal, so that listeners reading the members see it too.
  status_text = text;
  status_error = error;
  refresh();
  Q_EMIT status_changed(text, error);
}

// ---------------------------------------------------------------- access list

QString TeamCreate::_right_for(const QString& nick) const {
  // An exact spelling wins over a match that ignores case. With "Bob" as edit and then "bob" as
  // view, "bob" gets view, while "BOB" gets edit from the first entry. An empty result means the
  // nick is not on the list.
  for (const Right& r : _rights) {
    if (r.nick == nick) return r.right;
  }
  for (const Right& r : _rights) {
    if (r.nick.compare(nick, Qt::CaseInsensitive) == 0) return r.right;
  }
  return QString();
}

QStringList TeamCreate::_members() const {
  QStringList out;
  for (const Right& r : _rights) {
    // Whatever is not "view" counts as a member, so each entry lands in exactly one of this list
    // and _viewers().
    if (r.right != QLatin1String("view")) out.append(r.nick);
  }
  return out;
}

QStringList TeamCreate::_viewers() const {
  QStringList out;
  for (const Right& r : _rights) {
    if (r.right == QLatin1String("view")) out.append(r.nick);
  }
  return out;
}

void TeamCreate::_set_right(const QString& nick, const QString& right) {
  for (Right& r : _rights) {
    // Compares the exact spelling, so "Bob" and "bob" are separate entries. A known nick is
    // changed in place and keeps its position in the list.
    if (r.nick == nick) {
      r.right = right;
      return;
    }
  }
  _rights.append({nick, right});
}

void TeamCreate::_add_nick(const QString& nick) {
  // The second choice in the box means view; any other, or no box at all, means edit.
  const QString right = _add_right && _add_right->currentIndex() == 1 ? QStringLiteral("view") : QStringLiteral("edit");
  _set_right(nick, right);
  refresh();
  // A host reports the new list at once instead of leaving it to the next timer tick.
  if (_role == QLatin1String("host")) _send_heartbeat();
}

void TeamCreate::_on_add_pressed() {
  _ensure_window();
  const QString nick = _nick_field->text().trimmed();
  if (nick.isEmpty()) {
    _set_status(QStringLiteral("Enter a nickname first."), true);
    return;
  }
  if (nick == username()) {
    _set_status(QStringLiteral("You already host this session."), true);
    return;
  }
  _nick_field->clear();
  _add_nick(nick);
}

void TeamCreate::_on_contact_picked(const QString& nick) { _add_nick(nick); }

void TeamCreate::_on_row_right_changed(const QString& nick, const QString& choice) {
  const QString right = choice == QLatin1String("view") ? QStringLiteral("view") : QStringLiteral("edit");
  _set_right(nick, right);
  // A guest or an idle window only changes the stored list; what follows concerns connected
  // players.
  if (_role != QLatin1String("host")) return;
  _send_heartbeat();
  for (const int peer : _peer_order) {
    Admitted& a = _peer_roles[peer];
    if (a.nick.compare(nick, Qt::CaseInsensitive) == 0) {
      // The right is held in three places that must agree: the admitted peer, the row in the
      // player list and the peer's own editor, which learns it through tc_role.
      a.role = right;
      // _player_peers and _players run in parallel, so the index found in one is valid in the
      // other. It is -1 when the peer has no row.
      const qsizetype row = _player_peers.indexOf(peer);
      if (row >= 0) _players[row].role = right;
      _network->send_to(peer, QStringLiteral("tc_role"), QVariantMap{{QStringLiteral("role"), right}});
      break;
    }
  }
}

void TeamCreate::_on_remove_pressed(const QString& nick) {
  for (qsizetype i = 0; i < _rights.size(); ++i) {
    if (_rights[i].nick == nick) {
      _rights.removeAt(i);
      break;
    }
  }
  refresh();
  if (_role != QLatin1String("host")) return;
  // A copy is walked because the loop removes entries from _peer_order.
  const QList<int> peers = _peer_order;
  for (const int peer : peers) {
    if (_peer_roles.value(peer).nick.compare(nick, Qt::CaseInsensitive) != 0) continue;
    // The reason is sent before the peer is forgotten. The loop then goes on, so each connection
    // under that nick is removed.
    _network->send_to(peer, QStringLiteral("tc_kick"), QVariantMap{{QStringLiteral("reason"), QStringLiteral("Your access was removed.")}});
    _peer_roles.remove(peer);
    _peer_order.removeAll(peer);
    _drop_player(peer);
  }
  // Sent after the loop, so that the service and the remaining players get the state without the
  // removed peers.
  _send_heartbeat();
  _send_players();
}

void TeamCreate::_on_contacts_loaded(const QVariantMap& reply) {
  auto names = [&](const char* key) {
    QStringList out;
    const QVariant v = reply.value(QString::fromLatin1(key));
    // A missing field or one that is not a list gives no names; blank entries inside a list are
    // dropped below.
    if (!engine::is_list(v)) return out;
    for (const QVariant& e : v.toList()) {
      const QString n = e.toString().trimmed();
      if (!n.isEmpty()) out.append(n);
    }
    return out;
  };
  _friends = names("friends");
  _clan_members = names("clanMembers");
  _contacts_loaded = true;
  refresh();
}

void TeamCreate::_on_contacts_failed(const QString& text) { _set_status(text, true); }

// ---------------------------------------------------------------- hosting

QString TeamCreate::_project_name() const {
  ProjectManager* pm = _editor.project_manager ? _editor.project_manager() : nullptr;
  if (!pm) return QString();
  const QVariant meta = pm->current_project_data.value(QStringLiteral("meta"));
  const QString name = engine::is_map(meta) ? meta.toMap().value(QStringLiteral("name")).toString().trimmed() : QString();
  // The name "My Game" is treated like no name, and the file name is used instead:
  // "castle.v2.world" gives "castle.v2", since only the last suffix is cut. With no path either,
  // the result is empty.
  if (!name.isEmpty() && name != QLatin1String("My Game")) return name;
  const QString path = pm->get_project_path();
  return path.isEmpty() ? QString() : QFileInfo(path).completeBaseName();
}

void TeamCreate::_on_start_hosting() {
  _bind_api();
  if (!api || !api->is_logged_in()) {
    _set_status(QStringLiteral("Sign in to Zolvar Studio first, then try again."), true);
    return;
  }
  if (_rights.isEmpty()) {
    _set_status(QStringLiteral("Add at least one player to the access list."), true);
    return;
  }
  if (!_role.isEmpty() || !_network) return;
  int port = 0;
  // Port 0 stands for "none yet" and ends the loop at the first success. With a range of 100 to
  // 102 and 100 taken, 101 is opened and 102 is not tried. The fallback port is tried only when
  // the whole range failed.
  for (int p = _ports.min; p <= _ports.max && port == 0; ++p) {
    if (_network->host(p, MAX_PLAYERS) == NetworkManager::Error::Ok) port = p;
  }
  if (port == 0 && _network->host(_ports.fallback, MAX_PLAYERS) == NetworkManager::Error::Ok) port = _ports.fallback;
  if (port == 0) {
    _set_status(QStringLiteral("Could not open a hosting port. Try again."), true);
    return;
  }
  _local_port = port;
  // The role is set before the request goes out, because _on_session_created() drops a reply that
  // arrives when the role is not "host".
  _role = QStringLiteral("host");
  _my_role = QStringLiteral("owner");
  _set_status(QStringLiteral("Starting the session…"));
  api->create_team_session(port, _members(), _viewers(), _game_id, _project_name());
}

void TeamCreate::_on_session_created(const QVariantMap& reply) {
  // A reply after Stop Hosting, or for a session already running, is stale.
  if (_role != QLatin1String("host") || !_session_code.isEmpty()) return;
  _session_code = reply.value(QStringLiteral("code")).toString();
  _relay_host = reply.value(QStringLiteral("relayHost")).toString().trimmed();
  _relay_port = int(engine::to_int(reply.value(QStringLiteral("relayPort"))));
  _relay_token = reply.value(QStringLiteral("relayToken")).toString().trimmed();
  // The relay details and the local port must be stored by now, as _restart_relay() reads them
  // from the members.
  _restart_relay();
  _connect_transport();
  _start_session_work();
  // The heartbeat starts only here because _send_heartbeat() does nothing without a session code.
  _heartbeat->start();
  _set_status(QStringLiteral("Hosting. Share the code %1 with your team.").arg(_session_code));
}

void TeamCreate::_restart_relay() {
  if (_relay) {
    _relay->stop();
    delete _relay.data();
  }
  // A relay needs all three values. When one is missing, the session goes on without a relay and
  // without a warning.
  if (_relay_port <= 0 || _relay_host.isEmpty() || _relay_token.isEmpty()) return;
  auto* proxy = new RelayProxy(QStringLiteral("TeamRelayProxy"));
  add_child(proxy);
  if (!proxy->start(_relay_host, _relay_port, _relay_token, _local_port)) {
    engine::print_warning(QStringLiteral("Raru Vivudi: relay proxy could not start on port %1").arg(_relay_port));
    // A failed relay is removed and _relay is not set, so that member refers only to a proxy that
    // started.
    delete proxy;
    return;
  }
  _relay = proxy;
}

void TeamCreate::_on_copy_code() {
  if (_session_code.isEmpty()) return;
  if (QClipboard* clip = QGuiApplication::clipboard()) clip->setText(_session_code);
  _set_status(QStringLiteral("Session code copied."));
}

void TeamCreate::_send_heartbeat() {
  if (_role != QLatin1String("host") || _session_code.isEmpty() || !api) return;
  // The count is at least 1, so a session whose player list is still empty is not reported as
  // having nobody in it. Both access lists go along each time, which is how changes to them reach
  // the service.
  api->heartbeat_team_session(_session_code, std::max(1, player_count()), _members(), _viewers());
}

void TeamCreate::_on_heartbeat_ok(const QVariantMap& reply) {
  if (_role != QLatin1String("host") || _session_code.isEmpty()) return;
  const QString host = reply.value(QStringLiteral("relayHost")).toString().trimmed();
  const int port = int(engine::to_int(reply.value(QStringLiteral("relayPort"))));
  const QString token = reply.value(QStringLiteral("relayToken")).toString().trimmed();
  // An incomplete reply leaves the present relay alone.
  if (port <= 0 || host.isEmpty() || token.isEmpty()) return;
  // Restarting stops the running proxy, so it is done only when the host, port or token has really
  // changed.
  if (host == _relay_host && port == _relay_port && token == _relay_token) return;
  _relay_host = host;
  _relay_port = port;
  _relay_token = token;
  _restart_relay();
}

void TeamCreate::_on_session_failed(const QString& text) {
  if (_role.isEmpty()) {
    // A lookup that failed.
    if (_join_btn) _join_btn->setEnabled(true);
    _set_status(text, true);
    return;
  }
  if (_role != QLatin1String("host")) return;
  // No delete request is sent, as the failure came from the service. The message is set afterwards
  // because _stop_session() writes "Session ended." as its own status.
  _stop_session(false);
  _set_status(text, true);
}

// ---------------------------------------------------------------- ending

void TeamCreate::on_project_changed() {
  if (_role.isEmpty()) return;
  // Here the service is told as well, which has an effect only for a host whose session already
  // has a code.
  _stop_session(true);
  _set_status(QStringLiteral("Raru Vivudi session ended because the project changed."), true);
}

void TeamCreate::_stop_session(bool with_service) {
  if (with_service && _role == QLatin1String("host") && !_session_code.isEmpty() && api)
    api->delete_team_session(_session_code);
  // Must run before _role is cleared: with an empty role the transport and the network would be
  // left running.
  _stop_transport_and_relay();
  _clear_presence();
  if (_heartbeat) _heartbeat->stop();
  set_process(false);
  _role.clear();
  _my_role.clear();
  _session_code.clear();
  _ticket.clear();
  _join_candidates.clear();
  _join_candidate_index = 0;
  _peer_roles.clear();
  _peer_order.clear();
  _pending_hellos.clear();
  _clear_sync();
  // Called after the roles are cleared, so it computes false and gives a guest who could only view
  // the editing back.
  _apply_editing_rights();
  _set_status(QStringLiteral("Session ended."));
}

void TeamCreate::_stop_transport_and_relay() {
  // With no role there is no session of ours on the network, so it is left untouched; a leftover
  // relay is still removed below.
  if (!_role.isEmpty()) {
    _disconnect_transport();
    if (_network) _network->stop();
  }
  if (_relay) {
    _relay->stop();
    delete _relay.data();
  }
}

void TeamCreate::_apply_editing_rights() {
  // Only a guest with the view right is restricted. A host, a guest who may edit and an editor
  // without a session all get false.
  const bool view_only = _role == QLatin1String("guest") && _my_role == QLatin1String("view");
  if (_editor.set_team_view_only) _editor.set_team_view_only(view_only);
}

void TeamCreate::_start_session_work() {
  // Drops sync state from an earlier session before process() starts to work on the new one.
  _clear_sync();
  set_process(true);
}

void TeamCreate::exit_tree() {
  _stop_transport_and_relay();
  if (_heartbeat) _heartbeat->stop();
  for (const auto& marker : std::as_const(_avatars)) {
    // Markers already gone are skipped; the others are queued for removal instead of being deleted
    // on the spot.
    if (marker) marker->queue_free();
  }
  _avatars.clear();
  set_process(false);
}

void TeamCreate::process(double delta) {
  if (_role.isEmpty()) return;
  _presence_timer += delta;
  if (_presence_timer >= PRESENCE_INTERVAL) {
    // Set to zero rather than reduced by the interval, so a frame lasting three intervals sends
    // once and does not catch up. The sync timer below works the same way.
    _presence_timer = 0.0;
    _send_presence();
  }
  // A guest who may only view still sends presence above but does not look for changes to share.
  if (_role == QLatin1String("host") || _my_role == QLatin1String("edit")) {
    _sync_timer += delta;
    if (_sync_timer >= SYNC_INTERVAL) {
      _sync_timer = 0.0;
      _change_check();
    }
  }
}
