/*
 * Answers the Client's requests for sign-in, games, friends, reports and log lines. Each handler
 * reads the request, resolves the account where one is needed, calls a store through the shared
 * route context and replies in JSON. Sign-in by password or by one-time code ends in a fresh
 * token, which later requests present as proof of the account. Presence ties several parts
 * together: the session code stored by one request decides what friends see on the home lists, and
 * may also mark the player as joined. The only state kept here is the rate window for usage
 * events.
 */
#include "client_routes.h"

#include "web_json.h"

#include <QJsonArray>

namespace zvweb {

namespace {
constexpr int SEARCH_ROWS_MAX = 50;
// 8 * 1024 is 8192 bytes, measured on the raw body before it is parsed.
constexpr qsizetype METRICS_BODY_MAX = 8 * 1024;
constexpr int USAGE_ROWS_KEPT = 200000;
const QString MUTED = QStringLiteral("Your account is muted in chat.");
}  // namespace

void ClientRoutes::add_to(WebRouter& router) {
  router.add("POST", QStringLiteral("/api/client/login"), [this](const WebRequest& r) { return _login(r); });
  router.add("POST", QStringLiteral("/api/client/handshake"), [this](const WebRequest& r) { return _handshake(r); });
  router.add("GET", QStringLiteral("/api/auth/me"), [this](const WebRequest& r) { return _me(r); });
  router.add("POST", QStringLiteral("/api/auth/logout"), [this](const WebRequest& r) { return _logout(r); });
  router.add("GET", QStringLiteral("/api/search/places"), [this](const WebRequest& r) { return _search(r); });
  router.add("GET", QStringLiteral("/api/client/home"), [this](const WebRequest& r) { return _home(r); });
  router.add("POST", QStringLiteral("/api/players/*/report"), [this](const WebRequest& r) { return _report(r); });
  router.add("POST", QStringLiteral("/api/client/metrics"), [this](const WebRequest& r) { return _metrics(r); });
  router.add("POST", QStringLiteral("/api/chat/log"), [this](const WebRequest& r) { return _chat_log(r); });
  router.add("POST", QStringLiteral("/api/play/log"), [this](const WebRequest& r) { return _play_log(r); });
  router.add("POST", QStringLiteral("/api/presence"), [this](const WebRequest& r) { return _presence(r); });
  // After the Studio's literal game paths ("mine", "submit", "draft"), which are added first.
  router.add("GET", QStringLiteral("/api/games/*"), [this](const WebRequest& r) { return _game(r); });
}

WebReply ClientRoutes::_login(const WebRequest& r) {
  const auto body = r.json_object();
  if (!body) return not_json();
  // The name is trimmed but the password is not, since blanks may be part of a password.
  const QString name = json_text(body->value(QStringLiteral("username"))).trimmed();
  const QString password = json_text(body->value(QStringLiteral("password")));
  if (name.isEmpty() || password.isEmpty()) return WebReply::error(400, QStringLiteral("Enter your username and password."));
  // The callback turns the outcome into a reply: an account gives a token, a positive wait gives
  // 429, and anything else gives 401. It captures no part of the request, so it does not depend on
  // r still being there when it runs.
  return _c.passwords.check(name, password, r.peer, [this](const PasswordCheck::Outcome& o) {
    if (o.account) return WebReply::json(login_json(_c.data.accounts.issue_token(o.account->id, _c.now()), *o.account));
    if (o.wait > 0) {
      WebReply refused = WebReply::error(429, PasswordCheck::wait_message(o.wait));
      // HTTP reads a plain number here as seconds, so a wait of 30 tells the caller to try again
      // in half a minute.
      refused.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray::number(o.wait)));
      return refused;
    }
    return WebReply::error(401, QStringLiteral("Wrong username or password."));
  });
}

// The reply is the same whether or not the request carried a token, so signing out twice does no
// harm to the caller.
WebReply ClientRoutes::_logout(const WebRequest& r) {
  _c.data.accounts.revoke_token(r.bearer());
  return WebReply::json(QJsonObject{{QStringLiteral("ok"), true}});
}

WebReply ClientRoutes::_handshake(const WebRequest& r) {
  const auto body = r.json_object();
  if (!body) return not_json();
  // The code takes the place of a name and password. Once it yields an account, the reply has the
  // same form as the one for a password sign-in.
  const auto account = _c.data.accounts.redeem_play_code(json_text(body->value(QStringLiteral("code"))).trimmed(), _c.now());
  if (!account) return WebReply::error(401, QStringLiteral("This sign-in link has expired or was used already."));
  return WebReply::json(login_json(_c.data.accounts.issue_token(account->id, _c.now()), *account));
}

WebReply ClientRoutes::_me(const WebRequest& r) {
  const auto account = _c.account(r);
  if (!account) return WebReply::error(401, QStringLiteral("Your sign-in has expired. Sign in again."));
  return WebReply::json(profile_json(*account));
}

WebReply ClientRoutes::_game(const WebRequest& r) {
  const auto game = _c.data.games.by_id(r.param(0));
  // A game that is not approved is shown to its owner alone. Others get the same 404 as for an
  // unknown id, so the reply does not reveal that the game exists.
  if (game && game->status != QLatin1String("approved")) {
    const auto account = _c.account(r);
    if (!account || account->id != game->owner_id) return WebReply::error(404, QStringLiteral("No game has this id."));
  }
  if (!game) return WebReply::error(404, QStringLiteral("No game has this id."));
  return WebReply::json(game_json(*game, _c.data.files));
}

WebReply ClientRoutes::_search(const WebRequest& r) {
  const QString text = r.query_value(QStringLiteral("q")).trimmed().left(100);
  QJsonArray rows;
  for (const Game& g : _c.data.games.search_approved(text, SEARCH_ROWS_MAX)) rows.append(game_json(g, _c.data.files));
  return WebReply::json(QJsonObject{{QStringLiteral("games"), rows}});
}

WebReply ClientRoutes::_home(const WebRequest& r) {
  const auto account = _c.account(r);
  if (!account) return sign_in_first();
  // One reading of the clock serves the whole reply, so sessions and friends are judged at the
  // same moment.
  const qint64 now = _c.now();
  QJsonArray sessions;
  for (const Session& s : _c.data.sessions.live(false, now)) sessions.append(listing_json(s));
  QJsonArray friends;
  for (const qint64 id : _c.data.social.friends_of(account->id)) {
    const auto other = _c.data.accounts.by_id(id);
    // A friend id without an account is left out of the list.
    if (!other) continue;
    const auto seen = _c.data.social.presence(id);
    // The edge counts as online: with a window of 60, a friend seen 60 ago is online and one seen
    // 61 ago is not. A friend with no presence record is offline.
    const bool online = seen && now - seen->seen <= _c.options.presence_window;
    std::optional<Session> in;
    if (online && !seen->session_code.isEmpty()) in = _c.data.sessions.by_code(seen->session_code);
    // A team session or one that is no longer live is dropped. The friend still shows as online,
    // but with playing false and an empty game name and session code.
    if (in && (in->team || !_c.data.sessions.is_live(*in, now))) in.reset();
    friends.append(QJsonObject{
        {QStringLiteral("username"), other->username},
        {QStringLiteral("online"), online},
        {QStringLiteral("playing"), in.has_value()},
        {QStringLiteral("gameName"), in ? in->game_name : QString()},
        {QStringLiteral("sessionCode"), in ? in->code : QString()},
    });
  }
  return WebReply::json(QJsonObject{{QStringLiteral("sessions"), sessions}, {QStringLiteral("friends"), friends}});
}

WebReply ClientRoutes::_report(const WebRequest& r) {
  const auto account = _c.account(r);
  if (!account) return WebReply::error(401, QStringLiteral("Sign in on the site to send reports."));
  const auto body = r.json_object();
  if (!body) return not_json();
  const QString reason = json_text(body->value(QStringLiteral("reason"))).trimmed();
  if (reason.isEmpty()) return WebReply::error(400, QStringLiteral("Describe the problem."));
  const auto target = _c.data.accounts.by_name(r.param(0));
  if (!target) return WebReply::error(404, QStringLiteral("No player is called %1.").arg(r.param(0)));
  // Ids are compared rather than names, so another spelling that finds the same account is still
  // caught.
  if (target->id == account->id) return WebReply::error(400, QStringLiteral("You cannot report yourself."));
  _c.data.activity.add_report(account->id, target->id, reason.left(2000), _c.now());
  return WebReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("Thank you. The report was sent to the moderators.")}});
}

WebReply ClientRoutes::_metrics(const WebRequest& r) {
  // The size is checked before parsing, so an oversized body costs no JSON work.
  if (r.body.size() > METRICS_BODY_MAX) return WebReply::error(413, QStringLiteral("The event is too large."));
  const auto body = r.json_object();
  if (!body) return not_json();
  // Events need no sign-in, so the limit is counted by peer address. A body that is not JSON is
  // refused before this point, while an event without a name has already passed through the
  // window.
  if (!_metrics_rate.allow(r.peer, _c.options.metrics_per_minute, _c.now()))
    return WebReply::error(429, QStringLiteral("Too many events. Try again in a minute."));
  UsageEvent e;
  e.event = json_text(body->value(QStringLiteral("event"))).left(40);
  if (e.event.isEmpty()) return WebReply::error(400, QStringLiteral("The event has no name."));
  e.client_id = json_text(body->value(QStringLiteral("clientId"))).left(64);
  e.platform = json_text(body->value(QStringLiteral("platform"))).left(40);
  e.version = json_text(body->value(QStringLiteral("version"))).left(80);
  e.detail = json_text(body->value(QStringLiteral("detail"))).left(2000);
  // An account is optional here: an event without one is stored with user_id left as the record
  // starts it.
  if (const auto account = _c.account(r)) e.user_id = account->id;
  _c.data.activity.add_usage(e, _c.now(), USAGE_ROWS_KEPT);
  return WebReply::json(QJsonObject{{QStringLiteral("ok"), true}});
}

// The gate shared by chat and play lines. It checks the account first, then the mute, then the
// body, and calls keep once when all three pass. Since keep returns nothing, the reply is ok as
// soon as it has run.
WebReply ClientRoutes::_muted_refused(const WebRequest& r,
                                     const std::function<void(const Account&, const QJsonObject&)>& keep) {
  const auto account = _c.account(r);
  if (!account) return sign_in_first();
  if (account->muted) return WebReply::error(403, MUTED);
  const auto body = r.json_object();
  if (!body) return not_json();
  keep(*account, *body);
  return WebReply::json(QJsonObject{{QStringLiteral("ok"), true}});
}

WebReply ClientRoutes::_chat_log(const WebRequest& r) {
  return _muted_refused(r, [this](const Account& a, const QJsonObject& b) {
    _c.data.activity.add_chat(a.id, json_text(b.value(QStringLiteral("text"))).left(1000),
                              json_text(b.value(QStringLiteral("kind"))).left(20),
                              json_text(b.value(QStringLiteral("to"))).left(40),
                              json_text(b.value(QStringLiteral("gameId"))).left(40),
                              json_text(b.value(QStringLiteral("gameName"))).left(200), _c.now());
  });
}

WebReply ClientRoutes::_play_log(const WebRequest& r) {
  // Play lines pass the same gate, so a muted account gets 403 here too.
  return _muted_refused(r, [this](const Account& a, const QJsonObject& b) {
    _c.data.activity.add_play(a.id, json_text(b.value(QStringLiteral("gameId"))).left(40),
                              json_text(b.value(QStringLiteral("gameName"))).left(200), _c.now());
  });
}

// A player that resolved a game session and then reports being in it has
// joined it as far as the service can see (the game's greeting is peer to peer).
void ClientRoutes::_note_join(const Account& account, const QString& code) {
  // The form of the code is checked first, which spares a database lookup when the player reports
  // no session.
  if (!SessionStore::valid_code(code)) return;
  const auto s = _c.data.sessions.by_code(code);
  // Team sessions, the player's own session and sessions that are no longer live do not count as
  // joins.
  if (!s || s->team || s->host_id == account.id || !_c.data.sessions.is_live(*s, _c.now())) return;
  // Knowing a code is not enough: the account must already be listed as a guest of that session.
  if (_c.data.sessions.is_guest(code, account.id)) _c.data.sessions.note_joined(code, account.id);
}

WebReply ClientRoutes::_presence(const WebRequest& r) {
  const auto account = _c.account(r);
  if (!account) return sign_in_first();
  const auto body = r.json_object();
  if (!body) return not_json();
  // Codes are brought to upper case first, so one sent in lower case is checked and stored in the
  // same form.
  const QString code = json_text(body->value(QStringLiteral("sessionCode"))).trimmed().toUpper();
  // A missing or malformed code still refreshes the presence, but with an empty session. The home
  // lists then show the player as online and not playing.
  _c.data.social.set_presence(account->id, SessionStore::valid_code(code) ? code : QString(), _c.now());
  _note_join(*account, code);
  return WebReply::json(QJsonObject{{QStringLiteral("ok"), true}});
}

}  // namespace zvweb
