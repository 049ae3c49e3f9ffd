/*
 * Ties the stores, route groups and HTTP listener into one service. Requests from the listener and
 * from handle() both pass through _dispatch() and are logged once their reply is final. Replies
 * with slow work take a detour through a worker thread and come back to the event loop. open()
 * should come before requests are served, as they get 503 until the data file is open.
 */
#include "web_service.h"

#include "catalog_routes.h"
#include "client_routes.h"
#include "device_page.h"
#include "file_routes.h"
#include "http_listener.h"
#include "session_routes.h"
#include "site_pages.h"
#include "studio_routes.h"
#include "update_routes.h"
#include "upload_check.h"

#include <QHostAddress>

namespace zvweb {


QString logged_path(const QStringList& segments) {
  QStringList shown;
  for (const QString& s : segments) shown.append(QString::fromLatin1(QUrl::toPercentEncoding(s)));
  if (shown.size() >= 3 && shown[0] == QLatin1String("api") && shown[1] == QLatin1String("sessions"))
    shown[2] = QStringLiteral("******");
  return QLatin1Char('/') + shown.join(QLatin1Char('/'));
}

WebService::WebService(WebOptions options, QObject* parent)
    : QObject(parent), _options(std::move(options)), _data(_options.session_ttl), _passwords(_data.accounts, _options) {
  // The base address is passed as a function because the port is known only after listen().
  const RouteContext context{_data, _options, [this] { return base_url(); }, _passwords};
  _client = std::make_unique<ClientRoutes>(context);
  _catalog = std::make_unique<CatalogRoutes>(context);
  _sessions = std::make_unique<SessionRoutes>(context);
  _studio = std::make_unique<StudioRoutes>(context);
  _updates = std::make_unique<UpdateRoutes>(context);
  _files = std::make_unique<FileRoutes>(context);
  _device = std::make_unique<DevicePage>(context);
  _pages = std::make_unique<SitePages>(context);
  _studio->add_to(_router);  // its literal game paths before the client's "/api/games/<id>"
  _client->add_to(_router);
  _catalog->add_to(_router);
  _sessions->add_to(_router);
  _updates->add_to(_router);
  _files->add_to(_router);
  _device->add_to(_router);
  _pages->add_to(_router);
}

WebService::~WebService() {
  // The listener goes first so that no new request can start work; then the running workers are
  // awaited, since they still use this object.
  _listener.reset();
  _workers.waitForDone();
}

bool WebService::open(const QString& data_path, QString* error) { return _data.open(data_path, error); }

bool WebService::listen(QString* error) {
  ListenerLimits limits;
  limits.request_ms = _options.request_timeout_ms;
  limits.connections_per_address = _options.connections_per_address;
  limits.body_max = REQUEST_BODY_MAX;
  _listener = std::make_unique<HttpListener>(limits, [this](WebRequest request, HttpListener::Answer answer) {
    WebReply reply = _dispatch(request);
    if (!reply.later) {
      _log(request, reply);
      answer(reply);
      return;
    }
    _workers.start([this, request = std::move(request), work = std::move(reply.later), answer = std::move(answer)] {
      // Runs off the event loop. A Qt database connection may be used only in the thread that
      // opened it, so store access belongs in the returned function, which runs back on this
      // object's thread.
      auto finish = work();
      QMetaObject::invokeMethod(
          this,
          [this, request, finish = std::move(finish), answer] {
            const WebReply done = finish();
            _log(request, done);
            answer(done);
          },
          Qt::QueuedConnection);
    });
  });
  // Bound to the loopback address, so only this machine can connect. With port 0 the result is the
  // port actually taken, which base_url() then reports.
  _port = _listener->listen(QHostAddress(QHostAddress::LocalHost), _options.port);
  if (_port == 0) {
    if (error) *error = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(_options.port);
    _listener.reset();
    return false;
  }
  return true;
}

int WebService::open_connections() const { return _listener ? _listener->open_connections() : 0; }

QString WebService::base_url() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }

WebReply WebService::_dispatch(WebRequest& request) {
  // The listener has this cap as well, but handle() does not go through the listener.
  if (request.body.size() > REQUEST_BODY_MAX) return WebReply::error(413, QStringLiteral("The request is too large."));
  if (!_data.db.is_open()) return WebReply::error(503, QStringLiteral("The service has no data file."));
  return _router.dispatch(request);
}

WebReply WebService::handle(WebRequest& request) {
  WebReply reply = _dispatch(request);
  // Runs both halves at once on the caller's thread, so the caller gets the finished reply but
  // waits for the slow work.
  if (reply.later) reply = reply.later()();
  _log(request, reply);
  return reply;
}

void WebService::_log(const WebRequest& request, const WebReply& reply) {
  // Only the path is logged; the query and headers, where a token may travel, stay out.
  Q_EMIT request_logged(QString::fromLatin1(request.method) + QLatin1Char(' ') + logged_path(request.segments) +
                        QLatin1Char(' ') + QString::number(reply.status));
}

}  // namespace zvweb
