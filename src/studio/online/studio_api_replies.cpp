// How each kind reads its answer, and where a failed kind is reported.

#include "studio/online/studio_api.h"

#include "engine/core/console.h"
#include "engine/core/json.h"
#include "engine/core/variant_util.h"

namespace {

// Turns an answer into account changes and a signal. _handle_reply parses the body once and
// branches on the kind, passing sign-in polls to _handle_poll, while _fail_kind reports a failure
// whose text is already made. Account state is changed before the matching signal goes out, so
// listeners read the new state. Neither switch has a default branch, so a new Kind needs a case in
// both.
QString text_of(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toString() : QString(); }

// The reply's `message`, else the default sentence.
QString message_or(const QVariantMap& data, const char* fallback) {
  // A missing, null or empty message gives the default. So does a body that was not a JSON object,
  // because the caller then passes an empty map.
  const QString m = text_of(data.value(QStringLiteral("message")));
  return m.isEmpty() ? QString::fromUtf8(fallback) : m;
}

// Gives an empty map when the reply has no game object, so listeners must cope with a game without
// fields.
QVariantMap game_of(const QVariantMap& data) {
  const QVariant g = data.value(QStringLiteral("game"));
  return engine::is_map(g) ? g.toMap() : QVariantMap();
}

constexpr const char* SESSION_EXPIRED = "Session expired. Sign in again.";

}  // namespace

// The tag matters only for TeamVerify, whose signal carries the ticket and drops the text. A
// failed TeamDelete is only logged.
void StudioApi::_fail_kind(Kind kind, const QString& text, const QString& tag) {
  switch (kind) {
    case Kind::AuthStart:
    case Kind::AuthPoll: Q_EMIT auth_failed(text); break;
    case Kind::Profile: Q_EMIT profile_failed(text); break;
    case Kind::Games: Q_EMIT games_failed(text); break;
    case Kind::Submit:
    case Kind::Edit:
    case Kind::Delete: Q_EMIT game_action_failed(text); break;
    // Reported as not stale: only a 404 or 409 from the site, read in _handle_reply, marks a draft
    // as stale.
    case Kind::Draft: Q_EMIT project_save_failed(text, false); break;
    case Kind::Cosmetic: Q_EMIT cosmetic_submit_failed(text); break;
    case Kind::TeamContacts: Q_EMIT team_contacts_failed(text); break;
    case Kind::TeamSessions: Q_EMIT team_sessions_failed(text); break;
    case Kind::TeamCreate:
    case Kind::TeamResolve:
    case Kind::TeamHeartbeat: Q_EMIT team_session_failed(text); break;
    case Kind::TeamDelete: engine::print_warning(QStringLiteral("StudioApi: ") + text); break;
    case Kind::TeamVerify: Q_EMIT team_guest_refused(tag); break;
    case Kind::Download: Q_EMIT game_download_failed(text); break;
  }
}

void StudioApi::_handle_poll(int status, const QVariantMap& data) {
  const QString state = text_of(data.value(QStringLiteral("status")));
  const QString user_code = text_of(data.value(QStringLiteral("userCode")));
  // A 429 means polling too fast, not a refused sign-in, so waiting goes on. The user code may be
  // empty in that case.
  if (status == 429 || (status == 200 && state == QLatin1String("pending"))) {
    Q_EMIT auth_pending(user_code);
  } else if (status == 200 && state == QLatin1String("ok")) {
    // Must come before the signal, so that listeners of auth_succeeded find the account already
    // signed in.
    apply_login(data);
    Q_EMIT auth_succeeded(data);
  } else if (status == 410) {
    Q_EMIT auth_expired(message_or(data, "The sign-in code has expired. Start again."));
  } else {
    // Also reached by a 200 whose state is neither "pending" nor "ok", so an unknown state ends
    // the sign-in instead of leaving it waiting.
    Q_EMIT auth_failed(message_or(data, "Sign-in failed."));
  }
}

void StudioApi::_handle_reply(Kind kind, int status, const QByteArray& body, const QString& tag) {
  const QVariant parsed = engine::Json::parse_or_null(body);
  // A reply that is no JSON object, such as an HTML error page sent with a 502, becomes an empty
  // map, and the default sentences below apply.
  const QVariantMap data = engine::is_map(parsed) ? parsed.toMap() : QVariantMap();
  // Success is exactly 200. Only Cosmetic widens this, by also taking 201.
  const bool ok = status == 200;
  switch (kind) {
    case Kind::AuthStart:
      if (ok) Q_EMIT auth_started(data);
      else Q_EMIT auth_failed(message_or(data, "Could not start sign-in."));
      break;
    case Kind::AuthPoll: _handle_poll(status, data); break;
    case Kind::Profile:
      if (ok) {
        const QVariant name = data.value(QStringLiteral("username"));
        const QVariant rank = data.value(QStringLiteral("role"));
        // A missing or null name or role keeps the value already held, while a flag missing from
        // the reply falls back to false.
        if (name.isValid() && !name.isNull()) username = name.toString();
        if (rank.isValid() && !rank.isNull()) role = rank.toString();
        blacklisted = engine::vget_bool(data, QStringLiteral("blacklisted"), false);
        publish_whitelist = engine::vget_bool(data, QStringLiteral("publishWhitelist"), false);
        email_verified = engine::vget_bool(data, QStringLiteral("emailVerified"), false);
        save_config();
        Q_EMIT profile_loaded(data);
      } else if (status == 401) {
        // Uses logout, not sign_out: the site has already refused this token, so there is nothing
        // left to end there. The account is forgotten before the failure is signalled.
        logout();
        Q_EMIT profile_failed(QString::fromLatin1(SESSION_EXPIRED));
      } else {
        Q_EMIT profile_failed(message_or(data, "Could not load the account."));
      }
      break;
    case Kind::Games:
      // The one kind whose answer is a bare list, so it reads parsed rather than data. A 200
      // holding anything else falls through to the general failure.
      if (ok && engine::is_list(parsed)) {
        Q_EMIT games_loaded(parsed.toList());
      } else if (status == 401) {
        logout();
        Q_EMIT games_failed(QString::fromLatin1(SESSION_EXPIRED));
      } else {
        Q_EMIT games_failed(message_or(data, "Could not load your games."));
      }
      break;
    case Kind::Submit:
      if (ok) Q_EMIT game_submitted(message_or(data, "Game submitted for review!"));
      else Q_EMIT game_action_failed(message_or(data, "Could not publish the game."));
      break;
    case Kind::Cosmetic:
      if (ok || status == 201) {
        Q_EMIT cosmetic_submitted(message_or(data, "Accessory sent for moderation."));
      } else if (status == 401) {
        logout();
        Q_EMIT cosmetic_submit_failed(QStringLiteral("Session expired. Sign in to Studio again."));
      } else {
        Q_EMIT cosmetic_submit_failed(message_or(data, "Could not submit the accessory."));
      }
      break;
    case Kind::Edit:
      if (ok) Q_EMIT game_saved(message_or(data, "Game updated."), game_of(data));
      else Q_EMIT game_action_failed(message_or(data, "Could not update the game."));
      break;
    case Kind::Draft:
      // The second argument of project_save_failed is true for 404 and 409, which tells the
      // listener that the remembered draft no longer fits the one on the site. A 500, for example,
      // gives false, and the same draft can be tried again.
      if (ok) Q_EMIT project_saved(game_of(data));
      else Q_EMIT project_save_failed(message_or(data, "Could not save the project to the server."),
                                      status == 404 || status == 409);
      break;
    case Kind::Delete:
      // A deletion shares game_saved with Edit. Its empty map is how a listener can tell that no
      // game came back.
      if (ok) Q_EMIT game_saved(QStringLiteral("Game deleted."), QVariantMap());
      else Q_EMIT game_action_failed(message_or(data, "Could not delete the game."));
      break;
    case Kind::TeamContacts:
      if (ok) {
        Q_EMIT team_contacts_loaded(data);
      } else if (status == 401) {
        logout();
        Q_EMIT team_contacts_failed(QString::fromLatin1(SESSION_EXPIRED));
      } else {
        Q_EMIT team_contacts_failed(message_or(data, "Could not load contacts."));
      }
      break;
    case Kind::TeamSessions:
      if (ok) {
        // A missing or malformed "sessions" value is treated as no sessions, not as a failure.
        const QVariant rows = data.value(QStringLiteral("sessions"));
        Q_EMIT team_sessions_loaded(engine::is_list(rows) ? rows.toList() : QVariantList());
      } else if (status == 401) {
        logout();
        Q_EMIT team_sessions_failed(QString::fromLatin1(SESSION_EXPIRED));
      } else {
        Q_EMIT team_sessions_failed(message_or(data, "Could not load Raru Vivudi sessions."));
      }
      break;
    case Kind::TeamCreate:
      if (ok) Q_EMIT team_session_created(data);
      else Q_EMIT team_session_failed(message_or(data, "Could not start the Raru Vivudi session."));
      break;
    case Kind::TeamResolve:
      // A 401 here leaves the account signed in: the session may just want a sign-in.
      if (ok) Q_EMIT team_session_resolved(data);
      else if (status == 401) Q_EMIT team_session_failed(message_or(data, "Sign in to join this session."));
      else Q_EMIT team_session_failed(message_or(data, "Could not join the session."));
      break;
    case Kind::TeamHeartbeat:
      if (ok) Q_EMIT team_heartbeat_ok(data);
      else if (status == 410) Q_EMIT team_session_failed(message_or(data, "The Raru Vivudi session expired."));
      else engine::print_warning(QStringLiteral("Raru Vivudi: heartbeat failed with HTTP %1").arg(status));
      break;
    case Kind::TeamDelete:
      if (!ok) engine::print_warning(QStringLiteral("Raru Vivudi: could not delete the session."));
      break;
    // The braces keep name local to this case; without them the jump to the Download case would
    // cross its initialisation and not compile.
    case Kind::TeamVerify: {
      // A guest is accepted only on a 200 that names an account. A 200 without a username counts
      // as refused, so a ticket is never verified for an empty name.
      const QString name = ok ? text_of(data.value(QStringLiteral("username"))) : QString();
      if (name.isEmpty()) Q_EMIT team_guest_refused(tag);
      else Q_EMIT team_guest_verified(tag, name);
      break;
    }
    // Nothing to read here: the downloaded body goes to a file, which _on_download checks.
    case Kind::Download: break;
  }
}
