#pragma once

// Version manifests of both faces and the packages they name.

#include "route_context.h"

namespace zvweb {

class UpdateRoutes {
public:
  explicit UpdateRoutes(const RouteContext& context) : _c(context) {}
  void add_to(WebRouter& router);

private:
  WebReply _manifest(const QString& face, const WebRequest& r);
  WebReply _package(const WebRequest& r);

  RouteContext _c;
};

}  // namespace zvweb
