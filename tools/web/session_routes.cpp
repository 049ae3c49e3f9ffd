#include "session_routes.h"

#include "web_json.h"

#include <QHostAddress>
#include <QJsonArray>
#include <algorithm>

namespace zvweb {

namespace {
constexpr int MAX_PLAYERS = 16;
constexpr int TEAM_LIST_MAX = 64;

std::optional<int> port_of(const QJsonObject& body) {
  const QJsonValue v = body.value(QStringLiteral("port"));
  if (!v.isDouble()) return std::nullopt;
  const double d = v.toDouble();
  if (d != double(int(d)) || d < 1 || d > 65535) return std::nullopt;
  return int(d);
}

WebReply bad_port() { return WebReply::error(400, QStringLiteral("The session needs a port from 1 to 65535.")); }

// Up to four IPv4 addresses, comma-separated, as the host sends them.
QString local_addresses(const QJsonValue& v) {
  QStringList out;
  for (const QString& part : json_text(v).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QHostAddress a(part.trimmed());
    if (a.protocol() == QAbstractSocket::IPv4Protocol && out.size() < 4) out.append(a.toString());
  }
  return out.join(QLatin1Char(','));
}

QStringList nicks(const QJsonValue& v) {
  QStringList out;
  for (const QJsonValue& e : v.toArray()) {
    const QString n = json_text(e).trimmed();
    if (!n.isEmpty() && n.size() <= 40 && !n.contains(QLatin1Char('\n')) && out.size() < TEAM_LIST_MAX) out.append(n);
  }
  return out;
}

bool holds(const QStringList& list, const QString& name) { return list.contains(name, Qt::CaseInsensitive); }

WebReply no_session() { return WebReply::error(404, QStringLiteral("No session with this code is open.")); }
WebReply session_gone() { return WebReply::error(410, QStringLiteral("The session has expired.")); }
}  // namespace

void SessionRoutes::add_to(WebRouter& router) {
  router.add("POST", QStringLiteral("/api/sessions"), [this](const WebRequest& r) { return _create(r); });
  router.add("POST", QStringLiteral("/api/sessions/*/heartbeat"), [this](const WebRequest& r) { return _heartbeat(r); });
  router.add("GET", QStringLiteral("/api/sessions/*"), [this](const WebRequest& r) { return _lookup(r); });
  router.add("POST", QStringLiteral("/api/sessions/*/takeover"), [this](const WebRequest& r) { return _takeover(r); });
  router.add("DELETE", QStringLiteral("/api/sessions/*"), [this](const WebRequest& r) { return _end(r); });
  router.add("POST", QStringLiteral("/api/sessions/*/leave"), [this](const WebRequest& r) { return _leave(r); });
  router.add("POST", QStringLiteral("/api/sessions/*/verify"), [this](const WebRequest& r) { return _verify(r); });
  router.add("GET", QStringLiteral("/api/team/contacts"), [this](const WebRequest& r) { return _contacts(r); });
  router.add("GET", QStringLiteral("/api/team/sessions"), [this](const WebRequest& r) { return _team_sessions(r); });
}

QString SessionRoutes::role_in(const Session& s, const Account& a) {
  if (s.host_id == a.id) return QStringLiteral("owner");
  if (holds(s.team_members, a.username)) return QStringLiteral("edit");
  if (holds(s.team_viewers, a.username)) return QStringLiteral("view");
  return QStringLiteral("none");
}

QJsonObject SessionRoutes::_host_reply(const Session& s) const {
  return QJsonObject{
      {QStringLiteral("code"), s.code},
      {QStringLiteral("relayHost"), _c.options.relay_host},
      {QStringLiteral("relayPort"), _c.options.relay_port},
      {QStringLiteral("relayToken"), _c.options.relay_token},
  };
}

WebReply SessionRoutes::_create(const WebRequest& r) {
  const auto account = _c.account(r);
  if (!account) return sign_in_first();
  const auto body = r.json_object();
  if (!body) return not_json();
  const auto port = port_of(*body);
  if (!port) return bad_port();
  Session s;
  s.host_id = account->id;
  s.host_ip = r.peer;
  s.port = *port;
  s.local_ip = local_addresses(body->value(QStringLiteral("localIp")));
  s.version = json_text(body->value(QStringLiteral("version"))).left(80);
  s.project_name = json_text(body->value(QStringLiteral("projectName"))).trimmed().left(120);
  s.team = body->value(QStringLiteral("team")).toBool();
  s.team_members = nicks(body->value(QStringLiteral("teamMembers")));
  s.team_viewers = nicks(body->value(QStringLiteral("teamViewers")));
  if (const auto game = _c.data.games.by_id(json_text(body->value(QStringLiteral("gameId"))))) {
    s.game_id = game->id;
    s.game_name = game->name;
  }
  const auto stored = _c.data.sessions.add(s, _c.now());
  if (!stored) return WebReply::error(500, QStringLiteral("The session could not be listed."));
  return WebReply::json(_host_reply(*stored));
}

WebReply SessionRoutes::_heartbeat(const WebRequest& r) {
  const auto account = _c.account(r);
  if (!account) return sign_in_first();
  auto s = _c.data.sessions.by_code(r.param(0).toUpper());
  if (!s || !_c.data.sessions.is_live(*s, _c.now())) return session_gone();
  if (s->host_id != account->id) return WebReply::error(403, QStringLiteral("Only the host keeps this session alive."));
  const auto body = r.json_object();
  if (!body) return not_json();
  const QJsonValue players = body->value(QStringLiteral("players"));
  if (players.isDouble()) s->players = qBound(1, players.toInt(1), MAX_PLAYERS);
  if (body->value(QStringLiteral("teamMembers")).isArray()) s->team_members = nicks(body->value(QStringLiteral("teamMembers")));
  if (body->value(QStringLiteral("teamViewers")).isArray()) s->team_viewers = nicks(body->value(QStringLiteral("teamViewers")));
  s->seen = _c.now();
  _c.data.sessions.update(*s);
  return WebReply::json(_host_reply(*s));
}

WebReply SessionRoutes::_lookup(const WebRequest& r) {
  const auto s = _c.data.sessions.by_code(r.param(0).toUpper());
  if (!s || !_c.data.sessions.is_live(*s, _c.now())) return no_session();
  const auto account = _c.account(r);
  if (s->team && !account) return WebReply::error(401, QStringLiteral("Sign in to join this session."));
  QJsonObject o = listing_json(*s);
  o.insert(QStringLiteral("port"), s->port);
  o.insert(QStringLiteral("hostIp"), s->host_ip);
  o.insert(QStringLiteral("localIp"), s->local_ip);
  o.insert(QStringLiteral("yourIp"), r.peer);
  o.insert(QStringLiteral("relayHost"), _c.options.relay_host);
  o.insert(QStringLiteral("relayPort"), _c.options.relay_port);
  o.insert(QStringLiteral("team"), s->team);
  if (account) {
    _c.data.sessions.note_guest(s->code, account->id);
    if (s->team) {
      o.insert(QStringLiteral("teamRole"), role_in(*s, *account));
      if (s->host_id != account->id)
        o.insert(QStringLiteral("ticket"),
                 _c.data.sessions.issue_ticket(s->code, account->id, _c.now() + _c.options.ticket_ttl));
    }
  }
  return WebReply::json(o);
}

WebReply SessionRoutes::_takeover(const WebRequest& r) {
  const auto account = _c.account(r);
  if (!account) return sign_in_first();
  auto s = _c.data.sessions.by_code(r.param(0).toUpper());
  if (!s) return no_session();
  if (!_c.data.sessions.is_live(*s, _c.now())) return session_gone();
  if (s->host_id != account->id) {
    if (const auto refused = _takeover_refused(*s, *account)) return *refused;
  }
  const auto body = r.json_object();
  if (!body) return not_json();
  const auto port = port_of(*body);
  if (!port) return bad_port();
  s->host_id = account->id;
  s->host_ip = r.peer;
  s->port = *port;
  s->local_ip = local_addresses(body->value(QStringLiteral("localIp")));
  s->players = 1;
  s->seen = _c.now();
  _c.data.sessions.update(*s);
  return WebReply::json(_host_reply(*s));
}

std::optional<WebReply> SessionRoutes::_takeover_refused(const Session& s, const Account& taker) {
  if (!_c.data.sessions.has_joined(s.code, taker.id))
    return WebReply::error(403, QStringLiteral("Only a player of this session can take it over."));
  // The owner's role moves with the session: only to someone the owner let edit.
  if (s.team && !holds(s.team_members, taker.username))
    return WebReply::error(403, QStringLiteral("Only an editor of this session can take it over."));
  const qint64 silent = _c.now() - s.seen;
  if (silent < _c.options.takeover_after) {
    const qint64 wait = _c.options.takeover_after - silent;
    WebReply busy = WebReply::json(
        QJsonObject{{QStringLiteral("message"), QStringLiteral("The host is still online.")},
                    {QStringLiteral("retryAfter"), wait}},
        409);
    busy.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray::number(wait)));
    return busy;
  }
  return std::nullopt;
}

WebReply SessionRoutes::_end(const WebRequest& r) {
  const auto account = _c.account(r);
  if (!account) return sign_in_first();
  const auto s = _c.data.sessions.by_code(r.param(0).toUpper());
  if (!s) return no_session();
  if (s->host_id != account->id) return WebReply::error(403, QStringLiteral("Only the host can end this session."));
  _c.data.sessions.remove(s->code);
  return WebReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("Session ended.")}});
}

// The host left its game with guests in it: it counts as silent from now,
// so a joined guest may take the session over at once.
WebReply SessionRoutes::_leave(const WebRequest& r) {
  const auto account = _c.account(r);
  if (!account) return sign_in_first();
  auto s = _c.data.sessions.by_code(r.param(0).toUpper());
  if (!s || !_c.data.sessions.is_live(*s, _c.now())) return no_session();
  if (s->host_id != account->id) return WebReply::error(403, QStringLiteral("Only the host can leave this session."));
  // Still listed for the guests' takeover, not past the session's life.
  const qint64 silent = std::min<qint64>(_c.options.takeover_after, std::max(0, _c.options.session_ttl - 1));
  s->seen = std::min(s->seen, _c.now() - silent);
  _c.data.sessions.update(*s);
  return WebReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("The session waits for a new host.")}});
}

WebReply SessionRoutes::_verify(const WebRequest& r) {
  const auto account = _c.account(r);
  if (!account) return sign_in_first();
  const auto s = _c.data.sessions.by_code(r.param(0).toUpper());
  if (!s || !_c.data.sessions.is_live(*s, _c.now())) return no_session();
  if (s->host_id != account->id) return WebReply::error(403, QStringLiteral("Only the host can check a ticket."));
  const auto body = r.json_object();
  if (!body) return not_json();
  const auto user_id = _c.data.sessions.redeem_ticket(s->code, json_text(body->value(QStringLiteral("ticket"))), _c.now());
  const auto guest = user_id ? _c.data.accounts.by_id(*user_id) : std::nullopt;
  if (!guest) return WebReply::error(403, QStringLiteral("The ticket is not valid for this session."));
  _c.data.sessions.note_joined(s->code, guest->id);
  return WebReply::json(QJsonObject{{QStringLiteral("username"), guest->username}});
}

WebReply SessionRoutes::_contacts(const WebRequest& r) {
  const auto account = _c.account(r);
  if (!account) return sign_in_first();
  QStringList friends;
  for (const qint64 id : _c.data.social.friends_of(account->id)) {
    if (const auto a = _c.data.accounts.by_id(id)) friends.append(a->username);
  }
  return WebReply::json(QJsonObject{{QStringLiteral("friends"), QJsonArray::fromStringList(friends)},
                                    {QStringLiteral("clanMembers"),
                                     QJsonArray::fromStringList(_c.data.social.clan_mates(account->id))}});
}

WebReply SessionRoutes::_team_sessions(const WebRequest& r) {
  const auto account = _c.account(r);
  if (!account) return sign_in_first();
  QJsonArray rows;
  for (const Session& s : _c.data.sessions.live(true, _c.now())) {
    const QString role = role_in(s, *account);
    if (role != QLatin1String("none")) rows.append(listing_json(s, role));
  }
  return WebReply::json(QJsonObject{{QStringLiteral("sessions"), rows}});
}

}  // namespace zvweb
