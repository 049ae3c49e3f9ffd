#pragma once

// The page of the service where a person signs in and approves a Studio's
// device-code sign-in.

#include "route_context.h"

namespace zvweb {

class DevicePage {
public:
  explicit DevicePage(const RouteContext& context) : _c(context) {}
  void add_to(WebRouter& router);

private:
  WebReply _show(const WebRequest& r);
  WebReply _approve(const WebRequest& r);
  WebReply _approved(const QString& code, const QString& username, const Account& account);
  // The page with the form, every shown text escaped.
  static WebReply _page(int status, const QString& code, const QString& username, const QString& notice, bool done);

  RouteContext _c;
};

}  // namespace zvweb
