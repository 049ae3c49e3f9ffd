// Usage identity, usage events and the signed-in account's posts.

#include "client/client_session.h"

#include "engine/core/file_util.h"
#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "engine/platform/http_request.h"
#include "engine/platform/os.h"

#include <QRandomGenerator>

namespace {

engine::HttpRequest* make_post(QObject* owner) {
  auto* req = new engine::HttpRequest(owner);
  req->set_timeout(8.0);
  req->set_header("Content-Type", "application/json");
  req->set_header("Accept", "application/json");
  QObject::connect(req, &engine::HttpRequest::finished, req, &QObject::deleteLater);
  return req;
}

}  // namespace

bool ClientSession::metrics_allowed() const {
  return client_mode && !_headless_arg &&
         engine::Os::get_environment(QStringLiteral("ZOLVAR_NO_METRICS")) != QLatin1String("1");
}

QString ClientSession::_base_url() const {
  QString base = site_url.trimmed();
  if (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base;
}

QString ClientSession::ensure_metrics_id() {
  if (!metrics_id.isEmpty()) return metrics_id;
  const QString path = engine::Paths::user_data_file(QString::fromLatin1(METRICS_ID_PATH));
  if (auto data = engine::read_file(path)) {
    const QString id = QString::fromUtf8(*data).trimmed();
    if (id.size() >= 8 && id.size() <= 64) {
      metrics_id = id;
      return metrics_id;
    }
  }
  QRandomGenerator rng = QRandomGenerator::securelySeeded();
  QString id;
  for (int i = 0; i < 4; ++i) id += QStringLiteral("%1").arg(rng.generate(), 8, 16, QLatin1Char('0'));
  metrics_id = id;
  // A file that cannot be written leaves the id to this run.
  engine::write_file_atomic(path, id.toUtf8());
  return metrics_id;
}

void ClientSession::send_metric(const QString& event_name, const QVariantMap& extra) {
  if (!metrics_allowed()) return;
  ensure_metrics_id();
  QVariantMap body;
  body.insert(QStringLiteral("event"), event_name);
  body.insert(QStringLiteral("clientId"), metrics_id);
  body.insert(QStringLiteral("platform"), engine::Os::name().toLower());
  body.insert(QStringLiteral("version"), QString::fromLatin1(CLIENT_BUILD));
  for (auto it = extra.begin(); it != extra.end(); ++it) body.insert(it.key(), it.value());
  const QUrl url(_base_url() + QStringLiteral("/api/client/metrics"));
  auto* req = make_post(this);
  // The token rides along only where it may go; the event itself needs none.
  if (!token.isEmpty() && engine::HttpRequest::secure_for_secrets(url)) req->set_bearer_token(token);
  if (!req->post(url, engine::Json::write(body))) req->deleteLater();
}

void ClientSession::_post_account(const QString& path, const QVariantMap& body) {
  if (!is_signed_in()) return;
  auto* req = make_post(this);
  req->set_bearer_token(token);
  connect(req, &engine::HttpRequest::finished, this, [this](const engine::HttpRequest::Response& r) {
    if (r.status == 403) muted = true;
  });
  if (!req->post(QUrl(_base_url() + path), engine::Json::write(body))) req->deleteLater();
}

void ClientSession::log_chat(const QString& text, const QString& kind, const QString& to) {
  if (text.trimmed().isEmpty()) return;
  QVariantMap body;
  body.insert(QStringLiteral("text"), text);
  body.insert(QStringLiteral("kind"), kind);
  body.insert(QStringLiteral("to"), to);
  body.insert(QStringLiteral("gameId"), current_game_id);
  body.insert(QStringLiteral("gameName"), current_game_name);
  _post_account(QStringLiteral("/api/chat/log"), body);
}

void ClientSession::log_play(const QString& game_id, const QString& game_name) {
  current_game_id = game_id;
  current_game_name = game_name;
  if (game_id.isEmpty() && game_name.isEmpty()) return;
  QVariantMap body;
  body.insert(QStringLiteral("gameId"), game_id);
  body.insert(QStringLiteral("gameName"), game_name);
  _post_account(QStringLiteral("/api/play/log"), body);
}

void ClientSession::_start_usage_reporting() {
  if (_usage_started || _forwarding || !metrics_allowed()) return;
  _usage_started = true;
  ensure_metrics_id();
  send_metric(QStringLiteral("open"));
  if (tree()) {
    _usage_timer = tree()->create_timer(
        METRICS_HEARTBEAT_SEC, [this] { send_metric(QStringLiteral("heartbeat")); }, this, true, true);
  }
}
