// Session codes to addresses for a guest, and the presence the web service
// shows to friends.

#include "client/client_session.h"

#include "client/session_addresses.h"
#include "client/session_records.h"

void ClientSession::resolve_join(const QString& code) {
  const QString clean = code.trimmed().toUpper();
  if (!is_valid_session_code(clean)) {
    Q_EMIT join_failed(QStringLiteral("A session code is 6 letters or digits."));
    return;
  }
  _session_send(QStringLiteral("resolve"), "GET", QStringLiteral("/api/sessions/") + clean, std::nullopt,
                [this](const QVariantMap& m) {
                  const SiteSessionRecord r = SiteSessionRecord::from_map(m);
                  const QString host = SessionAddresses::normalise_host(r.host_ip);
                  if (host.isEmpty() || r.port <= 0) {
                    Q_EMIT join_failed(QStringLiteral("The host address is missing."));
                    return;
                  }
                  join_fallback_host.clear();
                  join_fallback_port = 0;
                  const QString relay = r.relay_host.trimmed();
                  if (r.relay_port > 0 && !relay.isEmpty()) {
                    relay_host = relay;
                    relay_port = r.relay_port;
                    join_fallback_host = relay;
                    join_fallback_port = r.relay_port;
                  }
                  const QString target =
                      SessionAddresses::prefer(host, r.local_ip, SessionAddresses::normalise_host(r.your_ip),
                                               SessionAddresses::local_candidates());
                  joined_session_code = r.code.trimmed().toUpper();
                  post_presence();
                  Q_EMIT join_resolved(target, r.port, r.game_id, r.game_name);
                });
}

void ClientSession::clear_joined_session() {
  if (joined_session_code.isEmpty()) return;
  joined_session_code.clear();
  post_presence();
}

void ClientSession::post_presence() {
  if (!is_inside_tree()) return;
  const QString code = !session_code.isEmpty() ? session_code : joined_session_code;
  _post_account(QStringLiteral("/api/presence"), QVariantMap{{QStringLiteral("sessionCode"), code}});
}
