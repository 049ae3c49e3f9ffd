// The single-instance channel: the first Client listens on loopback; a second
// one started with a link hands it over and quits once the first confirms it.

#include "client/client_session.h"

#include "engine/core/clock.h"
#include "engine/core/console.h"
#include "shell/bootstrap.h"
#include "shell/crash_guard.h"
#include "shell/network_manager.h"

#include <QGuiApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWindow>

namespace {

// Only a plain game link of the two actions gets through: printable ASCII, no
// spaces, "zolvar:" and "play" or "join" as its path.
bool is_well_formed_link(const QString& line) {
  if (!line.startsWith(QLatin1String("zolvar:"))) return false;
  for (QChar c : line) {
    if (c.unicode() <= 0x20 || c.unicode() >= 0x7f) return false;
  }
  QString rest = line.mid(7);
  const int q = rest.indexOf(QLatin1Char('?'));
  QString path = q < 0 ? rest : rest.left(q);
  while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
  while (path.endsWith(QLatin1Char('/'))) path.chop(1);
  path = path.toLower();
  return path == QLatin1String("play") || path == QLatin1String("join");
}

}  // namespace

QString ClientSession::_link_to_forward() const {
  QString link;
  for (const QString& arg : _args) {
    if (arg.startsWith(QLatin1String("zolvar://"))) link = arg;
    else if (arg.startsWith(QLatin1String("--play-link="))) link = arg.mid(12);
  }
  return link;
}

void ClientSession::_setup_ipc() {
  if (!client_mode) return;
  if (_ipc_disabled) {
    write_log(QStringLiteral("IPC: disabled by --no-ipc\n"));
    engine::print(QStringLiteral("🎮 IPC: disabled (--no-ipc)"));
    return;
  }
  const QString link = _link_to_forward();
  auto* server = new QTcpServer(this);
  if (server->listen(QHostAddress(QString::fromLatin1(IPC_HOST)), quint16(_ipc_port))) {
    _ipc_server = server;
    _update_processing();
    engine::print(QStringLiteral("🎮 IPC: listening on %1:%2").arg(QString::fromLatin1(IPC_HOST)).arg(_ipc_port));
    return;
  }
  delete server;
  if (link.isEmpty()) {
    write_log(QStringLiteral("IPC: port busy, no link — starting normally\n"));
    return;
  }
  _forwarding = true;
  _forward_payload = link;
  _forward_deadline = engine::Clock::msec() + FORWARD_TIMEOUT_MS;
  _forward_ack = false;
  _forward_buffer.clear();
  auto* peer = new QTcpSocket(this);
  _forward_peer = peer;
  peer->connectToHost(QString::fromLatin1(IPC_HOST), quint16(_ipc_port));
  if (peer->state() == QAbstractSocket::UnconnectedState) {
    _fail_forwarding(QStringLiteral("connect failed"));
    return;
  }
  _update_processing();
  engine::print(QStringLiteral("🎮 IPC: another client is running, forwarding link"));
  write_log(QStringLiteral("IPC: forwarding ") + link + QLatin1Char('\n'));
}

void ClientSession::_poll_forwarding() {
  QTcpSocket* peer = _forward_peer;
  if (!peer) return;
  // Read first: the receiver closes right after its answer.
  if (peer->bytesAvailable() > 0) _forward_buffer += QString::fromUtf8(peer->readAll());
  const QString ack = QString::fromLatin1(IPC_ACK).trimmed();
  if (_forward_ack && _forward_buffer.contains(ack)) {
    peer->disconnectFromHost();
    _forward_peer = nullptr;
    peer->deleteLater();
    engine::print(QStringLiteral("🎮 IPC: link forwarded, closing this instance"));
    write_log(QStringLiteral("IPC: link forwarded, closing this instance\n"));
    CrashGuard::expect_exit(QStringLiteral("IPC link forwarded"));
    _update_processing();
    if (tree()) tree()->quit(0);
    return;
  }
  // A closed connection is no polling error: it ends below as "disconnected".
  const auto error = peer->error();
  if ((error != QAbstractSocket::UnknownSocketError && error != QAbstractSocket::RemoteHostClosedError) ||
      engine::Clock::msec() > _forward_deadline) {
    _fail_forwarding(QStringLiteral("timeout"));
    return;
  }
  const auto state = peer->state();
  if (state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState) return;
  if (state != QAbstractSocket::ConnectedState) {
    _fail_forwarding(QStringLiteral("disconnected"));
    return;
  }
  if (_forward_ack || !_forward_buffer.contains(QLatin1String("ZOLVAR_IPC 1"))) return;
  // Sent; this instance quits only once the receiver says it has the link,
  // within a time-out of its own.
  _forward_ack = true;
  _forward_deadline = engine::Clock::msec() + FORWARD_TIMEOUT_MS;
  peer->write(_forward_payload.toUtf8() + '\n');
  peer->flush();
}

void ClientSession::_fail_forwarding(const QString& reason) {
  engine::print(QStringLiteral("🎮 IPC: forwarding failed (%1) — starting normally").arg(reason));
  write_log(QStringLiteral("IPC: forwarding failed (%1), starting normally\n").arg(reason));
  _forwarding = false;
  _forward_payload.clear();
  _forward_deadline = 0;
  _forward_ack = false;
  _forward_buffer.clear();
  if (QTcpSocket* peer = _forward_peer) {
    _forward_peer = nullptr;
    peer->abort();
    peer->deleteLater();
  }
  _update_processing();
  Q_EMIT forward_failed();
}

void ClientSession::_poll_listening() {
  const qint64 now = engine::Clock::msec();
  while (_ipc_server->hasPendingConnections()) {
    QTcpSocket* next = _ipc_server->nextPendingConnection();
    if (!next) break;
    if (int(_ipc_connections.size()) >= IPC_MAX_CONNECTIONS) {
      next->abort();
      next->deleteLater();
      continue;
    }
    next->write(IPC_BANNER);
    _ipc_connections.push_back(IpcConnection{next, QByteArray(), now});
  }
  QStringList links;
  for (auto it = _ipc_connections.begin(); it != _ipc_connections.end();) {
    QTcpSocket* peer = it->socket;
    bool done = !peer;
    if (peer) {
      const auto error = peer->error();
      if (error != QAbstractSocket::UnknownSocketError && error != QAbstractSocket::RemoteHostClosedError) done = true;
    }
    if (!done && peer->bytesAvailable() > 0) {
      it->buffer += peer->read(IPC_MAX_LINE + 1 - it->buffer.size());
      it->last_heard_ms = now;
    }
    const int nl = done ? -1 : it->buffer.indexOf('\n');
    if (!done && nl < 0) {
      // A line too long to be a link, a sender that left without finishing
      // one, or one that went quiet.
      done = it->buffer.size() > IPC_MAX_LINE || peer->state() != QAbstractSocket::ConnectedState ||
             now - it->last_heard_ms > _ipc_idle_timeout_ms;
      if (done) peer->abort();
    } else if (!done) {
      // One line per connection; whatever follows it is not read.
      const QString line = QString::fromUtf8(it->buffer.left(nl)).trimmed();
      if (is_well_formed_link(line)) {
        peer->write(IPC_ACK);
        links << line;
      } else if (!line.isEmpty()) {
        engine::print(QStringLiteral("🎮 IPC: ignored a line that is not a game link"));
      }
      // Closed once the answer is out.
      connect(peer, &QAbstractSocket::disconnected, peer, &QObject::deleteLater);
      peer->disconnectFromHost();
      if (peer->state() == QAbstractSocket::UnconnectedState) peer->deleteLater();
      done = true;
      peer = nullptr;
    }
    if (done) {
      if (peer) peer->deleteLater();
      it = _ipc_connections.erase(it);
    } else {
      ++it;
    }
  }
  for (const QString& line : links) _handle_ipc_command(line);
}

void ClientSession::_raise_window() {
  for (QWindow* w : QGuiApplication::topLevelWindows()) {
    if (!w->isVisible()) continue;
    if (w->windowStates() & Qt::WindowMinimized) w->showNormal();
    w->raise();
    w->requestActivate();
    return;
  }
}

void ClientSession::_handle_ipc_command(const QString& line) {
  engine::print(QStringLiteral("🎮 IPC: command received: ") + line);
  write_log(QStringLiteral("IPC command: ") + line + QLatin1Char('\n'));
  _raise_window();
  pending_join_code.clear();
  pending_game_id.clear();
  pending_code.clear();
  _parse_play_link(line);
  if (pending_join_code.isEmpty() && pending_game_id.isEmpty()) return;
  NetworkManager* net = NetworkManager::instance();
  const bool transport_is_host = net && net->is_host();
  if (!pending_join_code.isEmpty() && pending_join_code == session_code && transport_is_host) {
    write_log(QStringLiteral("IPC: join to own session ignored\n"));
    engine::print(QStringLiteral("🎮 IPC: already hosting session %1 — join ignored").arg(session_code));
    return;
  }
  write_log(QStringLiteral("IPC: opening the linked game\n"));
  if (!tree()) return;
  if (auto* scene = dynamic_cast<LeavesToMenu*>(tree()->current_scene())) {
    scene->leave_to_menu(false);
    return;
  }
  CrashGuard::begin_scene_switch();
  tree()->change_scene(QString::fromLatin1(Bootstrap::CLIENT_MENU_SCENE));
  CrashGuard::end_scene_switch();
}
