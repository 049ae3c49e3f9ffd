/*
 * Passes the chat's calls on to the NetworkManager, held by a QPointer that turns null when the
 * manager is destroyed; from then on queries answer with fixed defaults and sends do nothing.
 */
#include "client/chat_transport.h"

#include "shell/network_manager.h"

NetChatTransport::NetChatTransport(NetworkManager* network) : _network(network) {}

bool NetChatTransport::is_host() const { return _network && _network->is_host(); }
bool NetChatTransport::is_networked() const { return _network && _network->is_networked(); }
int NetChatTransport::my_id() const { return _network ? _network->my_id() : 0; }
QString NetChatTransport::nick() const { return _network ? _network->nick() : QStringLiteral("Player"); }
bool NetChatTransport::intentional_stop() const { return _network && _network->intentional_stop(); }
QList<int> NetChatTransport::peer_ids() const { return _network ? _network->peer_ids() : QList<int>(); }
// A missing manager gives -1 and not 0, because 0 is a possible round trip in whole milliseconds.
int NetChatTransport::round_trip_time(int peer_id) const {
  return _network ? _network->round_trip_time(peer_id) : -1;
}
void NetChatTransport::send_to(int peer_id, const QString& msg, const QVariantMap& payload) {
  if (_network) _network->send_to(peer_id, msg, payload);
}
void NetChatTransport::broadcast(const QString& msg, const QVariantMap& payload) {
  if (_network) _network->broadcast(msg, payload);
}
