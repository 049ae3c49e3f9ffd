/*
 * Sends the application's HTTP requests to the site and turns the answers into signals, one pair
 * for each kind of call. A public method fills a Call and hands it to _start(), which drops the
 * request in flight, checks the address and sends. The answer comes back through _on_finished(),
 * and world files go on to _on_world(). A handled answer ends in _fail() or _finish_ok(), and both
 * set _kind back to None before a signal goes out, so a slot may start the next call at once. Some
 * failures are found before anything is sent, so their signal arrives before the calling method
 * returns.
 */
#include "client/client_api.h"

#include "client/web_failure_text.h"
#include "engine/core/json.h"
#include "engine/core/variant_util.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

using engine::HttpRequest;

namespace {

// A body that is not a JSON object, such as an HTML error page or a list, reads as an empty map,
// so callers look up keys without checking first.
QVariantMap object_of(const QByteArray& body) {
  const QVariant v = engine::Json::parse_or_null(body);
  return engine::is_map(v) ? v.toMap() : QVariantMap();
}

QString text_of(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toString() : QString(); }

}  // namespace

ClientApi::ClientApi(const QString& name) : engine::Node(name) {}

ClientApi::~ClientApi() { _drop_request(); }

QString ClientApi::percent_encode(const QString& text) {
  static const char* hex = "0123456789ABCDEF";
  QString out;
  // The cast to an unsigned byte matters because char may be signed: a byte above 127 would turn
  // negative and index outside the hex table. A space is 0x20 and gives hex[2] and hex[0], so "a
  // b" becomes "a%20b".
  for (const char c : text.toUtf8()) {
    const auto b = static_cast<unsigned char>(c);
    const bool keep = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                      b == '_' || b == '.' || b == '~';
    if (keep) {
      out += QChar(b);
    } else {
      out += QChar('%');
      out += QChar(hex[b >> 4]);
      out += QChar(hex[b & 15]);
    }
  }
  return out;
}

QString ClientApi::request_address(const QString& base_url, const QString& path) {
  // The paths bring their own leading slash, so "host//" and "/api" join as "host/api".
  QString base = base_url.trimmed();
  while (base.endsWith(QChar('/'))) base.chop(1);
  return base + path;
}

void ClientApi::login(const QString& base_url, const QString& username, const QString& password) {
  Call c;
  c.kind = Kind::Login;
  c.method = "POST";
  c.address = request_address(base_url, QStringLiteral("/api/client/login"));
  c.body = engine::Json::write(QVariantMap{{QStringLiteral("username"), username}, {QStringLiteral("password"), password}});
  c.json_body = true;
  c.secret_body = true;
  _start(c);
}

void ClientApi::handshake(const QString& base_url, const QString& code) {
  Call c;
  // Shares its kind with login(), so the answer comes through the same two signals; a caller that
  // treats them differently has to remember which one it started.
  c.kind = Kind::Login;
  c.method = "POST";
  c.address = request_address(base_url, QStringLiteral("/api/client/handshake"));
  c.body = engine::Json::write(QVariantMap{{QStringLiteral("code"), code}});
  c.json_body = true;
  // The code signs the player in once: it travels like a password.
  c.secret_body = true;
  _start(c);
}

void ClientApi::fetch_profile(const QString& base_url, const QString& token) {
  Call c;
  c.kind = Kind::Profile;
  c.address = request_address(base_url, QStringLiteral("/api/auth/me"));
  c.token = token;
  _start(c);
}

void ClientApi::fetch_game(const QString& base_url, const QString& game_id, const QString& token) {
  Call c;
  c.kind = Kind::Game;
  // Encoding keeps the id within one path segment: "a/b" goes out as "a%2Fb".
  c.address = request_address(base_url, QStringLiteral("/api/games/") + percent_encode(game_id));
  c.token = token;
  _start(c);
}

void ClientApi::search_games(const QString& base_url, const QString& query, const QString& token) {
  Call c;
  c.kind = Kind::Search;
  QString path = QStringLiteral("/api/search/places");
  const QString q = query.trimmed();
  // A blank query leaves the parameter out altogether; " red car " is trimmed and goes out as
  // "?q=red%20car". Encoding also stops an "&" in the text from starting another parameter.
  if (!q.isEmpty()) path += QStringLiteral("?q=") + percent_encode(q);
  c.address = request_address(base_url, path);
  c.token = token;
  _start(c);
}

void ClientApi::fetch_home(const QString& base_url, const QString& token) {
  Call c;
  c.kind = Kind::Home;
  c.address = request_address(base_url, QStringLiteral("/api/client/home"));
  c.token = token;
  _start(c);
}

void ClientApi::report_player(const QString& base_url, const QString& token, const QString& username,
                              const QString& reason) {
  Call c;
  c.kind = Kind::Action;
  c.method = "POST";
  c.address =
      request_address(base_url, QStringLiteral("/api/players/") + percent_encode(username) + QStringLiteral("/report"));
  c.body = engine::Json::write(QVariantMap{{QStringLiteral("reason"), reason}});
  c.json_body = true;
  c.token = token;
  _start(c);
}

void ClientApi::download_world(const QString& base_url, const QString& file_url, const QString& dest_path) {
  const QString file = file_url.trimmed();
  // The file has to be given as a path on the site, so a full web address fails here. _fail() also
  // drops whatever request was in flight.
  if (!file.startsWith(QLatin1String(UPLOADS_PREFIX))) {
    _kind = Kind::World;
    _fail(Kind::World, QStringLiteral("The game has no downloadable world file."));
    return;
  }
  // QSaveFile does not create folders. If this step fails, the error surfaces after the download
  // as "Cannot write".
  QDir().mkpath(QFileInfo(dest_path).absolutePath());
  _world_dest = dest_path;
  Call c;
  c.kind = Kind::World;
  c.address = request_address(base_url, file);
  c.accept_json = false;
  c.timeout = WORLD_TIMEOUT_SEC;
  c.body_limit = WORLD_BODY_LIMIT;
  _start(c);
}

void ClientApi::cancel() {
  _kind = Kind::None;
  _drop_request();
}

void ClientApi::_drop_request() {
  if (!_request) return;
  HttpRequest* req = _request;
  _request = nullptr;
  // Disconnected before cancel(), so that nothing the cancelled request emits reaches
  // _on_finished(). Deletion is deferred because this can run inside the request's own finished
  // signal, by way of _fail().
  req->disconnect(this);
  req->cancel();
  req->deleteLater();
}

void ClientApi::_start(const Call& call) {
  _kind = call.kind;
  _last_status = 0;
  _drop_request();
  if (!call.address.startsWith(QLatin1String("http://")) && !call.address.startsWith(QLatin1String("https://"))) {
    _fail(call.kind, QString::fromLatin1(WebFailureText::NOT_WEB_ADDRESS));
    return;
  }
  auto* req = new HttpRequest(this);
  req->set_timeout(call.timeout);
  req->set_body_limit(call.body_limit);
  // Every hop stays on the site: answers are read as they come.
  req->set_redirects(HttpRequest::Redirects::Never);
  if (call.json_body) req->set_header("Content-Type", "application/json");
  if (call.accept_json) req->set_header("Accept", "application/json");
  if (!call.token.isEmpty()) req->set_bearer_token(call.token);
  req->set_secret_body(call.secret_body);
  _request = req;
  connect(req, &HttpRequest::finished, this, &ClientApi::_on_finished);
  const QUrl url(call.address, QUrl::TolerantMode);
  if (!req->send(call.method, url, call.body)) {
    // Read before _fail(), which lets go of the request.
    const HttpRequest::StartError why = req->start_error();
    _fail(call.kind, WebFailureText::cannot_start(call.address, why));
  }
}

void ClientApi::_fail(Kind kind, const QString& text) {
  _kind = Kind::None;
  _drop_request();
  switch (kind) {
    case Kind::Login: Q_EMIT login_failed(text); break;
    case Kind::Profile: Q_EMIT profile_failed(text); break;
    case Kind::Game: Q_EMIT game_failed(text); break;
    case Kind::Search: Q_EMIT games_failed(text); break;
    case Kind::Home: Q_EMIT home_failed(text); break;
    case Kind::World: Q_EMIT world_failed(text); break;
    case Kind::Action: Q_EMIT action_failed(text); break;
    case Kind::None: break;
  }
}

void ClientApi::_finish_ok() {
  _kind = Kind::None;
  if (_request) {
    _request->disconnect(this);
    _request->deleteLater();
    _request = nullptr;
  }
}

void ClientApi::_on_finished(const HttpRequest::Response& response) {
  const Kind kind = _kind;
  if (kind == Kind::None) return;
  // Stored before any failure signal goes out, so a slot can ask last_status() whether the site
  // refused the token or something else went wrong.
  _last_status = response.status;
  if (response.result != HttpRequest::Result::Ok) {
    _fail(kind, WebFailureText::transport(response.result));
    return;
  }
  if (kind == Kind::World) {
    _on_world(response);
    return;
  }
  const QVariantMap data = object_of(response.body);
  // Only 200 counts as success: a 204 without a message fails with the text "HTTP 204".
  if (response.status != 200) {
    const QString message = text_of(data.value(QStringLiteral("message")));
    _fail(kind, message.isEmpty() ? QStringLiteral("HTTP %1").arg(response.status) : message);
    return;
  }
  if (kind == Kind::Login && text_of(data.value(QStringLiteral("token"))).isEmpty()) {
    _fail(kind, QStringLiteral("Server did not return a session token."));
    return;
  }
  _finish_ok();
  switch (kind) {
    case Kind::Login: Q_EMIT login_succeeded(data); break;
    case Kind::Profile: Q_EMIT profile_loaded(data); break;
    case Kind::Game: Q_EMIT game_loaded(data); break;
    case Kind::Search: {
      const QVariant games = data.value(QStringLiteral("games"));
      Q_EMIT games_found(engine::is_list(games) ? games.toList() : QVariantList());
      break;
    }
    case Kind::Home: Q_EMIT home_loaded(data); break;
    case Kind::Action: {
      const QVariant message = data.value(QStringLiteral("message"));
      Q_EMIT action_done(message.isValid() && !message.isNull() ? message.toString() : QStringLiteral("Done."));
      break;
    }
    case Kind::World:
    case Kind::None: break;
  }
}

void ClientApi::_on_world(const HttpRequest::Response& response) {
  if (response.status != 200) {
    _fail(Kind::World, QStringLiteral("The site answered HTTP %1.").arg(response.status));
    return;
  }
  QString text = QString::fromUtf8(response.body);
  // The byte order mark is taken off only in the copy that is parsed for the check. The file on
  // disk gets the body's bytes exactly as they came.
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  const QVariant doc = engine::Json::parse_or_null(text.toUtf8());
  if (!engine::is_map(doc) || !engine::is_list(doc.toMap().value(QStringLiteral("blocks")))) {
    _fail(Kind::World, QStringLiteral("The game's world file is broken (it has no block list). Ask the author to "
                                      "export and upload the world again."));
    return;
  }
  // Through a temporary file and a rename: a failed write keeps the earlier world.
  QSaveFile out(_world_dest);
  if (!out.open(QIODevice::WriteOnly)) {
    _fail(Kind::World, QStringLiteral("Cannot write %1 (error %2).").arg(_world_dest).arg(int(out.error())));
    return;
  }
  out.write(response.body);
  // QSaveFile remembers an earlier write error and then refuses to commit, so a short write above,
  // on a full disk for example, is caught here as well.
  if (!out.commit()) {
    _fail(Kind::World, QStringLiteral("Cannot write %1 (error %2).").arg(_world_dest).arg(int(out.error())));
    return;
  }
  // Copied because the signal passes the path by reference, and a slot that starts another
  // download would change _world_dest while other slots still read it.
  const QString path = _world_dest;
  _finish_ok();
  Q_EMIT world_downloaded(path);
}
