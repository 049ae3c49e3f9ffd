/*
 * Sends one HTTP request at a time, follows redirects itself and delivers the answer into memory
 * or a download file. send checks the request and resets the state, and _issue starts one hop;
 * _on_ready_read drains the body in chunks, and _on_finished either ends the request or issues the
 * next hop. Redirects are handled by hand so that each target is checked before the token or a
 * secret body goes to it. Completion, timeout and cancelling all meet in _done, which emits
 * finished; _reply is non-null exactly while a hop is running.
 */
#include "engine/platform/http_request.h"

#include "engine/core/console.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <utility>

namespace engine {

namespace {
// A missing port counts as the scheme's default, so https on host a equals https on a:443, while
// http on a differs from both.
bool same_origin(const QUrl& a, const QUrl& b) {
  return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
             b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}
bool is_web_scheme(const QUrl& url) {
  const QString s = url.scheme().toLower();
  return s == QLatin1String("http") || s == QLatin1String("https");
}
bool is_redirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// Used only when no status arrived; an answer such as 404 never gets here, although Qt reports an
// error for it too.
HttpRequest::Result result_for(QNetworkReply::NetworkError e) {
  switch (e) {
    case QNetworkReply::HostNotFoundError: return HttpRequest::Result::CantResolve;
    case QNetworkReply::ConnectionRefusedError: return HttpRequest::Result::CantConnect;
    case QNetworkReply::SslHandshakeFailedError: return HttpRequest::Result::TlsFailed;
    case QNetworkReply::TimeoutError: return HttpRequest::Result::Timeout;
    case QNetworkReply::OperationCanceledError: return HttpRequest::Result::Cancelled;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return HttpRequest::Result::ConnectionError;
    default: return HttpRequest::Result::NoResponse;
  }
}
}  // namespace

HttpRequest::HttpRequest(QObject* parent) : QObject(parent) {
  _deadline.setSingleShot(true);
  connect(&_deadline, &QTimer::timeout, this, &HttpRequest::_on_deadline);
}

HttpRequest::~HttpRequest() {
  if (_reply) {
    // Disconnected before the abort, as abort emits finished at once and would call back into an
    // object being destroyed. The partial download is removed.
    _reply->disconnect(this);
    _reply->abort();
    _reply->deleteLater();
    _close_download(false);
  }
}

QNetworkAccessManager* HttpRequest::manager() {
  static QPointer<QNetworkAccessManager> nam;
  if (!nam) {
    nam = new QNetworkAccessManager();
    // It runs HTTP on a thread of its own, which goes with it. Left alive, that
    // thread still handles events while the application is torn down, and the
    // program now and then crashes on its way out. The application's clean-up
    // routines run first in its destructor, while it is still whole.
    qAddPostRoutine([] { delete nam.data(); });
  }
  return nam;
}

void HttpRequest::set_header(const QByteArray& name, const QByteArray& value) {
  // Header names ignore case, so setting "accept" after "Accept" replaces the value instead of
  // sending two headers.
  for (auto& h : _headers) {
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
      h.second = value;
      return;
    }
  }
  _headers.append({name, value});
}

bool HttpRequest::is_loopback_host(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  QHostAddress addr;
  if (!addr.setAddress(host)) return false;
  return addr.isLoopback();
}

bool HttpRequest::secure_for_secrets(const QUrl& url) {
  const QString s = url.scheme().toLower();
  if (s == QLatin1String("https")) return !url.host().isEmpty();
  if (s == QLatin1String("http")) return is_loopback_host(url.host());
  return false;
}

// Asked anew for each hop: the token goes only to the origin of the first address, so a redirect
// to another host or port travels without it.
bool HttpRequest::_token_allowed(const QUrl& url) const {
  return !_token.isEmpty() && same_origin(url, _origin) && secure_for_secrets(url);
}

bool HttpRequest::get(const QUrl& url) { return send("GET", url); }
bool HttpRequest::post(const QUrl& url, const QByteArray& body) { return send("POST", url, body); }

bool HttpRequest::_refuse(StartError why, const QString& line) {
  _start_error = why;
  print_warning(line);
  return false;
}

// Returns false with the reason in _start_error, and then finished is not emitted. True means the
// hop is under way and the result comes through finished.
bool HttpRequest::send(const QByteArray& method, const QUrl& url, const QByteArray& body) {
  if (_reply) return _refuse(StartError::Busy, QStringLiteral("🌐 HTTP: a request is already running"));
  if (!url.isValid() || !is_web_scheme(url) || url.host().isEmpty())
    return _refuse(StartError::NotWebAddress, QStringLiteral("🌐 HTTP: not a web address: ") + url.toDisplayString());
  if ((!_token.isEmpty() || _secret_body) && !secure_for_secrets(url)) {
    return _refuse(StartError::InsecureCredentials,
                   QStringLiteral("🌐 HTTP: credentials are sent only over https (or http to this machine), refused: ") +
                       url.scheme() + QStringLiteral("://") + url.host());
  }
  // Opening truncates an existing file, so it comes after the other checks: a refused address
  // leaves the old file alone. Unbuffered makes a full disk show up at the write itself and not at
  // close.
  if (!_download_path.isEmpty()) {
    _download.setFileName(_download_path);
    if (!_download.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
      return _refuse(StartError::CantOpenFile, QStringLiteral("🌐 HTTP: cannot write the download file %1 (%2)")
                                                   .arg(_download_path, _download.errorString()));
    }
  }
  _written = 0;
  _start_error = StartError::None;
  _method = method.toUpper();
  _body = body;
  _origin = url;
  _hops = 0;
  _response = Response();
  // Started here and not in _issue, so one deadline covers the whole redirect chain: 2.5 s gives
  // 2500 ms for all hops together. Zero or less sets no deadline.
  if (_timeout_s > 0) _deadline.start(int(_timeout_s * 1000.0));
  _issue(url);
  return true;
}

void HttpRequest::_issue(const QUrl& url) {
  QNetworkRequest req(url);
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  for (const auto& h : _headers) {
    // An Authorization header set by hand is never sent; the token below is the only source, so
    // the origin check cannot be bypassed.
    if (h.first.compare("Authorization", Qt::CaseInsensitive) == 0) continue;
    req.setRawHeader(h.first, h.second);
  }
  if (_token_allowed(url)) req.setRawHeader("Authorization", "Bearer " + _token.toUtf8());
  // These methods pass a body even when it is empty; others, such as DELETE, only when there is
  // one.
  const bool with_body = !_body.isEmpty() || _method == "POST" || _method == "PUT" || _method == "PATCH";
  _reply = with_body ? manager()->sendCustomRequest(req, _method, _body) : manager()->sendCustomRequest(req, _method);
  _memory.clear();
  // Bounds what Qt holds unread: the socket pauses until a chunk is taken.
  _reply->setReadBufferSize(_chunk_size);
  connect(_reply, &QNetworkReply::readyRead, this, &HttpRequest::_on_ready_read);
  connect(_reply, &QNetworkReply::metaDataChanged, this, &HttpRequest::_on_meta_data);
  connect(_reply, &QNetworkReply::finished, this, &HttpRequest::_on_finished);
}

bool HttpRequest::_writes_body(QNetworkReply* reply) const {
  // The body of a redirect that will be followed is not the answer.
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // Must agree with the hop test in _on_finished: once _hops reaches MAX_REDIRECTS, the redirect
  // itself becomes the answer and its body is kept.
  return !(is_redirect(status) && _redirects == Redirects::Follow && _hops < MAX_REDIRECTS);
}

qint64 HttpRequest::bytes_total() const {
  if (!_reply || !_writes_body(_reply)) return -1;
  const QVariant length = _reply->header(QNetworkRequest::ContentLengthHeader);
  return length.isValid() ? length.toLongLong() : -1;
}

void HttpRequest::_on_meta_data() {
  if (!_reply || _download.isOpen() || !_writes_body(_reply)) return;
  const QVariant length = _reply->header(QNetworkRequest::ContentLengthHeader);
  // Refuses early on the announced length. An answer without one is caught by the running count in
  // _on_ready_read; downloads have no such limit.
  if (length.isValid() && length.toLongLong() > _body_limit) _abort(QStringLiteral("the answer is too large"), Result::TooLarge);
}

void HttpRequest::_on_ready_read() {
  QNetworkReply* reply = _reply;
  if (!reply) return;
  const bool write = _writes_body(reply);
  while (reply->bytesAvailable() > 0) {
    const QByteArray chunk = reply->read(_chunk_size);
    if (chunk.isEmpty()) break;
    // The body of a followed redirect is still read and thrown away: with the bounded read buffer,
    // leaving it there would stall the reply.
    if (!write) continue;
    if (!_download.isOpen()) {
      // Checked before appending, so memory never holds more than the limit: with a limit of 100
      // and 90 held, a chunk of 20 ends the request.
      if (_memory.size() + chunk.size() > _body_limit) {
        _abort(QStringLiteral("the answer is too large"), Result::TooLarge);
        return;
      }
      _memory += chunk;
      continue;
    }
    if (_download.write(chunk) != chunk.size()) {
      print_warning(QStringLiteral("🌐 HTTP: writing %1 failed (%2)").arg(_download_path, _download.errorString()));
      _abort(QStringLiteral("write failed"), Result::WriteFailed);
      return;
    }
    _written += chunk.size();
  }
}

void HttpRequest::_close_download(bool keep) {
  if (!_download.isOpen()) return;
  _download.close();
  if (!keep) _download.remove();
}

void HttpRequest::_on_finished() {
  QNetworkReply* reply = _reply;
  if (!reply) return;
  // Takes what is still buffered while _reply is set, since the handler does nothing without it.
  _on_ready_read();
  if (!_reply) return;  // the last write failed, or the body ran past its cap
  // Cleared before _done, so that a handler of finished can call send again without being refused
  // as busy.
  _reply = nullptr;
  reply->deleteLater();
  Response r;
  r.final_url = reply->url();
  // The status first: Qt flags 4xx/5xx as errors although they are answers.
  r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (!_download.isOpen()) r.body = std::exchange(_memory, QByteArray());
  if (r.status == 0) {
    r.error = reply->errorString();
    if (r.error.isEmpty()) r.error = QStringLiteral("no answer");
    r.result = result_for(reply->error());
    _done(r);
    return;
  }
  const bool redirect = is_redirect(r.status);
  if (!redirect || _redirects == Redirects::Never || _hops >= MAX_REDIRECTS) {
    _done(r);
    return;
  }
  // The target may be relative: "/b" seen from https on host a becomes /b on that same host and
  // scheme.
  const QUrl target = reply->url().resolved(reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
  if (!target.isValid() || !is_web_scheme(target) || target.host().isEmpty()) {
    _done(r);
    return;
  }
  // No step down from https to http.
  if (reply->url().scheme().toLower() == QLatin1String("https") && target.scheme().toLower() != QLatin1String("https")) {
    _done(r);
    return;
  }
  // A 303 always turns into a GET without a body, a 301 or 302 only for POST; a PUT keeps its
  // method and body there, and 307 and 308 keep both for every method. Comparing with "POST" works
  // because send made the method upper case.
  if (r.status == 303 || ((r.status == 301 || r.status == 302) && _method == "POST")) {
    _method = "GET";
    _body.clear();
  } else if (_secret_body && !(same_origin(target, _origin) && secure_for_secrets(target))) {
    // The body would carry its secret elsewhere: stop here.
    _done(r);
    return;
  }
  ++_hops;
  _issue(target);
}

void HttpRequest::_on_deadline() { _abort(QStringLiteral("timeout"), Result::Timeout); }

void HttpRequest::cancel() { _abort(QStringLiteral("cancelled"), Result::Cancelled); }

// Does nothing when no request runs, so cancel may be called at any time. _reply is cleared and
// disconnected first because abort emits finished synchronously, and _on_finished would then
// report a second result.
void HttpRequest::_abort(const QString& error, Result result) {
  if (!_reply) return;
  QNetworkReply* reply = _reply;
  _reply = nullptr;
  reply->disconnect(this);
  reply->abort();
  reply->deleteLater();
  Response r;
  r.error = error;
  r.result = result;
  r.final_url = reply->url();
  _done(r);
}

void HttpRequest::_done(Response r) {
  _deadline.stop();
  r.downloaded = _written;
  _memory.clear();
  // Any HTTP status keeps the file, so a 404 leaves its error page there; without a status the
  // partial file is removed and downloaded becomes 0.
  _close_download(r.status != 0);
  if (r.status == 0) r.downloaded = 0;
  _response = r;
  Q_EMIT finished(_response);
}

}  // namespace engine
