// A body kept in memory is capped: a site that announces or streams more than
// the cap ends the request instead of filling the process.

#include "engine/platform/http_request.h"
#include "support/test_util.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

using engine::HttpRequest;

namespace {

constexpr qint64 MIB = 1024 * 1024;

// Answers every request with `length` bytes, written as fast as the reader
// takes them; with `announce` false the length is not told (the body ends
// when the connection closes).
class FloodServer {
public:
  // Port 0 lets the system choose a free port, which url() then reads back from the server.
  FloodServer(qint64 length, bool announce) : _length(length), _announce(announce) {
    QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
      while (QTcpSocket* s = _server.nextPendingConnection()) _serve(s);
    });
    _server.listen(QHostAddress::LocalHost, 0);
  }
  QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/catalog").arg(_server.serverPort())); }
  qint64 sent() const { return _sent; }

private:
  void _serve(QTcpSocket* s) {
    QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
      if (!s->readAll().contains("\r\n\r\n") || s->property("answering").toBool()) return;
      // Marks the connection as answered, so bytes arriving later do not start a second head in
      // the middle of the body.
      s->setProperty("answering", true);
      QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
      // Without a length the client can tell the end of the body only by the connection closing,
      // which _more brings about.
      head += _announce ? "Content-Length: " + QByteArray::number(_length) + "\r\n\r\n" : "Connection: close\r\n\r\n";
      s->write(head);
      _more(s);
    });
    // Each time bytes leave the socket the next ones are queued, so the reader's pace drives the
    // transfer.
    QObject::connect(s, &QTcpSocket::bytesWritten, s, [this, s] { _more(s); });
  }
  // Keeps about 2 MiB queued and returns. The server shares the process with the client, so
  // queueing the whole 2 GB would spoil the memory measurement in the test.
  void _more(QTcpSocket* s) {
    static const QByteArray chunk(256 * 1024, 'x');
    qint64& left = _left[s];
    // A fresh entry in _left is 0, the same as a finished one. The property tells them apart;
    // without it a completed answer would start over at the next bytesWritten.
    if (!s->property("started").toBool()) {
      s->setProperty("started", true);
      left = _length;
    }
    while (left > 0 && s->bytesToWrite() < 2 * MIB && s->state() == QAbstractSocket::ConnectedState) {
      const qint64 n = qMin<qint64>(left, chunk.size());
      s->write(chunk.constData(), n);
      left -= n;
      _sent += n;
    }
    // disconnectFromHost lets queued bytes go out before it closes, so the tail of the body is not
    // lost.
    if (left == 0 && !_announce) s->disconnectFromHost();
  }

  QTcpServer _server;
  qint64 _length;
  bool _announce;
  qint64 _sent = 0;
  QHash<QTcpSocket*, qint64> _left;
};

// The second field of statm counts resident pages, hence the multiplication by the page size.
// Gives 0 if the file cannot be opened.
qint64 resident_bytes() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> parts = f.readAll().split(' ');
  return parts.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

// An empty result means that the request did not start or that no answer came within 20 seconds.
std::optional<HttpRequest::Response> fetch(HttpRequest& req, const QUrl& url) {
  std::optional<HttpRequest::Response> out;
  QObject::connect(&req, &HttpRequest::finished, &req, [&](const HttpRequest::Response& r) { out = r; });
  if (!req.get(url)) return out;
  zvtest::wait_until([&] { return out.has_value(); }, 20000);
  return out;
}

}  // namespace

TEST(HttpBodyLimit, AHugeAnswerIsRefusedWithoutBeingHeld) {
  struct Case {
    const char* name;
    qint64 length;
    bool announce;
  };
  const Case cases[] = {
      {"announced 2 GB", 2048 * MIB, true},
      {"2 GB streamed without a length", 2048 * MIB, false},
  };
  for (const Case& c : cases) {
    FloodServer server(c.length, c.announce);
    const qint64 before = resident_bytes();
    HttpRequest req;
    req.set_timeout(20);
    const auto r = fetch(req, server.url());
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->result, HttpRequest::Result::TooLarge) << c.name;
    // The server did send a 200 head, but a refused body turns the whole answer into a failure
    // with status 0 and nothing kept.
    EXPECT_EQ(r->status, 0) << c.name;
    EXPECT_TRUE(r->body.isEmpty()) << c.name;
    // Both bounds lie far below the 2048 MiB on offer, yet leave room for the capped body and for
    // what sits in socket buffers.
    EXPECT_LT(resident_bytes() - before, 100 * MIB) << c.name;
    EXPECT_LT(server.sent(), 200 * MIB) << c.name;  // the transfer stopped, not just the keeping
  }
}

TEST(HttpBodyLimit, TheCapIsASettingOfEachRequest) {
  // 12 MiB lies between the two limits used below, so the same answer is refused at 4 MiB and
  // taken whole at 16. The server counts per connection and can serve both requests.
  FloodServer server(12 * MIB, true);
  HttpRequest small;
  EXPECT_EQ(small.body_limit(), HttpRequest::DEFAULT_BODY_LIMIT);
  small.set_body_limit(4 * MIB);
  const auto refused = fetch(small, server.url());
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->result, HttpRequest::Result::TooLarge);

  HttpRequest large;
  large.set_body_limit(16 * MIB);
  const auto taken = fetch(large, server.url());
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->status, 200);
  EXPECT_EQ(taken->body.size(), 12 * MIB);
}
