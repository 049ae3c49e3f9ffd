#include "engine/platform/http_request.h"

#include "engine/core/console.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace engine {

namespace {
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
}  // namespace

HttpRequest::HttpRequest(QObject* parent) : QObject(parent) {
  _deadline.setSingleShot(true);
  connect(&_deadline, &QTimer::timeout, this, &HttpRequest::_on_deadline);
}

HttpRequest::~HttpRequest() {
  if (_reply) {
    _reply->disconnect(this);
    _reply->abort();
    _reply->deleteLater();
  }
}

QNetworkAccessManager* HttpRequest::manager() {
  static QPointer<QNetworkAccessManager> nam;
  if (!nam) nam = new QNetworkAccessManager();
  return nam;
}

void HttpRequest::set_header(const QByteArray& name, const QByteArray& value) {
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

bool HttpRequest::_token_allowed(const QUrl& url) const {
  return !_token.isEmpty() && same_origin(url, _origin) && secure_for_secrets(url);
}

bool HttpRequest::get(const QUrl& url) { return send("GET", url); }
bool HttpRequest::post(const QUrl& url, const QByteArray& body) { return send("POST", url, body); }

bool HttpRequest::send(const QByteArray& method, const QUrl& url, const QByteArray& body) {
  if (_reply) {
    print_warning(QStringLiteral("🌐 HTTP: a request is already running"));
    return false;
  }
  if (!url.isValid() || !is_web_scheme(url) || url.host().isEmpty()) {
    print_warning(QStringLiteral("🌐 HTTP: not a web address: ") + url.toDisplayString());
    return false;
  }
  if ((!_token.isEmpty() || _secret_body) && !secure_for_secrets(url)) {
    print_warning(QStringLiteral("🌐 HTTP: credentials are sent only over https (or http to this machine), refused: ") +
                  url.scheme() + QStringLiteral("://") + url.host());
    return false;
  }
  _method = method.toUpper();
  _body = body;
  _origin = url;
  _hops = 0;
  _response = Response();
  if (_timeout_s > 0) _deadline.start(int(_timeout_s * 1000.0));
  _issue(url);
  return true;
}

void HttpRequest::_issue(const QUrl& url) {
  QNetworkRequest req(url);
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  for (const auto& h : _headers) {
    if (h.first.compare("Authorization", Qt::CaseInsensitive) == 0) continue;
    req.setRawHeader(h.first, h.second);
  }
  if (_token_allowed(url)) req.setRawHeader("Authorization", "Bearer " + _token.toUtf8());
  const bool with_body = !_body.isEmpty() || _method == "POST" || _method == "PUT" || _method == "PATCH";
  _reply = with_body ? manager()->sendCustomRequest(req, _method, _body) : manager()->sendCustomRequest(req, _method);
  connect(_reply, &QNetworkReply::finished, this, &HttpRequest::_on_finished);
}

void HttpRequest::_on_finished() {
  QNetworkReply* reply = _reply;
  if (!reply) return;
  _reply = nullptr;
  reply->deleteLater();
  Response r;
  r.final_url = reply->url();
  // The status first: Qt flags 4xx/5xx as errors although they are answers.
  r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  r.body = reply->readAll();
  if (r.status == 0) {
    r.error = reply->errorString();
    if (r.error.isEmpty()) r.error = QStringLiteral("no answer");
    _done(r);
    return;
  }
  const bool redirect = r.status == 301 || r.status == 302 || r.status == 303 || r.status == 307 || r.status == 308;
  if (!redirect || _redirects == Redirects::Never || _hops >= MAX_REDIRECTS) {
    _done(r);
    return;
  }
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

void HttpRequest::_on_deadline() { _abort(QStringLiteral("timeout")); }

void HttpRequest::cancel() { _abort(QStringLiteral("cancelled")); }

void HttpRequest::_abort(const QString& error) {
  if (!_reply) return;
  QNetworkReply* reply = _reply;
  _reply = nullptr;
  reply->disconnect(this);
  reply->abort();
  reply->deleteLater();
  Response r;
  r.error = error;
  r.final_url = reply->url();
  _done(r);
}

void HttpRequest::_done(Response r) {
  _deadline.stop();
  _response = r;
  Q_EMIT finished(_response);
}

}  // namespace engine
