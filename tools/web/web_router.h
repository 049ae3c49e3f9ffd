#pragma once

// The route table: a method and a path pattern whose "*" segments match any
// one segment, tried in the order they were added.

#include "web_message.h"

#include <functional>

namespace zvweb {

class WebRouter {
public:
  using Handler = std::function<WebReply(const WebRequest&)>;

  void add(const QByteArray& method, const QString& pattern, Handler handler);
  // The first matching route's reply; 405 when only the method differs, else 404.
  WebReply dispatch(WebRequest& request) const;

private:
  struct Route {
    QByteArray method;
    QStringList segments;
    Handler handler;
  };
  static bool _match(const Route& route, const QStringList& segments, QStringList* params);

  QList<Route> _routes;
};

}  // namespace zvweb
