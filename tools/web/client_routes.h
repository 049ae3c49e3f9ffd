#pragma once

// What the Client asks: sign-in, profile, game records, search, the home
// lists, player reports, and the lines it posts for the record.

#include "rate_window.h"
#include "route_context.h"

#include <QJsonObject>
#include <functional>

namespace zvweb {

class ClientRoutes {
public:
  explicit ClientRoutes(const RouteContext& context) : _c(context) {}
  void add_to(WebRouter& router);

private:
  WebReply _login(const WebRequest& r);
  WebReply _handshake(const WebRequest& r);
  WebReply _me(const WebRequest& r);
  WebReply _logout(const WebRequest& r);
  void _note_join(const Account& account, const QString& code);
  WebReply _game(const WebRequest& r);
  WebReply _search(const WebRequest& r);
  WebReply _home(const WebRequest& r);
  WebReply _report(const WebRequest& r);
  WebReply _metrics(const WebRequest& r);
  WebReply _chat_log(const WebRequest& r);
  WebReply _play_log(const WebRequest& r);
  WebReply _presence(const WebRequest& r);
  // A line for the record from a signed-in account that is not muted; `keep` stores it.
  WebReply _muted_refused(const WebRequest& r, const std::function<void(const Account&, const QJsonObject&)>& keep);

  RouteContext _c;
  RateWindow _metrics_rate;  // usage events per address
};

}  // namespace zvweb
