/*
 * Turns bytes from TCP sockets into requests and writes the replies back. _accept registers a
 * connection, _read gathers its bytes, _parse cuts off one whole request and gives it to the
 * handler, and _reply sends the answer and looks for the next request in the buffer. A connection
 * handles one request at a time: busy is set from the handler call until the reply, and later
 * bytes wait. Everything else runs against a deadline that _sweep enforces. _connections and
 * _per_address must change together, which _accept and _drop see to.
 */
#include "http_listener.h"

#include <QElapsedTimer>
#include <QTcpSocket>

namespace zvweb {

namespace {
// A steady clock, so that setting the system time neither expires connections nor extends them.
QElapsedTimer& steady() {
  static QElapsedTimer t = [] {
    QElapsedTimer e;
    e.start();
    return e;
  }();
  return t;
}
qint64 now_ms() { return steady().elapsed(); }

// An IPv4 peer seen through an IPv6 socket is written in its IPv4 form, so both forms count
// against the same per-address limit.
QString peer_text(const QHostAddress& a) {
  bool v4 = false;
  const quint32 ip = a.toIPv4Address(&v4);
  return v4 ? QHostAddress(ip).toString() : a.toString();
}

QByteArray reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

constexpr qint64 MIB = 1024 * 1024;
}  // namespace

struct HttpListener::Connection {
  quint64 id = 0;
  QTcpSocket* socket = nullptr;
  QString address;
  QByteArray buffer;
  qint64 deadline = 0;  // steady ms; 0 while a reply is being made
  bool busy = false;
  bool closing = false;
  bool body_timed = false;  // the current request's body time is granted
};

HttpListener::HttpListener(ListenerLimits limits, Handler handler, QObject* parent)
    : QObject(parent), _limits(limits), _handler(std::move(handler)) {
  connect(&_server, &QTcpServer::newConnection, this, &HttpListener::_accept);
  _sweeper.setInterval(250);
  connect(&_sweeper, &QTimer::timeout, this, &HttpListener::_sweep);
}

// Signals are cut before the abort, so that no slot of this object runs while its connections are
// being freed.
HttpListener::~HttpListener() {
  _server.close();
  for (Connection* c : std::as_const(_connections)) {
    c->socket->disconnect(this);
    c->socket->abort();
    delete c->socket;
    delete c;
  }
}

quint16 HttpListener::listen(const QHostAddress& address, quint16 port) {
  // The backlog is the kernel's; Qt only holds accepted sockets until we take them.
  _server.setMaxPendingConnections(1024);
  // 0 means failure. When asked for port 0, the system picks one and serverPort reports it.
  if (!_server.listen(address, port)) return 0;
  return _server.serverPort();
}

void HttpListener::_accept() {
  while (QTcpSocket* socket = _server.nextPendingConnection()) {
    const QString address = peer_text(socket->peerAddress());
    if (_per_address.value(address) >= _limits.connections_per_address) _make_room_for(address);
    // Checked again because _make_room_for closes nothing when all of the address's connections
    // are busy; the new one is then turned away.
    if (_per_address.value(address) >= _limits.connections_per_address) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    auto* c = new Connection;
    c->id = ++_serial;
    c->socket = socket;
    c->address = address;
    c->deadline = now_ms() + _limits.request_ms;
    _connections.insert(socket, c);
    _per_address[address] += 1;
    // The lambdas hold the id as well as the pointer. A queued disconnect may run after the socket
    // is gone and a new one has taken the same memory address, and the id tells them apart.
    const quint64 id = c->id;
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, id] {
      Connection* c = _connections.value(socket);
      if (c && c->id == id) _read(c);
    });
    // Queued: a disconnect can be signalled from inside a write or close.
    connect(
        socket, &QTcpSocket::disconnected, this,
        [this, socket, id] {
          Connection* c = _connections.value(socket);
          if (c && c->id == id) _drop(c);
        },
        Qt::QueuedConnection);
    if (!_sweeper.isActive()) _sweeper.start();
    if (socket->bytesAvailable() > 0) _read(c);
  }
}

void HttpListener::_make_room_for(const QString& address) {
  Connection* oldest = nullptr;
  for (Connection* c : std::as_const(_connections)) {
    if (c->address != address || c->busy) continue;
    // Ids only grow, so the smallest is the oldest connection.
    if (!oldest || c->id < oldest->id) oldest = c;
  }
  if (oldest) _kill(oldest);
}

void HttpListener::_read(Connection* c) {
  if (c->closing) {
    // Bytes that arrive after a closing reply are read and thrown away.
    c->socket->readAll();
    return;
  }
  c->buffer += c->socket->readAll();
  while (!c->busy && !c->closing && _parse(c)) {
  }
}

// Takes one whole request off the buffer; false when none is complete yet.
bool HttpListener::_parse(Connection* c) {
  const qsizetype head_end = c->buffer.indexOf("\r\n\r\n");
  if (head_end < 0) {
    if (c->buffer.size() > _limits.head_max) _reply(c, WebReply::error(431, QStringLiteral("The request head is too large.")), true);
    return false;
  }
  if (head_end > _limits.head_max) {
    _reply(c, WebReply::error(431, QStringLiteral("The request head is too large.")), true);
    return false;
  }
  // Lines are split at the newline alone; trimming each one removes the carriage return.
  const QList<QByteArray> lines = c->buffer.left(head_end).split('\n');
  const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
  if (start.size() != 3 || !start[2].startsWith("HTTP/1.")) {
    _reply(c, WebReply::error(400, QStringLiteral("The request is not HTTP/1.x.")), true);
    return false;
  }
  WebRequest r;
  r.method = start[0];
  for (int i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    r.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
  }
  if (r.headers.contains("transfer-encoding")) {
    _reply(c, WebReply::error(411, QStringLiteral("Send the body with a Content-Length.")), true);
    return false;
  }
  qint64 length = 0;
  if (r.headers.contains("content-length")) {
    bool ok = false;
    length = r.headers.value("content-length").toLongLong(&ok);
    if (!ok || length < 0) {
      _reply(c, WebReply::error(400, QStringLiteral("The Content-Length is not a number.")), true);
      return false;
    }
  }
  if (length > _limits.body_max) {
    _reply(c, WebReply::error(413, QStringLiteral("The request is too large.")), true);
    return false;
  }
  // The 4 is the blank line's "\r\n\r\n". A head of 100 bytes with a 50-byte body makes 154, and
  // anything beyond that belongs to the next request.
  const qint64 whole = head_end + 4 + length;
  if (c->buffer.size() < whole) {
    // A declared body earns time by its size, so a slow trickle still ends.
    if (!c->body_timed && length > 0) c->deadline += length * _limits.body_ms_per_mib / MIB;
    // The head is parsed anew whenever more bytes come in, and this flag keeps the extra time from
    // being granted again. With the default limits, a 10 MiB body adds 10 seconds once.
    c->body_timed = true;
    if (r.headers.value("expect").toLower() == "100-continue" && c->buffer.size() == head_end + 4)
      c->socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    return false;
  }
  r.body = c->buffer.mid(head_end + 4, length);
  c->buffer.remove(0, whole);

  const QByteArray target = start[1];
  const qsizetype q = target.indexOf('?');
  const QByteArray path = q < 0 ? target : target.left(q);
  // The path is split before decoding, so an encoded slash stays inside its segment. Empty parts
  // are dropped, so doubled and trailing slashes make no difference.
  for (const QByteArray& part : path.split('/')) {
    if (!part.isEmpty()) r.segments.append(QUrl::fromPercentEncoding(part));
  }
  if (q >= 0) r.query = QUrlQuery(QString::fromLatin1(target.mid(q + 1)));
  r.peer = c->address;

  const QByteArray connection = r.headers.value("connection").toLower();
  // HTTP/1.1 keeps the connection unless told to close; HTTP/1.0 closes it unless told to keep it.
  const bool close_after = connection == "close" || (start[2] == "HTTP/1.0" && connection != "keep-alive");
  // This state is set before the handler runs, because the handler may answer at once and _reply
  // then sets busy and the deadline itself.
  c->busy = true;
  c->body_timed = false;
  c->deadline = 0;
  const quint64 id = c->id;
  QTcpSocket* socket = c->socket;
  _handler(std::move(r), [this, id, socket, close_after](const WebReply& reply) {
    Connection* c = _connections.value(socket);
    if (!c || c->id != id) return;  // the caller went away meanwhile
    _reply(c, reply, close_after);
  });
  return true;
}

void HttpListener::_reply(Connection* c, const WebReply& reply, bool close_after) {
  QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) + "\r\n";
  out += "Content-Type: " + reply.content_type + "\r\n";
  out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
  out += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n";
  for (const auto& h : reply.headers) out += h.first + ": " + h.second + "\r\n";
  out += close_after ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
  c->socket->write(out);
  c->socket->write(reply.body);
  c->busy = false;
  if (close_after) {
    c->closing = true;
    c->buffer.clear();
    // A closing connection gets a deadline too, so a peer that never finishes the close is removed
    // by _sweep.
    c->deadline = now_ms() + _limits.request_ms;
    c->socket->disconnectFromHost();
    return;
  }
  c->deadline = now_ms() + _limits.request_ms;
  // The next request may already be waiting in the buffer.
  while (!c->busy && !c->closing && _parse(c)) {
  }
}

void HttpListener::_kill(Connection* c) {
  // Disconnected first, so that the abort does not queue a second _drop.
  c->socket->disconnect(this);
  c->socket->abort();
  _drop(c);
}

void HttpListener::_drop(Connection* c) {
  _connections.remove(c->socket);
  // An address with no connections left is removed, so the table does not grow with every caller
  // seen.
  if (--_per_address[c->address] <= 0) _per_address.remove(c->address);
  c->socket->disconnect(this);
  // Deletion waits for the event loop, since the socket may still be in use further up the call
  // stack.
  c->socket->deleteLater();
  delete c;
  if (_connections.isEmpty()) _sweeper.stop();
}

void HttpListener::_sweep() {
  const qint64 now = now_ms();
  // Late connections are collected first because _kill removes entries from the table being
  // walked.
  QList<Connection*> late;
  for (Connection* c : std::as_const(_connections)) {
    if (!c->busy && now > c->deadline) late.append(c);
  }
  for (Connection* c : late) _kill(c);
}

}  // namespace zvweb
