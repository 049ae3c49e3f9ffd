#pragma once

// A tiny HTTP/1.1 server on loopback for tests: records every request and
// answers through a handler (default: 200 with "{}"). One request per connection.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>

namespace zvtest {

class HttpStandin {
public:
  struct Request {
    QByteArray method;
    QByteArray path;  // with the query
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QList<QByteArray> header_order;  // the same names, in the order they came
    QByteArray body;
  };
  struct Reply {
    int status = 200;
    QByteArray body = "{}";
    QList<QPair<QByteArray, QByteArray>> headers;
    bool never_answer = false;  // keeps the connection open and silent
    // Announces twice the body's length, sends the body and then stays silent.
    bool truncated = false;
    // No Content-Length: the body ends when the connection closes (with
    // `truncated`, it stays open after the body).
    bool unannounced = false;
  };
  using Handler = std::function<Reply(const Request&)>;

  HttpStandin() {
    _server = std::make_unique<QTcpServer>();
    _server->listen(QHostAddress::LocalHost, 0);
    QObject::connect(_server.get(), &QTcpServer::newConnection, _server.get(), [this] { _accept(); });
  }

  quint16 port() const { return _server->serverPort(); }
  QByteArray base() const { return "http://127.0.0.1:" + QByteArray::number(port()); }
  void set_handler(Handler h) { _handler = std::move(h); }
  const QList<Request>& requests() const { return _requests; }

private:
  void _accept() {
    while (QTcpSocket* s = _server->nextPendingConnection()) {
      auto buffer = std::make_shared<QByteArray>();
      QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
        buffer->append(s->readAll());
        const int end = buffer->indexOf("\r\n\r\n");
        if (end < 0) return;
        Request r;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.method = first.value(0);
        r.path = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
          const int colon = lines[i].indexOf(':');
          if (colon <= 0) continue;
          r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
          r.header_order.append(lines[i].left(colon).trimmed().toLower());
        }
        const int length = r.headers.value("content-length", "0").toInt();
        if (buffer->size() < end + 4 + length) return;
        r.body = buffer->mid(end + 4, length);
        buffer->clear();
        _requests.append(r);
        const Reply reply = _handler ? _handler(r) : Reply();
        if (reply.never_answer) return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
        for (const auto& h : reply.headers) out += h.first + ": " + h.second + "\r\n";
        const qsizetype announced = reply.truncated ? reply.body.size() * 2 : reply.body.size();
        if (!reply.unannounced) out += "Content-Length: " + QByteArray::number(announced) + "\r\n";
        out += "Connection: close\r\n\r\n";
        out += reply.body;
        s->write(out);
        if (!reply.truncated) s->disconnectFromHost();
      });
      QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }
  }

  std::unique_ptr<QTcpServer> _server;
  Handler _handler;
  QList<Request> _requests;
};

}  // namespace zvtest
