#include "web_service.h"

#include "catalog_routes.h"
#include "client_routes.h"
#include "device_page.h"
#include "file_routes.h"
#include "session_routes.h"
#include "studio_routes.h"
#include "update_routes.h"
#include "upload_check.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QMetaEnum>

namespace zvweb {

namespace {
QByteArray method_text(QHttpServerRequest::Method m) {
  switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
  }
}

QString peer_text(const QHostAddress& a) {
  bool v4 = false;
  const quint32 ip = a.toIPv4Address(&v4);
  return v4 ? QHostAddress(ip).toString() : a.toString();
}
}  // namespace

QString logged_path(const QStringList& segments) {
  QStringList shown;
  for (const QString& s : segments) shown.append(QString::fromLatin1(QUrl::toPercentEncoding(s)));
  if (shown.size() >= 3 && shown[0] == QLatin1String("api") && shown[1] == QLatin1String("sessions"))
    shown[2] = QStringLiteral("******");
  return QLatin1Char('/') + shown.join(QLatin1Char('/'));
}

WebService::WebService(WebOptions options, QObject* parent)
    : QObject(parent), _options(std::move(options)), _data(_options.session_ttl) {
  const RouteContext context{_data, _options, [this] { return base_url(); }};
  _client = std::make_unique<ClientRoutes>(context);
  _catalog = std::make_unique<CatalogRoutes>(context);
  _sessions = std::make_unique<SessionRoutes>(context);
  _studio = std::make_unique<StudioRoutes>(context);
  _updates = std::make_unique<UpdateRoutes>(context);
  _files = std::make_unique<FileRoutes>(context);
  _device = std::make_unique<DevicePage>(context);
  _studio->add_to(_router);  // its literal game paths before the client's "/api/games/<id>"
  _client->add_to(_router);
  _catalog->add_to(_router);
  _sessions->add_to(_router);
  _updates->add_to(_router);
  _files->add_to(_router);
  _device->add_to(_router);
}

WebService::~WebService() = default;

bool WebService::open(const QString& data_path, QString* error) { return _data.open(data_path, error); }

bool WebService::listen(QString* error) {
  _server = std::make_unique<QHttpServer>();
  _server->setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
    _on_request(request, std::move(responder));
  });
  _port = _server->listen(QHostAddress(QHostAddress::LocalHost), _options.port);
  if (_port == 0) {
    if (error) *error = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(_options.port);
    _server.reset();
    return false;
  }
  return true;
}

QString WebService::base_url() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }

WebReply WebService::handle(WebRequest& request) {
  WebReply reply;
  if (request.body.size() > REQUEST_BODY_MAX) {
    reply = WebReply::error(413, QStringLiteral("The request is too large."));
  } else if (!_data.db.is_open()) {
    reply = WebReply::error(503, QStringLiteral("The service has no data file."));
  } else {
    reply = _router.dispatch(request);
  }
  Q_EMIT request_logged(QString::fromLatin1(request.method) + QLatin1Char(' ') + logged_path(request.segments) +
                        QLatin1Char(' ') + QString::number(reply.status));
  return reply;
}

void WebService::_on_request(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
  WebRequest r;
  r.method = method_text(request.method());
  const QUrl url = request.url();
  for (const QString& part : url.path(QUrl::FullyEncoded).split(QLatin1Char('/'), Qt::SkipEmptyParts))
    r.segments.append(QUrl::fromPercentEncoding(part.toLatin1()));
  r.query = QUrlQuery(url.query(QUrl::FullyEncoded));
  for (const auto& h : request.headers()) r.headers.insert(h.first.toLower(), h.second);
  r.body = request.body();
  r.peer = peer_text(request.remoteAddress());

  const WebReply reply = handle(r);
  QHttpServerResponse response(reply.content_type, reply.body,
                               static_cast<QHttpServerResponder::StatusCode>(reply.status));
  response.setHeader("Cache-Control", "no-store");
  response.setHeader("X-Content-Type-Options", "nosniff");
  for (const auto& h : reply.headers) response.setHeader(h.first, h.second);
  response.write(std::move(responder));
}

}  // namespace zvweb
