#pragma once

// The plain pages of the site that the faces open in a browser: the front
// page, the upload form of the asset library ("/velmora.html#upload"), a
// published game's page and the terms of use.

#include "route_context.h"

namespace zvweb {

class SitePages {
public:
  explicit SitePages(const RouteContext& context) : _c(context) {}
  void add_to(WebRouter& router);

  // The asset kind a file's extension names ("" for none of them).
  static QString kind_for_file(const QString& file_name);

private:
  WebReply _front(const WebRequest& r);
  WebReply _upload(const WebRequest& r);
  WebReply _game(const WebRequest& r);
  WebReply _terms(const WebRequest& r);
  // The site page with its upload form, a notice above it and the newest assets.
  WebReply _site_page(int status, const QString& username, const QString& notice, bool failed);

  RouteContext _c;
};

}  // namespace zvweb
