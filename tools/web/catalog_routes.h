#pragma once

// The asset library and the custom cosmetics catalog, with accessory uploads.

#include "route_context.h"

namespace zvweb {

class CatalogRoutes {
public:
  explicit CatalogRoutes(const RouteContext& context) : _c(context) {}
  void add_to(WebRouter& router);

private:
  WebReply _asset(const WebRequest& r);
  WebReply _asset_list(const WebRequest& r);
  WebReply _cosmetics(const WebRequest& r);
  WebReply _submit_cosmetic(const WebRequest& r);

  RouteContext _c;
};

}  // namespace zvweb
