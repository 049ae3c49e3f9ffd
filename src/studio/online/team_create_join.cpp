// Joining by code, the host's addresses tried in turn, the transport's events
// on both sides and the host's admission of each guest.

#include "studio/online/team_create.h"

#include "engine/core/variant_util.h"
#include "shell/network_manager.h"
#include "studio/online/studio_api.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {
// Runs both ends of the join handshake over one message channel, with _role deciding which end
// acts. A guest turns a code into candidate addresses through the web service, connects to one,
// sends tc_hello with its nick and ticket, then takes its role and the world from the host. The
// host parks each hello under its ticket until the service names the account, and only then enters
// the peer in _peer_roles and _peer_order, which decide whose messages count and who receives
// changes. Handlers of service replies and transport events check _role first, so a late one does
// nothing once the session is over.
const QString HOST_ROLE = QStringLiteral("host");
const QString GUEST_ROLE = QStringLiteral("guest");
constexpr int HOST_PEER = 1;
const char* NOT_LISTED = "You are not on the access list.";
}  // namespace

// ---------------------------------------------------------------- joining

void TeamCreate::_on_join_pressed() {
  _bind_api();
  _ensure_window();
  // While a lookup is running _role is still empty, so the disabled button is what stops a second
  // press from starting another.
  if (!_role.isEmpty() || !_join_btn->isEnabled()) return;
  if (!api || !api->is_logged_in()) {
    _set_status(QStringLiteral("Sign in to Zolvar Studio first, then try again."), true);
    return;
  }
  const QString code = _code_field->text().trimmed().toUpper();
  if (code.size() != CODE_LENGTH) {
    _set_status(QStringLiteral("A session code is 6 letters or digits."), true);
    return;
  }
  // The host's world replaces the open one: unsaved work is asked about first.
  auto join = [self = QPointer<TeamCreate>(this), code] {
    // The leave question can be answered much later, so everything is checked again: the node may
    // be gone or another session may have begun.
    if (!self || !self->_role.isEmpty() || !self->api || !self->_join_btn) return;
    // Turned off only after the leave question is settled, so that a Cancel leaves the button
    // usable.
    self->_join_btn->setEnabled(false);
    self->_set_status(QStringLiteral("Looking up the session…"));
    self->api->resolve_team_session(code);
  };
  if (_editor.confirm_leave) _editor.confirm_leave(QStringLiteral("joining a Raru Vivudi session"), std::move(join));
  else join();
}

void TeamCreate::_on_session_resolved(const QVariantMap& reply) {
  if (!_role.isEmpty()) return;
  const QList<TeamJoinCandidate> candidates = team_join_candidates(reply);
  if (candidates.isEmpty()) {
    if (_join_btn) _join_btn->setEnabled(true);
    _set_status(QStringLiteral("The host address is missing."), true);
    return;
  }
  _role = GUEST_ROLE;
  // The role is provisional: tc_welcome replaces it with the right the host finds in its list.
  _my_role = reply.value(QStringLiteral("teamRole")).toString();
  _session_code = reply.value(QStringLiteral("code")).toString().toUpper();
  _ticket = reply.value(QStringLiteral("ticket")).toString();
  _join_candidates = candidates;
  _join_candidate_index = 0;
  // The links come before the first attempt so that its outcome finds a listener, and after _role
  // is set because the handlers ignore events for any other role.
  _connect_transport();
  _start_session_work();
  _try_next_candidate();
}

// The index moves on before each attempt, so a later failure resumes at the next address. With
// three candidates, if the first join is refused at once and the second starts, the index is 2;
// when that one fails, 2 < 3 tries the third, and after it 3 < 3 is false and joining is given up.
void TeamCreate::_try_next_candidate() {
  while (_join_candidate_index < _join_candidates.size()) {
    const TeamJoinCandidate c = _join_candidates[_join_candidate_index++];
    if (_network && _network->join(c.host, c.port) == NetworkManager::Error::Ok) {
      _set_status(QStringLiteral("Connecting to the host…"));
      return;
    }
  }
  _give_up_join(QStringLiteral("The host could not be reached. Ask the owner to restart Raru Vivudi."));
}

void TeamCreate::_give_up_join(const QString& status) {
  _disconnect_transport();
  set_process(false);
  _role.clear();
  _my_role.clear();
  _session_code.clear();
  _ticket.clear();
  _clear_sync();
  if (_join_btn) _join_btn->setEnabled(true);
  _set_status(status, true);
}

// ---------------------------------------------------------------- transport

void TeamCreate::_connect_transport() {
  // A filled list means the links exist already; a second set would run each handler twice per
  // signal.
  if (!_network || !_transport_links.isEmpty()) return;
  _transport_links << connect(_network, &NetworkManager::message_received, this, &TeamCreate::_on_message);
  _transport_links << connect(_network, &NetworkManager::peer_disconnected, this, &TeamCreate::_on_peer_disconnected);
  _transport_links << connect(_network, &NetworkManager::connected_to_server, this, &TeamCreate::_on_connected);
  _transport_links << connect(_network, &NetworkManager::connection_failed, this, &TeamCreate::_on_connection_failed);
  _transport_links << connect(_network, &NetworkManager::server_disconnected, this, &TeamCreate::_on_server_gone);
}

void TeamCreate::_disconnect_transport() {
  // Only the stored links are cut, because the transport is shared by the whole process and may
  // have other listeners.
  for (const auto& link : std::as_const(_transport_links)) disconnect(link);
  _transport_links.clear();
}

void TeamCreate::_on_connected() {
  if (_role != GUEST_ROLE) return;
  // Being connected is not yet being admitted: the host answers this hello with tc_welcome or
  // tc_reject.
  _network->send_to(HOST_PEER, QStringLiteral("tc_hello"),
                    QVariantMap{{QStringLiteral("nick"), username()}, {QStringLiteral("ticket"), _ticket}});
  _set_status(QStringLiteral("Connected. Waiting for the world…"));
}

void TeamCreate::_on_connection_failed() {
  if (_role != GUEST_ROLE) return;
  if (_join_candidate_index < _join_candidates.size()) {
    _try_next_candidate();
    return;
  }
  _give_up_join(QStringLiteral("The host could not be reached."));
}

void TeamCreate::_on_server_gone() {
  if (_role != GUEST_ROLE) return;
  // A guest passes false because the record on the service belongs to the host. The status is set
  // after the stop so that this text is the one left showing.
  _stop_session(false);
  _set_status(QStringLiteral("The owner ended the Raru Vivudi session."), true);
}

void TeamCreate::_on_peer_disconnected(int peer) {
  if (_role != HOST_ROLE) return;
  // Without this, a verification arriving after the peer left would still find its hello and admit
  // a peer that is gone.
  for (auto it = _pending_hellos.begin(); it != _pending_hellos.end();) {
    if (it->peer == peer) it = _pending_hellos.erase(it);
    else ++it;
  }
  // A peer that was never admitted has no player entry, so the others need no update.
  if (!_peer_roles.contains(peer)) return;
  _peer_roles.remove(peer);
  _peer_order.removeAll(peer);
  _drop_player(peer);
  _send_players();
}

void TeamCreate::_send_to_guests(const QString& type, const QVariantMap& payload, bool state) {
  if (!_network) return;
  for (const int peer : std::as_const(_peer_order)) _network->send_to(peer, type, payload, state);
}

// ---------------------------------------------------------------- messages

void TeamCreate::_on_message(int sender, const QString& type, const QVariantMap& data) {
  if (!type.startsWith(QLatin1String("tc_"))) return;
  if (_role == GUEST_ROLE) {
    // Only the host's peer id is heeded, so another peer cannot hand out roles or world data.
    if (sender == HOST_PEER) _on_guest_message(type, data);
  } else if (_role == HOST_ROLE) {
    _on_host_message(sender, type, data);
  }
}

void TeamCreate::_on_guest_message(const QString& type, const QVariantMap& data) {
  auto role_status = [this](const char* prefix) {
    const QString what = _my_role == QLatin1String("edit") ? QStringLiteral("edit.") : QStringLiteral("view only.");
    return QString::fromUtf8(prefix) + what;
  };
  if (type == QLatin1String("tc_welcome")) {
    const QVariant role = data.value(QStringLiteral("role"));
    // A welcome without a role grants the lesser right, while tc_role without one keeps the
    // current role.
    _my_role = role.isValid() && !role.isNull() ? role.toString() : QStringLiteral("view");
    _apply_editing_rights();
    _set_status(role_status("You are in. Role: "));
  } else if (type == QLatin1String("tc_role")) {
    const QVariant role = data.value(QStringLiteral("role"));
    if (role.isValid() && !role.isNull()) _my_role = role.toString();
    _apply_editing_rights();
    _set_status(role_status("Your role is now "));
  } else if (type == QLatin1String("tc_reject") || type == QLatin1String("tc_kick")) {
    QString reason = data.value(QStringLiteral("reason")).toString();
    if (reason.isEmpty()) reason = QStringLiteral("The owner denied access.");
    _stop_session(false);
    _set_status(reason, true);
  } else if (type == QLatin1String("tc_snap_begin")) {
    _on_snap_begin(data);
  } else if (type == QLatin1String("tc_snap_chunk")) {
    _on_snap_chunk(data);
  } else if (type == QLatin1String("tc_snap_end")) {
    _on_snap_end();
  } else if (type == QLatin1String("tc_blocks") || type == QLatin1String("tc_remove") ||
             type == QLatin1String("tc_world_meta")) {
    _apply_change(type, data);
  } else if (type == QLatin1String("tc_players")) {
    QList<TeamPlayer> players;
    const QVariant rows = data.value(QStringLiteral("players"));
    if (engine::is_list(rows)) {
      for (const QVariant& row : rows.toList()) {
        if (engine::is_map(row)) players.append(TeamPlayer::from_map(row.toMap()));
      }
    }
    _update_markers(players);
    _set_players_line(players);
  }
}

void TeamCreate::_on_host_message(int sender, const QString& type, const QVariantMap& data) {
  // A hello comes from a peer not yet admitted, so it has to be handled before the check that
  // drops such senders.
  if (type == QLatin1String("tc_hello")) {
    _on_hello(sender, data);
    return;
  }
  if (!_peer_roles.contains(sender)) return;
  const Admitted guest = _peer_roles.value(sender);
  if (type == QLatin1String("tc_presence")) {
    TeamPlayer entry = TeamPlayer::from_map(data);
    // Nick and role come from the admission record, so a guest cannot appear under another name or
    // right.
    entry.nick = guest.nick;
    entry.role = guest.role;
    _store_entry(sender, entry);
    _send_players();
  } else if (type == QLatin1String("tc_blocks") || type == QLatin1String("tc_remove") ||
             type == QLatin1String("tc_world_meta")) {
    // The host checks the right itself rather than rely on the guest's editor being set to view
    // only.
    if (guest.role != QLatin1String("edit")) return;
    const QVariantMap checked = checked_change(type, data);
    _apply_change(type, checked);
    // Guests get the same checked map the host applied, not the raw message, so the worlds stay
    // alike. The sender is among the receivers.
    _send_to_guests(type, checked);
  }
}

// ---------------------------------------------------------------- admission

void TeamCreate::_reject(int peer, const QString& reason) {
  _network->send_to(peer, QStringLiteral("tc_reject"), QVariantMap{{QStringLiteral("reason"), reason}});
}

// The nick is checked against the list at once, and the account behind it
// through the ticket before the guest is let in.
void TeamCreate::_on_hello(int sender, const QVariantMap& data) {
  const QString nick = data.value(QStringLiteral("nick")).toString().trimmed();
  if (nick.isEmpty()) {
    _reject(sender, QStringLiteral("The guest did not send a nickname."));
    return;
  }
  if (nick == username()) {
    _reject(sender, QStringLiteral("That is the owner's nickname."));
    return;
  }
  const QString ticket = data.value(QStringLiteral("ticket")).toString();
  // A ticket already waiting is refused because inserting it again would overwrite the first
  // peer's entry.
  if (_right_for(nick).isEmpty() || ticket.isEmpty() || _pending_hellos.contains(ticket) || !api ||
      _peer_roles.contains(sender)) {
    _reject(sender, QString::fromLatin1(NOT_LISTED));
    return;
  }
  // Stored before the request so that the reply finds it however soon it comes.
  _pending_hellos.insert(ticket, Pending{sender, nick});
  api->verify_team_guest(_session_code, ticket);
}

void TeamCreate::_on_guest_verified(const QString& ticket, const QString& account) {
  if (_role != HOST_ROLE || !_pending_hellos.contains(ticket)) return;
  // Taking the entry out means one ticket admits at most one peer.
  const Pending hello = _pending_hellos.take(ticket);
  // The match is exact: a hello from "Ann" is rejected when the service answers "ann", although
  // _right_for alone would accept the difference in case.
  if (account != hello.nick) {
    _reject(hello.peer, QString::fromLatin1(NOT_LISTED));
    return;
  }
  // The list may have changed while the service was asked.
  if (hello.nick == username()) {
    _reject(hello.peer, QStringLiteral("That is the owner's nickname."));
    return;
  }
  if (_right_for(hello.nick).isEmpty()) {
    _reject(hello.peer, QString::fromLatin1(NOT_LISTED));
    return;
  }
  _admit(hello.peer, hello.nick);
}

void TeamCreate::_on_guest_refused(const QString& ticket) {
  if (_role != HOST_ROLE || !_pending_hellos.contains(ticket)) return;
  _reject(_pending_hellos.take(ticket).peer, QString::fromLatin1(NOT_LISTED));
}

void TeamCreate::_admit(int peer, const QString& nick) {
  // The right is read again here, so a change from edit to view made during verification already
  // applies.
  const QString right = _right_for(nick);
  _peer_roles.insert(peer, Admitted{nick, right});
  if (!_peer_order.contains(peer)) _peer_order.append(peer);
  // Sent ahead of the world so that the guest's editing rights are set before blocks arrive.
  _network->send_to(peer, QStringLiteral("tc_welcome"),
                    QVariantMap{{QStringLiteral("role"), right}, {QStringLiteral("owner"), username()}});
  _send_world(peer);
  // A starting entry puts the guest in the players list at once; its first tc_presence replaces
  // the default values.
  TeamPlayer entry;
  entry.nick = nick;
  entry.role = right;
  _store_entry(peer, entry);
  _send_players();
}
