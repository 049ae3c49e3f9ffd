// The one web request of the hosted session at a time.

#include "client/client_session.h"

#include "engine/core/console.h"
#include "engine/core/json.h"
#include "engine/core/variant_util.h"

namespace {

// Kinds whose caller waits for an answer signal.
bool caller_waits(const QString& kind) {
  return kind == QLatin1String("create") || kind == QLatin1String("resolve") || kind == QLatin1String("takeover");
}

}  // namespace

void ClientSession::_session_send(const QString& kind, const QByteArray& method, const QString& path,
                                  const std::optional<QVariantMap>& body, SessionReply on_success) {
  // A newer request replaces the one in flight; a caller still waiting on the
  // old one hears that it got no answer rather than nothing at all.
  if (_session_http) {
    engine::HttpRequest* old = _session_http;
    const QString old_kind = _session_request;
    _session_http = nullptr;
    old->disconnect(this);
    old->cancel();
    old->deleteLater();
    if (caller_waits(old_kind)) _session_failure(old_kind, QStringLiteral("The site did not answer."));
  }
  auto* req = new engine::HttpRequest(this);
  req->set_timeout(SESSION_REQUEST_TIMEOUT_SEC);
  req->set_header("Accept", "application/json");
  if (!token.isEmpty()) req->set_bearer_token(token);
  QByteArray payload;
  if (body) {
    req->set_header("Content-Type", "application/json");
    payload = engine::Json::write(*body);
  }
  connect(req, &engine::HttpRequest::finished, this,
          [this, req, kind, on_success](const engine::HttpRequest::Response& r) {
            if (_session_http != req) return;
            _session_http = nullptr;
            req->deleteLater();
            _on_session_answer(kind, r, on_success);
          });
  _session_http = req;
  _session_request = kind;
  const QUrl url(_base_url() + path);
  const bool started = method == "POST" ? req->post(url, payload) : req->send(method, url);
  if (!started) {
    const int error = int(req->start_error());
    _session_http = nullptr;
    req->deleteLater();
    _session_failure(kind, QStringLiteral("Cannot reach the site (error %1).").arg(error));
  }
}

void ClientSession::_on_session_answer(const QString& kind, const engine::HttpRequest::Response& r,
                                       const SessionReply& on_success) {
  if (r.status == 0) {
    _session_failure(kind, QStringLiteral("The site did not answer."));
    return;
  }
  const QVariant parsed = engine::Json::parse_or_null(r.body);
  const QVariantMap body = engine::is_map(parsed) ? parsed.toMap() : QVariantMap();
  if (!r.ok()) {
    if (kind == QLatin1String("heartbeat") && r.status == 410 && _session_port > 0) {
      _publish();
      return;
    }
    if (kind == QLatin1String("takeover") && r.status == 409 && _takeover_later(body)) return;
    const QVariant m = body.value(QStringLiteral("message"));
    const QString message = engine::is_string(m) ? m.toString() : QString();
    _session_failure(kind, message.isEmpty() ? QStringLiteral("HTTP %1").arg(r.status) : message);
    return;
  }
  if (on_success) on_success(body);
}

void ClientSession::_session_failure(const QString& kind, const QString& message) {
  if (kind == QLatin1String("create")) {
    engine::print(QStringLiteral("🎮 Session: could not publish (%1)").arg(message));
    Q_EMIT session_failed(message);
  } else if (kind == QLatin1String("resolve")) {
    Q_EMIT join_failed(message);
  } else if (kind == QLatin1String("takeover")) {
    Q_EMIT takeover_failed(message);
  } else {
    engine::print(QStringLiteral("🎮 Session (%1): %2").arg(kind, message));
  }
}
