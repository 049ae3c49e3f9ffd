// Listing a hosted game on the web service, keeping it alive, taking one
// over from a host that left, and ending it.

#include "client/client_session.h"

#include "client/relay_proxy.h"
#include "client/session_addresses.h"
#include "client/session_records.h"
#include "engine/core/console.h"
#include "shell/network_manager.h"

#include <cmath>

// Keeps a hosted game listed on the web service. Announcing or taking over a game sends a request
// whose reply fills the session code and relay details, starts the relay and restarts the
// heartbeat. The session code is the shared sign of a listed game: heartbeats and count reports do
// nothing while it is empty. Stopping clears it and then asks the service to delete the listing or
// to leave it open for a guest. The timers need a tree and are created once.
void ClientSession::_make_session_timers() {
  if (!tree() || _heartbeat_timer) return;
  _heartbeat_timer = tree()->create_timer(SESSION_HEARTBEAT_SEC, [this] { send_heartbeat(); }, this, true, true);
  // Rests until a game is listed; _publish and _send_takeover restart it.
  _heartbeat_timer->stop();
  _presence_timer = tree()->create_timer(PRESENCE_SEC, [this] { post_presence(); }, this, true, true);
}

void ClientSession::set_transport(NetworkManager* transport) {
  // Without this, the former transport's peers would go on triggering count reports.
  if (_transport) disconnect(_transport, nullptr, this, nullptr);
  _transport = transport;
  if (!transport) return;
  // The listing's player count follows arrivals and departures, not only the heartbeat.
  connect(transport, &NetworkManager::peer_connected, this, [this] { _report_count_soon(); });
  connect(transport, &NetworkManager::peer_disconnected, this, [this] { _report_count_soon(); });
}

// One heartbeat for a burst of arrivals.
void ClientSession::_report_count_soon() {
  // A running timer is left alone, not pushed back, so steady arrivals cannot delay the report
  // forever. The count is read when the timer fires, so it includes peers that came in the
  // meantime.
  if (session_code.isEmpty() || !tree() || (_count_timer && _count_timer->is_active())) return;
  if (_count_timer) _count_timer->restart(COUNT_REPORT_DELAY_SEC);
  else _count_timer = tree()->create_timer(COUNT_REPORT_DELAY_SEC, [this] { send_heartbeat(); }, this);
}

// Counts the peers only, not the host, and gives 0 without a transport.
int ClientSession::_connected_peers() const { return _transport ? int(_transport->peer_ids().size()) : 0; }

void ClientSession::announce_session(int port_value) {
  if (!is_signed_in()) {
    engine::print(QStringLiteral("🎮 Session: not signed in, the session stays LAN-only"));
    return;
  }
  if (port_value < 1 || port_value > 65535) return;
  // Kept in a field because _publish reads it.
  _session_port = port_value;
  _open_router_port();
  _publish();
}

void ClientSession::_publish() {
  QVariantMap body;
  body.insert(QStringLiteral("port"), _session_port);
  body.insert(QStringLiteral("version"), QString::fromLatin1(CLIENT_BUILD));
  const QStringList locals = SessionAddresses::local_candidates();
  // Several local addresses travel as one comma-separated string; the key is left out when there
  // are none.
  if (!locals.isEmpty()) body.insert(QStringLiteral("localIp"), locals.join(QLatin1Char(',')));
  if (!pending_game_id.isEmpty()) body.insert(QStringLiteral("gameId"), pending_game_id);
  _session_send(QStringLiteral("create"), "POST", QStringLiteral("/api/sessions"), body, [this](const QVariantMap& m) {
    const SiteSessionRecord r = SiteSessionRecord::from_map(m);
    // A reply without a code counts as a failure, since later calls for this session are addressed
    // by it.
    if (r.code.isEmpty()) {
      _session_failure(QStringLiteral("create"), QStringLiteral("The site did not return a session code."));
      return;
    }
    session_code = r.code;
    relay_host = r.relay_host;
    relay_port = r.relay_port;
    relay_token = r.relay_token;
    _start_relay();
    if (_heartbeat_timer) _heartbeat_timer->restart();
    engine::print(QStringLiteral("🎮 Session listed: ") + session_code);
    post_presence();
    Q_EMIT session_ready(session_code);
  });
}

void ClientSession::send_heartbeat() {
  if (session_code.isEmpty() || token.isEmpty()) return;
  // The host plays too: with 3 connected peers the service is told 4.
  const QVariantMap body{{QStringLiteral("players"), 1 + _connected_peers()}};
  _session_send(QStringLiteral("heartbeat"), "POST", QStringLiteral("/api/sessions/%1/heartbeat").arg(session_code),
                body, [this](const QVariantMap& m) {
                  const SiteSessionRecord r = SiteSessionRecord::from_map(m);
                  const QString host = r.relay_host.trimmed();
                  // Incomplete relay details are ignored, so a running relay keeps its current
                  // ones.
                  if (r.relay_port <= 0 || host.isEmpty() || r.relay_token.isEmpty()) return;
                  const bool changed = host != relay_host || r.relay_port != relay_port || r.relay_token != relay_token;
                  // The same details with a working relay need nothing. The same details with an
                  // inactive relay go on, which makes the heartbeat restart a relay that has
                  // dropped out.
                  if (!changed && relay_active) return;
                  relay_host = host;
                  relay_port = r.relay_port;
                  relay_token = r.relay_token;
                  _start_relay();
                });
  post_presence();
}

// A fresh takeover starts with the full waiting allowance. Stopping the timer keeps a retry left
// from an earlier call from firing.
void ClientSession::takeover_session(const QString& code, int local_port) {
  _takeover_waited = 0.0;
  if (_takeover_timer) _takeover_timer->stop();
  _send_takeover(code, local_port);
}

// The old host may have left without the web service knowing yet; it says
// how long it still counts it as online.
bool ClientSession::_takeover_later(const QVariantMap& refusal) {
  const QVariant after = refusal.value(QStringLiteral("retryAfter"));
  const double wait = after.canConvert<double>() ? after.toDouble() : 0.0;
  // The allowance covers the sum of all waits: after 5 s, a further 7 s passes only if 12 s is
  // within TAKEOVER_PATIENCE_SEC. The finite check is needed because NaN would slip through both
  // comparisons.
  if (!std::isfinite(wait) || wait <= 0.0 || _takeover_waited + wait > TAKEOVER_PATIENCE_SEC || !tree()) return false;
  _takeover_waited += wait;
  engine::print(QStringLiteral("🎮 Session: the old host still counts as online, taking over in %1 s").arg(wait));
  if (_takeover_timer) _takeover_timer->restart(wait);
  else _takeover_timer = tree()->create_timer(wait, [this] { _send_takeover(_takeover_code, _session_port); }, this, false, true);
  return true;
}

void ClientSession::_send_takeover(const QString& code, int local_port) {
  const QString clean = code.trimmed().toUpper();
  // Stored for the retry, which has no other source for the code.
  _takeover_code = clean;
  if (!is_valid_session_code(clean) || local_port <= 0) {
    Q_EMIT takeover_failed(QStringLiteral("Could not take over the session."));
    return;
  }
  _session_port = local_port;
  const QVariantMap body{{QStringLiteral("port"), local_port}};
  _session_send(QStringLiteral("takeover"), "POST", QStringLiteral("/api/sessions/%1/takeover").arg(clean), body,
                [this](const QVariantMap& m) {
                  const SiteSessionRecord r = SiteSessionRecord::from_map(m);
                  // From here on the code in the reply counts, not the one that was asked for.
                  session_code = r.code.trimmed().toUpper();
                  relay_host = r.relay_host.trimmed();
                  relay_port = r.relay_port;
                  relay_token = r.relay_token;
                  if (session_code.isEmpty()) {
                    Q_EMIT takeover_failed(QStringLiteral("The site did not return the session."));
                    return;
                  }
                  if (_heartbeat_timer) _heartbeat_timer->restart();
                  _start_relay();
                  post_presence();
                  Q_EMIT takeover_ready(session_code);
                });
}

// Local teardown happens in any case; the web service is told only if remove is set, a code was
// held and the user is signed in.
void ClientSession::stop_session(bool remove) {
  if (_heartbeat_timer) _heartbeat_timer->stop();
  if (_takeover_timer) _takeover_timer->stop();
  _stop_relay();
  _close_router_port();
  // Copied because the requests below still need it. The field is cleared first, so a count report
  // still waiting on its timer finds no session and sends nothing.
  const QString old_code = session_code;
  session_code.clear();
  joined_session_code.clear();
  // Guests that were (or still are) in the game may take it over: it stays listed.
  const bool keep_for_migration =
      _transport && (_transport->had_peers() || (_transport->is_host() && _connected_peers() > 0));
  if (remove && !old_code.isEmpty() && is_signed_in()) {
    if (!keep_for_migration) {
      _session_send(QStringLiteral("delete"), "DELETE", QStringLiteral("/api/sessions/") + old_code, std::nullopt, {});
    } else {
      // Told now, the web service lets a guest take over without waiting for
      // the heartbeats to stop (a service that does not know it ignores it).
      _session_send(QStringLiteral("leave"), "POST", QStringLiteral("/api/sessions/%1/leave").arg(old_code), QVariantMap(), {});
    }
  }
  // Comes last, when both session codes are already cleared.
  post_presence();
}
