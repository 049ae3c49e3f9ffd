#pragma once

// The service's own HTTP/1.1 front: accepts connections on one address, reads
// whole requests (Content-Length bodies), hands each to a handler and writes
// the reply it is given, at once or later. It bounds what one caller can hold:
// a request must arrive whole within a time limit, one address keeps only so
// many connections (its oldest idle one is closed for a new one), and a body
// past the cap is refused before it is read.

#include "web_message.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTimer>
#include <functional>

class QTcpSocket;

namespace zvweb {

struct ListenerLimits {
  int request_ms = 5000;  // a request's head and first body bytes arrive within this
  int body_ms_per_mib = 1000;  // further time a declared body is given, per MiB
  int connections_per_address = 64;
  qint64 body_max = 96LL * 1024 * 1024;
  int head_max = 32 * 1024;
};

class HttpListener : public QObject {
  Q_OBJECT
public:
  // `answer` is called once per request with the function that sends its reply.
  using Answer = std::function<void(const WebReply&)>;
  using Handler = std::function<void(WebRequest request, Answer answer)>;

  HttpListener(ListenerLimits limits, Handler handler, QObject* parent = nullptr);
  ~HttpListener() override;

  quint16 listen(const QHostAddress& address, quint16 port);
  int open_connections() const { return int(_connections.size()); }

private:
  struct Connection;
  void _accept();
  void _read(Connection* c);
  bool _parse(Connection* c);
  void _reply(Connection* c, const WebReply& reply, bool close_after);
  void _drop(Connection* c);
  void _kill(Connection* c);
  void _sweep();
  void _make_room_for(const QString& address);

  ListenerLimits _limits;
  Handler _handler;
  QTcpServer _server;
  QTimer _sweeper;
  QHash<QTcpSocket*, Connection*> _connections;
  QHash<QString, int> _per_address;
  quint64 _serial = 0;
};

}  // namespace zvweb
