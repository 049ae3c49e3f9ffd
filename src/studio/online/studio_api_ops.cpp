// The web operations: each one's path, form, body and time-out, and the
// checks made before a request while signed out.

#include "studio/online/studio_api.h"

#include "client/client_api.h"
#include "engine/core/json.h"
#include "studio/online/multipart_body.h"

namespace {

// Turns each operation into a Call and hands it to _send through one of three helpers, for JSON,
// multipart or body-less requests; verify_team_guest builds its own. The Kind set here later
// decides which signals carry the answer, so it must match the operation. Operations that check
// for a sign-in emit their signal before returning, so listeners must be connected before the
// call. Ids and codes placed in a path pass through this encoding, as a slash or question mark in
// one would otherwise change the address.
QString encoded(const QString& text) { return ClientApi::percent_encode(text); }

// Wraps each name as a QVariant for the JSON writer; order and duplicates are kept.
QVariantList nick_list(const QStringList& nicks) {
  QVariantList out;
  for (const QString& n : nicks) out.append(n);
  return out;
}

}  // namespace

// Leaves the default time-out of 20 seconds, an empty tag and an unmarked body. A call that needs
// any of these changed has to fill in its own Call.
void StudioApi::_send_json(Kind kind, const QByteArray& method, const QString& path, const QVariantMap& payload) {
  Call c;
  c.kind = kind;
  c.method = method;
  c.path = path;
  c.form = Form::Json;
  c.body = engine::Json::write(payload);
  _send(c);
}

// Sends no body and keeps the default Read form. The deletes use it too, so the method is a
// parameter.
void StudioApi::_send_read(Kind kind, const QByteArray& method, const QString& path) {
  Call c;
  c.kind = kind;
  c.method = method;
  c.path = path;
  _send(c);
}

// The body is built into the Call here, so the caller's form may go out of scope afterwards. The
// content type must come from the same form, because it names the boundary that separates the
// parts. Uploads get 180 seconds instead of 20.
void StudioApi::_send_multipart(Kind kind, const QString& path, const MultipartBody& form) {
  Call c;
  c.kind = kind;
  c.method = "POST";
  c.path = path;
  c.form = Form::Multipart;
  c.body = form.build();
  c.content_type = form.content_type();
  c.timeout = UPLOAD_TIMEOUT;
  _send(c);
}

void StudioApi::start_auth() {
  _send_json(Kind::AuthStart, "POST", QStringLiteral("/api/studio/auth/start"), QVariantMap());
}

// Asks once. Nothing here repeats the question, so after auth_pending the caller has to poll again
// with the same device code.
void StudioApi::poll_auth(const QString& device_code) {
  _send_json(Kind::AuthPoll, "POST", QStringLiteral("/api/studio/auth/poll"),
             QVariantMap{{QStringLiteral("deviceCode"), device_code}});
}

void StudioApi::fetch_profile() {
  if (!is_logged_in()) {
    Q_EMIT profile_failed(QStringLiteral("Sign in first."));
    return;
  }
  _send_read(Kind::Profile, "GET", QStringLiteral("/api/auth/me"));
}

// Signed out counts as having no games: listeners get an empty list through games_loaded, not a
// failure.
void StudioApi::fetch_my_games() {
  if (!is_logged_in()) {
    Q_EMIT games_loaded(QVariantList());
    return;
  }
  _send_read(Kind::Games, "GET", QStringLiteral("/api/games/mine"));
}

void StudioApi::submit_game(const QString& game_name, const QString& description, const QString& world_path,
                            const QString& cover_path, const QStringList& screenshots, const QString& clan_id) {
  MultipartBody form;
  form.add_field(QStringLiteral("name"), game_name);
  form.add_field(QStringLiteral("description"), description);
  // The clan field is left out altogether when no clan is given, unlike the optional ids in
  // save_project_draft, which are passed on even when empty.
  if (!clan_id.isEmpty()) form.add_field(QStringLiteral("clanId"), clan_id);
  form.add_file(QStringLiteral("gameFile"), world_path);
  form.add_file(QStringLiteral("image"), cover_path);
  // Every screenshot goes under the same field name, in list order.
  for (const QString& shot : screenshots) form.add_file(QStringLiteral("screenshots"), shot);
  _send_multipart(Kind::Submit, QStringLiteral("/api/games/submit"), form);
}

// The id goes into the path, not the form. Cover and world default to empty paths, which are
// handed to add_file as they are.
void StudioApi::edit_game(const QString& game_id, const QString& game_name, const QString& description,
                          const QString& cover_path, const QStringList& screenshots, const QString& world_path) {
  MultipartBody form;
  form.add_field(QStringLiteral("name"), game_name);
  form.add_field(QStringLiteral("description"), description);
  form.add_file(QStringLiteral("gameFile"), world_path);
  form.add_file(QStringLiteral("image"), cover_path);
  for (const QString& shot : screenshots) form.add_file(QStringLiteral("screenshots"), shot);
  _send_multipart(Kind::Edit, QStringLiteral("/api/games/") + encoded(game_id) + QStringLiteral("/edit"), form);
}

void StudioApi::save_project_draft(const QString& game_id, const QString& game_name, const QString& description,
                                   const QString& world_path, const QString& copy_of) {
  MultipartBody form;
  form.add_field(QStringLiteral("name"), game_name);
  form.add_field(QStringLiteral("description"), description);
  // Here the id is a form field, so the address is the same whichever game is saved.
  form.add_field(QStringLiteral("gameId"), game_id);
  form.add_field(QStringLiteral("copyOf"), copy_of);
  form.add_file(QStringLiteral("gameFile"), world_path);
  _send_multipart(Kind::Draft, QStringLiteral("/api/games/draft"), form);
}

// Success comes back through game_saved with an empty game map, and failure through
// game_action_failed.
void StudioApi::delete_game(const QString& game_id) {
  _send_read(Kind::Delete, "DELETE", QStringLiteral("/api/games/") + encoded(game_id));
}

// The kind parameter is the accessory's own form field; Kind::Cosmetic is what routes the answer.
// Without a sign-in the model file is not even added to a form.
void StudioApi::submit_cosmetic(const QString& kind, const QString& name, const QString& category,
                                const QString& model_path) {
  if (!is_logged_in()) {
    Q_EMIT cosmetic_submit_failed(QStringLiteral("Sign in to Studio to publish an accessory."));
    return;
  }
  MultipartBody form;
  form.add_field(QStringLiteral("kind"), kind);
  form.add_field(QStringLiteral("name"), name);
  if (!category.isEmpty()) form.add_field(QStringLiteral("category"), category);
  form.add_file(QStringLiteral("file"), model_path);
  _send_multipart(Kind::Cosmetic, QStringLiteral("/api/cosmetics"), form);
}

void StudioApi::fetch_team_contacts() {
  if (!is_logged_in()) {
    Q_EMIT team_contacts_failed(QStringLiteral("Sign in to Studio first."));
    return;
  }
  _send_read(Kind::TeamContacts, "GET", QStringLiteral("/api/team/contacts"));
}

void StudioApi::fetch_team_sessions() {
  if (!is_logged_in()) {
    Q_EMIT team_sessions_failed(QStringLiteral("Sign in to Studio first."));
    return;
  }
  _send_read(Kind::TeamSessions, "GET", QStringLiteral("/api/team/sessions"));
}

// The game id and project name are sent as empty strings when the caller gives none, so both keys
// are present in the body.
void StudioApi::create_team_session(int port, const QStringList& members, const QStringList& viewers,
                                    const QString& game_id, const QString& project_name) {
  _send_json(Kind::TeamCreate, "POST", QStringLiteral("/api/sessions"),
             QVariantMap{{QStringLiteral("port"), port},
                         {QStringLiteral("team"), true},
                         {QStringLiteral("teamMembers"), nick_list(members)},
                         {QStringLiteral("teamViewers"), nick_list(viewers)},
                         {QStringLiteral("gameId"), game_id},
                         {QStringLiteral("projectName"), project_name}});
}

void StudioApi::resolve_team_session(const QString& code) {
  _send_read(Kind::TeamResolve, "GET", QStringLiteral("/api/sessions/") + encoded(code));
}

// Both lists are sent in full with each heartbeat, not as changes since the last one, so the
// caller must pass the current members and viewers every time.
void StudioApi::heartbeat_team_session(const QString& code, int players, const QStringList& members,
                                       const QStringList& viewers) {
  _send_json(Kind::TeamHeartbeat, "POST", QStringLiteral("/api/sessions/") + encoded(code) + QStringLiteral("/heartbeat"),
             QVariantMap{{QStringLiteral("players"), players},
                         {QStringLiteral("teamMembers"), nick_list(members)},
                         {QStringLiteral("teamViewers"), nick_list(viewers)}});
}

void StudioApi::delete_team_session(const QString& code) {
  _send_read(Kind::TeamDelete, "DELETE", QStringLiteral("/api/sessions/") + encoded(code));
}

// Built by hand because _send_json sets neither the tag nor the secret mark. The ticket serves
// twice: in the body it is the question, and as the tag it comes back with team_guest_verified or
// team_guest_refused. That lets the host match answers to guests while several checks are in
// flight.
void StudioApi::verify_team_guest(const QString& code, const QString& ticket) {
  Call c;
  c.kind = Kind::TeamVerify;
  c.method = "POST";
  c.path = QStringLiteral("/api/sessions/") + encoded(code) + QStringLiteral("/verify");
  c.form = Form::Json;
  c.body = engine::Json::write(QVariantMap{{QStringLiteral("ticket"), ticket}});
  c.tag = ticket;
  c.secret_body = true;
  _send(c);
}
