// The account, studio.cfg with the token in the credential store, and the
// life of a request from its start to its completion.

#include "studio/online/studio_api.h"

#include "client/web_failure_text.h"
#include "engine/core/config_file.h"
#include "engine/core/console.h"
#include "engine/core/paths.h"
#include "engine/core/variant_util.h"
#include "engine/platform/credential_store.h"

#include <QFile>
#include <QUrl>

using engine::HttpRequest;

namespace {

// Missing and null values both become an empty string, so callers need to test for isEmpty()
// alone.
QString text_of(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toString() : QString(); }

QString data_file(const char* name) { return engine::Paths::user_data_file(QString::fromLatin1(name)); }

}  // namespace

StudioApi::StudioApi(const QString& name) : engine::Node(name) {}

// Each release disconnects the request before cancelling it, so _on_finished cannot change the
// list while this loop walks it.
StudioApi::~StudioApi() {
  for (const Pending& p : _requests) _release(p.request);
  _requests.clear();
}

// There is no default label, which lets a compiler that checks switches point out a Kind added
// without a name; a value outside the list gives a null string.
QString StudioApi::kind_name(Kind kind) {
  switch (kind) {
    case Kind::AuthStart: return QStringLiteral("auth_start");
    case Kind::AuthPoll: return QStringLiteral("auth_poll");
    case Kind::Profile: return QStringLiteral("profile");
    case Kind::Games: return QStringLiteral("games");
    case Kind::Submit: return QStringLiteral("submit");
    case Kind::Cosmetic: return QStringLiteral("cosmetic");
    case Kind::Edit: return QStringLiteral("edit");
    case Kind::Draft: return QStringLiteral("draft");
    case Kind::Delete: return QStringLiteral("delete");
    case Kind::TeamContacts: return QStringLiteral("team_contacts");
    case Kind::TeamSessions: return QStringLiteral("team_sessions");
    case Kind::TeamCreate: return QStringLiteral("team_create");
    case Kind::TeamResolve: return QStringLiteral("team_resolve");
    case Kind::TeamHeartbeat: return QStringLiteral("team_heartbeat");
    case Kind::TeamDelete: return QStringLiteral("team_delete");
    case Kind::TeamVerify: return QStringLiteral("team_verify");
    case Kind::Download: return QStringLiteral("download");
  }
  return QString();
}

void StudioApi::enter_tree() {
  // Entering the tree again keeps the account as it is now instead of reading the file over it.
  if (_config_loaded) return;
  _config_loaded = true;
  load_config();
}

void StudioApi::exit_tree() {
  // Nothing answers the requests still out.
  const QList<Pending> pending = _requests;
  _requests.clear();
  for (const Pending& p : pending) {
    _release(p.request);
    if (!p.temp_path.isEmpty()) QFile::remove(p.temp_path);
  }
}

// ---------------------------------------------------------------- account

void StudioApi::load_config() {
  engine::ConfigFile cfg;
  const QString path = data_file(CONFIG_PATH);
  if (cfg.load(path) != engine::ConfigFile::LoadResult::Ok) {
    // The Studio's site is its own setting: the Client's file is not read.
    site_url = QString::fromLatin1(DEFAULT_SITE);
    // The Studio starts signed out.
    token.clear();
    username.clear();
    role.clear();
    blacklisted = publish_whitelist = email_verified = false;
    return;
  }
  const QString s = QString::fromLatin1(SECTION);
  site_url = text_of(cfg.get_value(s, QStringLiteral("site_url"), QString::fromLatin1(DEFAULT_SITE)));
  username = text_of(cfg.get_value(s, QStringLiteral("username"), QString()));
  role = text_of(cfg.get_value(s, QStringLiteral("role"), QString()));
  // These flags are not kept in the file, so they start false on each load.
  blacklisted = publish_whitelist = email_verified = false;
  token.clear();

  // A token written by an older version leaves the file at once and goes
  // into the credential store.
  if (cfg.has_section_key(s, QStringLiteral("token"))) {
    const QString legacy = text_of(cfg.get_value(s, QStringLiteral("token")));
    cfg.erase_section_key(s, QStringLiteral("token"));
    cfg.save(path);
    if (!legacy.isEmpty()) {
      // Still the token when the store holds one of its own: the store's wins
      // once it answers.
      token = legacy;
      _load_token_from_store(legacy);
      return;
    }
  }
  _load_token_from_store(QString());
}

// Asks the credential store for the token and returns before relying on an answer; the callback
// fills in the token. Until then _token_pending tells save_config() that an empty token means "not
// known yet" rather than "signed out".
void StudioApi::_load_token_from_store(const QString& legacy) {
  _token_pending = true;
  // The callback compares this copy with the current count. If a sign-in raises it from 0 to 1
  // while the read is out, the answer still carries 0 and leaves the new token alone.
  const int epoch = _account_epoch;
  engine::CredentialStore::instance()->read(
      QString::fromLatin1(CREDENTIAL_SERVICE), QString::fromLatin1(CREDENTIAL_ACCOUNT),
      [this, epoch, legacy](bool found, const QString& secret) {
        _token_pending = false;
        // A sign-in or sign-out of this run since then decides.
        if (epoch == _account_epoch) {
          if (found && !secret.isEmpty()) {
            token = secret;
          } else if (!legacy.isEmpty()) {
            // The old token is copied over when the store has none; the token field already holds
            // it, set by load_config().
            engine::CredentialStore::instance()->save(QString::fromLatin1(CREDENTIAL_SERVICE),
                                                      QString::fromLatin1(CREDENTIAL_ACCOUNT), legacy);
            engine::print(QStringLiteral("StudioApi: moved the saved sign-in into the credential store"));
          }
        }
        // Emitted whether a token was found or not, and also when the answer came too late to be
        // used, so a listener is not left waiting.
        Q_EMIT token_loaded();
      },
      this);
}

// Writes the site, name and role to the file and the token to the credential store alone. The file
// is built from an empty ConfigFile, so these three keys are all it holds afterwards.
void StudioApi::save_config() {
  engine::ConfigFile cfg;
  const QString s = QString::fromLatin1(SECTION);
  cfg.set_value(s, QStringLiteral("site_url"), site_url);
  cfg.set_value(s, QStringLiteral("username"), username);
  cfg.set_value(s, QStringLiteral("role"), role);
  if (!cfg.save(data_file(CONFIG_PATH)))
    engine::print_warning(QStringLiteral("StudioApi: cannot write ") + data_file(CONFIG_PATH));
  // Before the stored token has arrived, an empty field says nothing about it.
  if (token.isEmpty() && _token_pending) return;
  auto* store = engine::CredentialStore::instance();
  // At this point an empty token does mean signed out, so the stored one is removed and does not
  // come back at the next start.
  if (token.isEmpty()) {
    store->remove(QString::fromLatin1(CREDENTIAL_SERVICE), QString::fromLatin1(CREDENTIAL_ACCOUNT));
  } else {
    store->save(QString::fromLatin1(CREDENTIAL_SERVICE), QString::fromLatin1(CREDENTIAL_ACCOUNT), token);
  }
}

void StudioApi::apply_login(const QVariantMap& data) {
  // Raising the count and clearing the pending mark must come before save_config(): a store read
  // still under way can then no longer replace this token.
  ++_account_epoch;
  _token_pending = false;
  token = text_of(data.value(QStringLiteral("token")));
  const QVariant user_value = data.value(QStringLiteral("user"));
  // An answer without a user map is taken as an empty one: blank name and role, and both flags
  // false.
  const QVariantMap user = engine::is_map(user_value) ? user_value.toMap() : QVariantMap();
  username = text_of(user.value(QStringLiteral("username")));
  role = text_of(user.value(QStringLiteral("role")));
  blacklisted = engine::vget_bool(user, QStringLiteral("blacklisted"), false);
  publish_whitelist = engine::vget_bool(user, QStringLiteral("publishWhitelist"), false);
  save_config();
}

// Clears the account in memory only. The raised count also keeps a late answer of the store from
// signing the user in again.
void StudioApi::_forget_account() {
  ++_account_epoch;
  _token_pending = false;
  token.clear();
  username.clear();
  role.clear();
  blacklisted = publish_whitelist = email_verified = false;
}

// Signs out on this machine without telling the site; sign_out() does both.
void StudioApi::logout() {
  _forget_account();
  save_config();
}

void StudioApi::sign_out() {
  // Has to run before logout(), which clears the token this request needs.
  _revoke_token();
  logout();
}

// Ends the token on the site as well; nobody waits for the answer.
void StudioApi::_revoke_token() {
  const QString address = _address(QStringLiteral("/api/auth/logout"));
  // Without a token there is nothing to end, and the token is not sent to an address that
  // secure_for_secrets() turns down.
  if (token.isEmpty() || !HttpRequest::secure_for_secrets(QUrl(address))) return;
  HttpRequest* req = _new_request(10.0);
  req->set_header("Content-Type", "application/json");
  req->set_bearer_token(token);
  // This request is not entered in _requests, so exit_tree() does not cancel it and it deletes
  // itself when finished. As a child of this node it still ends with the node.
  connect(req, &HttpRequest::finished, req, &QObject::deleteLater);
  if (!req->post(QUrl(address, QUrl::TolerantMode), "{}")) req->deleteLater();
}

// ---------------------------------------------------------------- requests

QString StudioApi::_address(const QString& path) const {
  // Slashes at the end of the site are dropped because the paths bring their own: a site ending in
  // "//" joined with "/api/auth/logout" has a single slash between them.
  QString base = site_url.trimmed();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base + path;
}

HttpRequest* StudioApi::_new_request(double timeout) {
  auto* req = new HttpRequest(this);
  req->set_timeout(timeout);
  // Answers are read as they come: the token never follows a redirect away.
  req->set_redirects(HttpRequest::Redirects::Never);
  return req;
}

// Starts one call and records it in _requests, where _on_finished() later finds its kind and tag.
// Failures before or at the start are reported through _fail_kind() and leave no entry behind.
void StudioApi::_send(const Call& call) {
  const QString address = _address(call.path);
  // Checked before a request is made, so there is nothing to release on this path.
  if (!address.startsWith(QLatin1String("http://")) && !address.startsWith(QLatin1String("https://"))) {
    _fail_kind(call.kind, QString::fromLatin1(WebFailureText::NOT_WEB_ADDRESS) + QLatin1Char('.'));
    return;
  }
  HttpRequest* req = _new_request(call.timeout);
  switch (call.form) {
    case Form::Json:
      req->set_header("Content-Type", "application/json");
      req->set_header("Accept", "application/json");
      break;
    case Form::Read: req->set_header("Accept", "application/json"); break;
    case Form::Multipart:
      req->set_header("Accept", "application/json");
      // The caller supplies the type here because it carries the boundary that its body was built
      // with.
      req->set_header("Content-Type", call.content_type);
      break;
  }
  if (!token.isEmpty()) req->set_bearer_token(token);
  if (call.secret_body) req->set_secret_body(true);
  Pending p;
  p.request = req;
  p.kind = call.kind;
  p.tag = call.tag;
  // Entered and connected before send(): _on_finished() ignores a request it cannot find in the
  // list, so an answer arriving during send() would otherwise be lost.
  _requests.append(p);
  connect(req, &HttpRequest::finished, this,
          [this, req](const HttpRequest::Response& response) { _on_finished(req, response); });
  if (!req->send(call.method, QUrl(address, QUrl::TolerantMode), call.body)) {
    const HttpRequest::StartError why = req->start_error();
    // The entry and the connection go before the failure is reported, so this request cannot reach
    // _on_finished() afterwards.
    _take(req, nullptr);
    _release(req);
    _fail_kind(call.kind, WebFailureText::cannot_start(address, why) + QLatin1Char('.'), call.tag);
  }
}

// Removes the entry of a request and copies it to out, which may be null. Since the entry is gone
// after the first call, a request is completed at most once; false means it was already taken or
// dropped.
bool StudioApi::_take(HttpRequest* request, Pending* out) {
  for (qsizetype i = 0; i < _requests.size(); ++i) {
    if (_requests[i].request == request) {
      if (out) *out = _requests[i];
      _requests.removeAt(i);
      return true;
    }
  }
  return false;
}

void StudioApi::_release(HttpRequest* request) {
  if (!request) return;
  // Disconnecting comes first, so a finished signal caused by cancel() does not come back to this
  // object as an answer.
  request->disconnect(this);
  request->cancel();
  // Deletion is left to the event loop, as the request may still be on the call stack.
  request->deleteLater();
}

void StudioApi::_on_finished(HttpRequest* request, const HttpRequest::Response& response) {
  Pending p;
  // A request no longer in the list has been dealt with, so its signal is ignored.
  if (!_take(request, &p)) return;
  request->disconnect(this);
  request->deleteLater();
  // Downloads leave before the result is looked at: _on_download() receives failed transfers as
  // well as good ones.
  if (p.kind == Kind::Download) {
    _on_download(p, response);
    return;
  }
  // This covers failures of the transfer itself; for the rest the HTTP status is handed to
  // _handle_reply() unjudged.
  if (response.result != HttpRequest::Result::Ok) {
    // One lost heartbeat must not end a hosted session: only 410 does.
    if (p.kind == Kind::TeamHeartbeat) {
      engine::print_warning(QStringLiteral("Raru Vivudi: heartbeat failed with HTTP 0"));
      return;
    }
    _fail_kind(p.kind, WebFailureText::transport(response.result), p.tag);
    return;
  }
  _handle_reply(p.kind, response.status, response.body, p.tag);
}
