/*
 * Keeps one desired activity and passes it to a rich-presence client when it changes. The set_*
 * methods build the activity and hand it to _set_desired, which clips the texts and calls _push.
 * That sends it only if a client exists, the preference is on and the key differs from the last
 * one sent. Setting an activity before starting works too, because _start pushes what is already
 * desired. apply_settings carries a changed preference to the client.
 */
#include "shell/discord_presence.h"

#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "shell/local_rich_presence.h"
#include "shell/settings.h"
#include "shell/start_session.h"

#include <QDateTime>

#ifndef ZOLVAR_PRESENCE_APP_ID
#define ZOLVAR_PRESENCE_APP_ID ""
#endif

const char* const DiscordPresence::APP_ID = ZOLVAR_PRESENCE_APP_ID;
const char* const DiscordPresence::STUDIO_APP_ID = ZOLVAR_PRESENCE_APP_ID;

namespace {

qint64 unix_now() { return QDateTime::currentSecsSinceEpoch(); }

// An unknown or empty mode reads as single player. A negative count means "not known" and adds
// nothing, as does an empty or "offline" mode: ("join", 1) gives "Online • 1 player", ("host", -1)
// gives just "Hosting".
QString playing_state(const QString& mode, int players) {
  QString state;
  if (mode == QLatin1String("host")) state = QStringLiteral("Hosting");
  else if (mode == QLatin1String("join") || mode == QLatin1String("online")) state = QStringLiteral("Online");
  else state = QStringLiteral("Singleplayer");
  if (players >= 0 && !mode.isEmpty() && mode != QLatin1String("offline")) {
    state += QStringLiteral(" \u2022 ") + QString::number(players) +
             (players == 1 ? QStringLiteral(" player") : QStringLiteral(" players"));
  }
  return state;
}

}  // namespace

DiscordPresence::DiscordPresence(ClientFactory make_client, std::function<bool()> has_display)
    : engine::Node(QString::fromLatin1(NODE_NAME)),
      _make_client(std::move(make_client)),
      _has_display(std::move(has_display)) {
  if (!_make_client) _make_client = [](const QString& id) -> RichPresenceClient* { return new LocalRichPresence(id); };
}

// An empty application id rules presence out before any display check. A given check replaces the
// tree's; without one the node must already be in a tree.
bool DiscordPresence::is_available() const {
  if (_app_id.isEmpty()) return false;
  if (_has_display) return _has_display();
  return tree() && !tree()->is_headless();
}

void DiscordPresence::start() { _start(QString::fromLatin1(APP_ID), false); }

void DiscordPresence::start_studio() {
  // The Client build never shows the Studio's presence.
  if (StartSession::is_client_build()) {
    _blocked = true;
    return;
  }
  _start(QString::fromLatin1(STUDIO_APP_ID), true);
}

void DiscordPresence::_start(const QString& app_id, bool for_studio) {
  // Stored before the early return, so that apply_settings can start with the same id and role
  // once the preference is switched on.
  _app_id = app_id;
  _for_studio = for_studio;
  if (_blocked || !is_available() || !Settings::get_discord_presence() || _client) return;
  _created_at = unix_now();
  _client = _make_client(app_id);
  connect(_client, &RichPresenceClient::connected, this, [](const QVariantMap& user) {
    const QString name = user.value(QStringLiteral("username")).toString();
    engine::print(QStringLiteral("🎮 Discord Rich Presence: connected as ") + (name.isEmpty() ? QStringLiteral("?") : name));
  });
  add_child(_client);
  _sent_key.clear();
  // A scene may have set its activity before the client existed; with the sent key cleared, it
  // goes out now.
  _push();
  engine::print(QStringLiteral("🎮 Discord Rich Presence: connecting (app ") + app_id + QLatin1Char(')'));
}

void DiscordPresence::_push() {
  // While the switch is off the client stays but shows nothing, whatever the
  // scenes keep setting.
  if (!_client || _desired.is_empty() || _desired.key == _sent_key || !Settings::get_discord_presence()) return;
  _sent_key = _desired.key;
  _client->show_activity(_desired.to_map(QString::fromLatin1(LARGE_IMAGE), QString::fromLatin1(LARGE_TEXT)));
}

void DiscordPresence::_set_desired(PresenceActivity activity) {
  activity.details = PresenceActivity::clip(activity.details);
  activity.state = PresenceActivity::clip(activity.state);
  _desired = std::move(activity);
  _push();
}

void DiscordPresence::apply_settings() {
  if (_blocked) return;
  if (!Settings::get_discord_presence()) {
    if (_client) _client->clear_activity();
    // Forgetting the key makes the same activity count as unsent, so switching the preference back
    // on shows it again.
    _sent_key.clear();
    return;
  }
  if (!_client) {
    _start(_app_id, _for_studio);  // shows the desired activity once made
    return;
  }
  _sent_key.clear();
  _push();
}

void DiscordPresence::set_menu() {
  // Ends the play session, so the next set_playing starts its clock afresh.
  _play_start = 0;
  _set_desired({QStringLiteral("In the main menu"), QStringLiteral("Waiting for a game"), 0, QStringLiteral("menu")});
}

void DiscordPresence::set_studio(const QString& project_name) {
  const QString name = project_name.trimmed();
  // The key leaves the time out: setting the same project again sends nothing, even where the
  // fallback time has moved on.
  _set_desired({QStringLiteral("In Zolvar Studio"), name.isEmpty() ? QStringLiteral("No project open") : name,
                _created_at > 0 ? _created_at : unix_now(), QStringLiteral("studio\n") + name});
}

void DiscordPresence::set_playing(const QString& title, const QString& mode, int players) {
  // Only the first call of a session takes the time; later changes of title or player count keep
  // the elapsed time running.
  if (_play_start == 0) _play_start = unix_now();
  const QString name = title.trimmed();
  const QString details = name.isEmpty() ? QStringLiteral("Playing Zolvar") : QStringLiteral("Playing ") + name;
  const QString state = playing_state(mode, players);
  _set_desired({details, state, _play_start,
                QStringLiteral("playing\n") + details + QLatin1Char('\n') + state + QLatin1Char('\n') +
                    QString::number(players)});
}

void DiscordPresence::clear() {
  _desired = PresenceActivity();
  _sent_key.clear();
  _play_start = 0;
  if (_client) _client->clear_activity();
}

void DiscordPresence::shutdown() {
  clear();
  if (!_client) return;
  remove_child(_client);
  // The QPointer turns null with the deletion, so a later start can make a new client.
  delete _client.data();
}
