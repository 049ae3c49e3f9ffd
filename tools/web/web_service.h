#pragma once

// The local stand-in for the Zolvar web service: an HTTP server on 127.0.0.1
// over one SQLite file. Driven by the Qt event loop; tests run it in-process.

#include "web_data.h"
#include "password_check.h"
#include "web_options.h"
#include "web_router.h"

#include <QObject>
#include <QThreadPool>
#include <memory>

namespace zvweb {

class ClientRoutes;
class CatalogRoutes;
class SessionRoutes;
class StudioRoutes;
class UpdateRoutes;
class FileRoutes;
class DevicePage;
class HttpListener;
class SitePages;

class WebService : public QObject {
  Q_OBJECT
public:
  explicit WebService(WebOptions options, QObject* parent = nullptr);
  ~WebService() override;

  // Opens the data file; false with a reason.
  bool open(const QString& data_path, QString* error = nullptr);
  // Listens on 127.0.0.1 and the options' port (0: a free one).
  bool listen(QString* error = nullptr);
  quint16 port() const { return _port; }
  QString base_url() const;

  WebData& data() { return _data; }
  const WebOptions& options() const { return _options; }

  // Answers one request without the network, slow work included.
  WebReply handle(WebRequest& request);
  // Connections the front holds open now.
  int open_connections() const;

Q_SIGNALS:
  // "<METHOD> <path> <status>" for every request; never a body, query, token or code.
  void request_logged(const QString& line);

private:
  WebReply _dispatch(WebRequest& request);
  void _log(const WebRequest& request, const WebReply& reply);

  WebOptions _options;
  WebData _data;
  PasswordCheck _passwords;
  WebRouter _router;
  std::unique_ptr<ClientRoutes> _client;
  std::unique_ptr<CatalogRoutes> _catalog;
  std::unique_ptr<SessionRoutes> _sessions;
  std::unique_ptr<StudioRoutes> _studio;
  std::unique_ptr<UpdateRoutes> _updates;
  std::unique_ptr<FileRoutes> _files;
  std::unique_ptr<DevicePage> _device;
  std::unique_ptr<SitePages> _pages;
  std::unique_ptr<HttpListener> _listener;
  QThreadPool _workers;  // the slow work of replies; waited for before the service goes
  quint16 _port = 0;
};

// The path as the request log shows it: session codes masked.
QString logged_path(const QStringList& segments);

}  // namespace zvweb
