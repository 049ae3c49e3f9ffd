#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QNetworkReply>

class QNetworkAccessManager;

namespace engine {

// One HTTP request over the process-wide QNetworkAccessManager.
// - The time-out covers the whole request (redirects included); Qt's own
//   transfer time-out only measures silence.
// - An HTTP answer counts by its status code, 4xx and 5xx included; `error`
//   is set only when no status arrived at all.
// - Redirects are followed by hand (or not at all), never from https to http.
// - A bearer token (or a body marked secret) goes only to https, or to plain
//   http on a loopback host, and never to an origin other than the first one.
// - In download mode the body goes into a file as it arrives, a chunk at a
//   time, instead of into memory. A body kept in memory has a cap: a longer
//   one (announced or as it arrives) ends the request with TooLarge.
class HttpRequest : public QObject {
  Q_OBJECT
public:
  enum class Redirects { Follow, Never };

  // Why no answer arrived; the numbers are what messages show.
  enum class Result {
    Ok = 0,
    CantResolve = 1,
    CantConnect = 2,
    ConnectionError = 3,
    TlsFailed = 4,
    NoResponse = 5,
    WriteFailed = 6,
    Timeout = 7,
    Cancelled = 8,
    TooLarge = 9,
  };
  // Why a request did not start; the numbers are what messages show.
  enum class StartError {
    None = 0,
    Busy = 1,
    NotWebAddress = 2,
    InsecureCredentials = 3,
    CantOpenFile = 4,
  };

  struct Response {
    int status = 0;        // HTTP status; 0 when none arrived
    QByteArray body;       // empty in download mode
    QString error;         // "timeout", "cancelled" or Qt's text; empty with a status
    Result result = Result::Ok;  // Ok exactly when a status arrived
    qint64 downloaded = 0;  // bytes written to the download file
    QUrl final_url;
    bool ok() const { return status >= 200 && status < 300; }
  };

  static constexpr int MAX_REDIRECTS = 5;
  static constexpr int DEFAULT_CHUNK_SIZE = 65536;
  static constexpr qint64 DEFAULT_BODY_LIMIT = 8LL * 1024 * 1024;

  explicit HttpRequest(QObject* parent = nullptr);
  ~HttpRequest() override;

  // Whole-request time-out in seconds; <= 0 waits for ever.
  void set_timeout(double seconds) { _timeout_s = seconds; }
  void set_header(const QByteArray& name, const QByteArray& value);
  // Sent as "Authorization: Bearer <token>" when the address allows it.
  void set_bearer_token(const QString& token) { _token = token; }
  // The body holds a secret (a password): same rule as a token.
  void set_secret_body(bool on) { _secret_body = on; }
  void set_redirects(Redirects r) { _redirects = r; }
  // Download mode: the next requests write their final answer's body into
  // this file (made anew when the request starts), whatever its status. A
  // transfer that ends without an answer (time-out, cancel, lost connection,
  // write failure) removes the file. An empty path keeps the body in memory.
  void set_download_file(const QString& path) { _download_path = path; }
  QString download_file() const { return _download_path; }
  // The longest body kept in memory (not in download mode); <= 0: the default.
  void set_body_limit(qint64 bytes) { _body_limit = bytes > 0 ? bytes : DEFAULT_BODY_LIMIT; }
  qint64 body_limit() const { return _body_limit; }
  // Largest piece read from the network and written at once (also the most
  // the network layer holds unread).
  void set_download_chunk_size(int bytes) { _chunk_size = bytes > 0 ? bytes : DEFAULT_CHUNK_SIZE; }
  int download_chunk_size() const { return _chunk_size; }
  // Download mode, while the request runs: bytes of the answer written so
  // far, and the length its server announced (-1 while none is known).
  qint64 bytes_received() const { return _written; }
  qint64 bytes_total() const;

  // False (with one console line) when the request cannot be started: another
  // one runs, the address is not http(s), or a secret would go where it must not.
  bool get(const QUrl& url);
  bool post(const QUrl& url, const QByteArray& body);
  bool send(const QByteArray& method, const QUrl& url, const QByteArray& body = QByteArray());
  bool is_running() const { return _reply != nullptr; }
  // Why the last get/post/send returned false (None after a start).
  StartError start_error() const { return _start_error; }
  // Ends the running request; `finished` comes with the error "cancelled".
  void cancel();
  const Response& response() const { return _response; }

  // https anywhere, http only to a loopback host (127.0.0.0/8, ::1, localhost).
  static bool secure_for_secrets(const QUrl& url);
  static bool is_loopback_host(const QString& host);
  static QNetworkAccessManager* manager();

Q_SIGNALS:
  void finished(const engine::HttpRequest::Response& response);

private:
  void _issue(const QUrl& url);
  void _on_finished();
  void _on_ready_read();
  void _on_meta_data();
  bool _writes_body(QNetworkReply* reply) const;
  bool _refuse(StartError why, const QString& line);
  void _close_download(bool keep);
  void _on_deadline();
  void _abort(const QString& error, Result result);
  void _done(Response r);
  bool _token_allowed(const QUrl& url) const;

  QPointer<QNetworkReply> _reply;
  QTimer _deadline;
  QList<QPair<QByteArray, QByteArray>> _headers;
  QByteArray _method;
  QByteArray _body;
  QString _token;
  QUrl _origin;
  Response _response;
  QString _download_path;
  QFile _download;
  qint64 _written = 0;
  QByteArray _memory;  // the body so far, when it is kept in memory
  qint64 _body_limit = DEFAULT_BODY_LIMIT;
  int _chunk_size = DEFAULT_CHUNK_SIZE;
  StartError _start_error = StartError::None;
  double _timeout_s = 30.0;
  int _hops = 0;
  bool _secret_body = false;
  Redirects _redirects = Redirects::Follow;
};

}  // namespace engine

Q_DECLARE_METATYPE(engine::HttpRequest::Response)
