#pragma once

// Uploaded files by the addresses the records give: worlds, covers,
// screenshots, assets and cosmetics.

#include "route_context.h"

namespace zvweb {

class FileRoutes {
public:
  explicit FileRoutes(const RouteContext& context) : _c(context) {}
  void add_to(WebRouter& router);

private:
  WebReply _upload(const WebRequest& r);

  RouteContext _c;
};

}  // namespace zvweb
