#pragma once

// Hosted sessions of the Client and the Studio's co-editing sessions: publish,
// keep alive, look up, take over, end; the Studio's contacts and session list.

#include "route_context.h"

namespace zvweb {

class SessionRoutes {
public:
  explicit SessionRoutes(const RouteContext& context) : _c(context) {}
  void add_to(WebRouter& router);

  // The account's right in a session: "owner", "edit", "view" or "none".
  static QString role_in(const Session& session, const Account& account);

private:
  WebReply _create(const WebRequest& r);
  WebReply _heartbeat(const WebRequest& r);
  WebReply _lookup(const WebRequest& r);
  WebReply _takeover(const WebRequest& r);
  // Why this account may not take the session from its host yet, if it may not.
  std::optional<WebReply> _takeover_refused(const Session& session, const Account& taker);
  WebReply _end(const WebRequest& r);
  WebReply _leave(const WebRequest& r);
  WebReply _verify(const WebRequest& r);
  WebReply _contacts(const WebRequest& r);
  WebReply _team_sessions(const WebRequest& r);
  // `code` and the relay data: what a host is told.
  QJsonObject _host_reply(const Session& session) const;

  RouteContext _c;
};

}  // namespace zvweb
