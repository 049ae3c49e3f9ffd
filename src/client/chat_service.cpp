// The chat lines: the player's own, the slash commands, the host's relay and
// the lines accepted for display.

#include "client/chat_service.h"

#include "client/chat_censor.h"
#include "engine/core/clock.h"
#include "engine/core/console.h"
#include "shell/net_protocol.h"
#include "shell/network_manager.h"

namespace {

// Carries a chat line from the player's typing to the display. A typed line is cleaned, run as a
// slash command or checked against mute and rate limits, then dispatched. On the host or offline
// it goes straight into the relay; a guest sends it to peer 1, whose relay names the sender, picks
// the receivers and sends the finished line back. Finished lines pass through one accepting step
// that emits them for display, while local notices are emitted directly. Setup connects the
// network events that feed this path, and they stay connected until the next setup, exit or
// destruction.
const QString K_PUBLIC = QStringLiteral("public");
const QString K_PRIVATE = QStringLiteral("private");
const QString K_SYSTEM = QStringLiteral("system");

QVariantMap line_map(const QString& from, const QString& text, const QString& kind, const QString& color) {
  return {{QStringLiteral("from"), from}, {QStringLiteral("text"), text}, {QStringLiteral("kind"), kind},
          {QStringLiteral("color"), color}};
}

// Times are milliseconds divided by 1000, so a gap of exactly 0.6 s may come out a hair short.
constexpr double EPS = 1e-6;

}  // namespace

ClientChatService::ClientChatService(ChatServices services) : _services(std::move(services)) {}

ClientChatService::~ClientChatService() { _disconnect_events(); }

void ClientChatService::setup(engine::Node* scene_root) {
  (void)scene_root;
  // Dropping the old links first keeps a second setup from handling each message twice.
  _disconnect_events();
  if (NetworkManager* n = _services.events.data()) {
    _links << connect(n, &NetworkManager::message_received, this, &ClientChatService::on_message);
    _links << connect(n, &NetworkManager::connected_to_server, this, &ClientChatService::on_connected);
    _links << connect(n, &NetworkManager::server_disconnected, this, &ClientChatService::on_server_gone);
    _links << connect(n, &NetworkManager::connection_failed, this, &ClientChatService::on_connection_failed);
  }
  _active = true;
  set_process(true);
  publish_local_roster();
}

void ClientChatService::exit_tree() {
  _disconnect_events();
  _active = false;
  set_process(false);
  ChatFeed::exit_tree();
}

void ClientChatService::_disconnect_events() {
  for (const auto& link : std::as_const(_links)) disconnect(link);
  _links.clear();
}

double ClientChatService::_now() const {
  return _services.now ? _services.now() : double(engine::Clock::msec()) / 1000.0;
}

// Sliding window over the times of accepted lines, oldest first. Expired times are removed, then
// the line is refused if the window is full or the last one is too recent. A refused attempt is
// not recorded, so it does not prolong the wait: with a 0.6 s gap and a line at 10.0, a try at
// 10.3 fails and one at 10.6 passes.
bool ClientChatService::_window_allows(QList<double>& times) {
  const double now = _now();
  while (!times.isEmpty() && now - times.first() > SPAM_WINDOW + EPS) times.removeFirst();
  if (times.size() >= SPAM_MAX) return false;
  if (!times.isEmpty() && now - times.last() < SPAM_MIN_GAP - EPS) return false;
  times << now;
  return true;
}

// --- the player's own lines

void ClientChatService::send(const QString& raw) {
  const QString text = clean_text(raw);
  if (text.isEmpty()) return;
  // Commands branch off before the mute check, so /help and /clear work while muted; the whisper
  // command checks mute itself.
  if (text.startsWith(QLatin1Char('/'))) {
    _command(text);
    return;
  }
  // Checked before the rate window, so a muted line uses up no slot.
  if (_services.muted && _services.muted()) {
    say(CHAT, MUTED_LINE);
    return;
  }
  if (!_window_allows(_own_times)) {
    const double now = _now();
    // Lines refused in quick succession bring one warning per interval, not one each.
    if (now - _last_warning >= WARN_INTERVAL - EPS) {
      _last_warning = now;
      say(CHAT, SLOW_DOWN_LINE);
    }
    return;
  }
  _dispatch(text, QString());
}

void ClientChatService::_command(const QString& text) {
  const int blank = text.indexOf(QLatin1Char(' '));
  const QString word = (blank < 0 ? text : text.left(blank)).toLower();
  if (word == QLatin1String("/help")) {
    say(CHAT, QStringLiteral("Commands: /w <nick> <message> — private message; /clear — clear the log. "
                             "Enter — open chat, Esc — close."));
  } else if (word == QLatin1String("/clear")) {
    Q_EMIT clear_requested();
  } else if (word == QLatin1String("/w") || word == QLatin1String("/msg") || word == QLatin1String("/tell")) {
    // For "/w Bob hi there" the rest is "Bob hi there", the gap is at 3, the target is "Bob" and
    // the body "hi there". Without a second blank both stay empty and the usage line is shown.
    const QString rest = blank < 0 ? QString() : text.mid(blank + 1).trimmed();
    const int gap = rest.indexOf(QLatin1Char(' '));
    const QString target = gap < 0 ? QString() : rest.left(gap).trimmed();
    const QString body = gap < 0 ? QString() : rest.mid(gap + 1).trimmed();
    if (target.isEmpty() || body.isEmpty()) {
      say(CHAT, USAGE_LINE);
    } else if (_services.muted && _services.muted()) {
      say(CHAT, MUTED_LINE);
    } else {
      _dispatch(body, target);
    }
  } else {
    say(CHAT, QStringLiteral("Unknown command %1. Type /help.").arg(word));
  }
}

void ClientChatService::_dispatch(const QString& text, const QString& to) {
  if (_services.log_chat) _services.log_chat(text, to.isEmpty() ? K_PUBLIC : K_PRIVATE, to);
  const QVariantMap request{{QStringLiteral("text"), text}, {QStringLiteral("to"), to}};
  ChatTransport* net = _net();
  // With no transport, as host or offline there is nobody to ask, so the relay runs here under the
  // player's own id.
  if (!net || net->is_host() || !net->is_networked()) {
    _host_relay(net ? net->my_id() : 0, request);
  } else {
    net->send_to(1, NetProtocol::MSG_CHAT, request);
  }
}

// --- the host's relay

void ClientChatService::_host_relay(int sender, const QVariantMap& data) {
  // Cleaned again because a guest's request arrives here straight from the network.
  QString text = clean_text(data.value(QStringLiteral("text")).toString());
  if (text.isEmpty()) return;
  text = ChatCensor::sanitize(text);
  // The name comes from the sender's id, as does the color below; whatever the request says about
  // either is ignored.
  const QString from = nick_for(sender);
  const int own = _net() ? _net()->my_id() : 0;
  // The player's own lines skip these limits, which are kept separately for each sender.
  if (sender != own) {
    if (!_window_allows(_peer_times[sender])) {
      _deliver_error(sender, TOO_FAST_LINE);
      return;
    }
    LastLine& last = _peer_last[sender];
    const double now = _now();
    // A repeat is dropped without a notice. It does not renew the stored time, so the same text
    // passes again once the interval since its last accepted use is over. The null test tells a
    // sender with no earlier line from one with a stored text.
    if (!last.text.isNull() && last.text == text && now - last.at < SPAM_REPEAT_SEC - EPS) return;
    last = LastLine{text, now};
  }
  const QString raw_to = data.value(QStringLiteral("to")).toString();
  const QString to = raw_to.trimmed();
  const QString color = peer_shirt_color(sender);
  if (to.isEmpty()) {
    _publish(line_map(from, text, K_PUBLIC, color));
    return;
  }
  const int target = peer_by_nick(to);
  // The lookup also gives 0 without a transport, so the code below this check can use the
  // transport without testing for it.
  if (target <= 0) {
    _deliver_error(sender, QStringLiteral("No player named \"%1\" on this server.").arg(raw_to));
    return;
  }
  const QVariantMap line = line_map(from, text, K_PRIVATE, color);
  if (target == own) {
    _accept(line);
    // The sender's copy comes back from the host, since a guest does not show its own line when
    // sending it.
    if (sender != own && _net()) _net()->send_to(sender, NetProtocol::MSG_CHAT, line);
  } else if (sender == own) {
    _net()->send_to(target, NetProtocol::MSG_CHAT, line);
    _accept(line);
  } else {
    _net()->send_to(target, NetProtocol::MSG_CHAT, line);
    // A guest whispering to itself gets the line once.
    if (sender != target) _net()->send_to(sender, NetProtocol::MSG_CHAT, line);
  }
}

void ClientChatService::_publish(const QVariantMap& line) {
  if (_net()) _net()->broadcast(NetProtocol::MSG_CHAT, line);
  _accept(line);
}

// Shows the error locally when it concerns the player, otherwise sends it as a system line to that
// peer alone.
void ClientChatService::_deliver_error(int peer, const QString& text) {
  const int own = _net() ? _net()->my_id() : 0;
  if (peer == own || !_net()) {
    say(SERVER, text);
    return;
  }
  _net()->send_to(peer, NetProtocol::MSG_CHAT,
                  {{QStringLiteral("from"), SERVER}, {QStringLiteral("text"), text}, {QStringLiteral("kind"), K_SYSTEM}});
}

// Last step for relayed lines on host and guest alike. An unknown kind is shown as public, a
// missing sender as "?", and a line that is empty after cleaning is dropped. Text is cleaned and
// censored here too, so a guest does not depend on the host having done it.
void ClientChatService::_accept(const QVariantMap& data) {
  QString kind = data.value(QStringLiteral("kind"), K_PUBLIC).toString();
  if (kind != K_PUBLIC && kind != K_PRIVATE && kind != K_SYSTEM) kind = K_PUBLIC;
  const QString from = clean_text(data.value(QStringLiteral("from"), QStringLiteral("?")).toString());
  QString text = clean_text(data.value(QStringLiteral("text")).toString());
  if (text.isEmpty()) return;
  text = ChatCensor::sanitize(text);
  engine::print(QStringLiteral("[chat] %1 %2: %3").arg(kind, from, text));
  Q_EMIT line_added(from, text, kind, clean_color(data.value(QStringLiteral("color")).toString()));
}

// --- local lines and the start lines

void ClientChatService::say(const QString& from, const QString& text, const QString& kind) {
  engine::print(QStringLiteral("[chat] %1 %2: %3").arg(kind, from, text));
  Q_EMIT line_added(from, text, kind, QString());
}

void ClientChatService::say_all(const QString& text) {
  // A guest or offline player has no one to publish to, so the line stays local.
  if (_net() && _net()->is_host()) _publish({{QStringLiteral("from"), SERVER}, {QStringLiteral("text"), text},
                                             {QStringLiteral("kind"), K_SYSTEM}});
  else say(SERVER, text);
}

void ClientChatService::on_host_started(int port) {
  say(SERVER, QStringLiteral("Your server is up on port %1. Others join with your IP and that port.").arg(port));
  push_roster();
}

void ClientChatService::on_join_started(const QString& address, int port) {
  say(SERVER, QStringLiteral("Connecting to %1:%2…").arg(address).arg(port));
}

void ClientChatService::on_offline_started() {
  say(SERVER, QStringLiteral("Offline world. Esc — game menu (host, join, sound, quit)."));
  const QString nick = _net() ? _net()->nick() : QString();
  // The nickname "Player" counts as not signed in, just like an empty one.
  if (!nick.isEmpty() && nick != QLatin1String("Player")) say(SERVER, QStringLiteral("Signed in as %1.").arg(nick));
  else say(SERVER, QStringLiteral("Not signed in. Press Play! on the site while signed in to use your account."));
  publish_local_roster();
}

void ClientChatService::notify_join(int peer_id, const QString& nick) {
  (void)peer_id;
  if (!_net() || !_net()->is_host()) return;
  say_all(QStringLiteral("%1 joined the game.").arg(nick));
  push_roster();
}

void ClientChatService::notify_leave(int peer_id) {
  if (!_net() || !_net()->is_host()) return;
  // The name is looked up at this moment, so the leaver's record must still exist; otherwise the
  // line says, for example, "Player 7".
  say_all(QStringLiteral("%1 left the game.").arg(nick_for(peer_id)));
  push_roster();
}

// --- transport events

void ClientChatService::on_message(int sender, const QString& type, const QVariantMap& data) {
  ChatTransport* net = _net();
  // Decides the direction: a relaying side treats chat as a request from a peer and ignores
  // incoming rosters, while a guest takes finished lines and rosters from peer 1 only.
  const bool relays = !net || net->is_host() || !net->is_networked();
  if (type == NetProtocol::MSG_CHAT) {
    if (relays) _host_relay(sender, data);
    else if (sender == 1) _accept(data);
  } else if (type == NetProtocol::MSG_ROSTER) {
    if (!relays && sender == 1) _apply_roster(data);
  }
}

void ClientChatService::on_connected() { say(SERVER, QStringLiteral("Connected. Loading the host's world…")); }

void ClientChatService::on_server_gone() {
  // A stop the player asked for leaves the roster as it is.
  if (_net() && _net()->intentional_stop()) return;
  // The game scene says what happens next in a line of its own.
  publish_local_roster();
}

void ClientChatService::on_connection_failed() {
  say(SERVER, QStringLiteral("Could not connect. Check the IP, the port and that the host is running."));
}
