// The console's commands. Every refusal is one error line; nothing throws and
// the console stays open.

#include "client/client_session.h"
#include "client/overlay_host.h"
#include "engine/core/scene_tree.h"
#include "game/dev_console.h"
#include "game/hud_root.h"
#include "game/local_player.h"
#include "game/net_nick.h"
#include "shell/crash_guard.h"
#include "shell/network_manager.h"
#include "zollua/objects/world_day_cycle.h"

#include <algorithm>
#include <cmath>

namespace {
QString two(double v) { return QString::number(v, 'f', 2); }
QString yes_no(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// A finite number, or nothing: a teleport to infinity would take the body out of the world.
std::optional<double> number(const QString& text) {
  bool ok = false;
  const double v = text.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

LocalPlayer* player_of(HudRoot* root) { return root ? root->local_player() : nullptr; }
}  // namespace

void DevConsole::_execute(const QString& line) {
  QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (parts.isEmpty()) return;
  // Case and one leading slash do not matter: "/TP 1 2 3" becomes the word "tp" with the arguments
  // 1, 2 and 3. The arguments keep their case, which nicks and reasons need.
  QString command = parts.takeFirst().toLower();
  const QString word = command.startsWith(QLatin1Char('/')) ? command.mid(1) : command;
  const QStringList& args = parts;

  if (word == QLatin1String("help")) _help();
  else if (word == QLatin1String("clear")) {
    // This also removes the echo of the command itself, which enter() logged just before. The
    // recall list is kept.
    _lines.clear();
    _view_redraw();
  } else if (word == QLatin1String("fps")) _fps();
  else if (word == QLatin1String("pos")) _pos();
  else if (word == QLatin1String("tp")) _tp(args);
  else if (word == QLatin1String("speed")) _speed(args);
  else if (word == QLatin1String("noclip")) _noclip();
  else if (word == QLatin1String("fly")) _fly();
  else if (word == QLatin1String("time")) _time(args);
  else if (word == QLatin1String("respawn")) _respawn();
  else if (word == QLatin1String("net")) _net();
  else if (word == QLatin1String("version")) _version();
  else if (word == QLatin1String("kick")) _kick_or_ban(args, false);
  else if (word == QLatin1String("ban")) _kick_or_ban(args, true);
  else if (word == QLatin1String("quit")) _quit();
  else _error(QStringLiteral("Unknown command: %1 (try /help)").arg(command));
}

// --- who may

bool DevConsole::is_admin() const {
  // Without a HUD root the answer is no, and outside client mode it is yes. In client mode the
  // session's role decides, and a missing session means no. A yes therefore implies that the root
  // exists.
  if (!_services.root) return false;
  if (!_services.root->is_client_mode()) return true;
  // The role the web service's profile gave this run; the session never reads it back from its file.
  if (!_services.session) return false;
  return ADMIN_ROLES.contains(_services.session->role.trimmed().toLower());
}

// Writes the refusal to the log itself, so a caller needs only to return on false.
bool DevConsole::_admin_or_refuse() {
  if (is_admin()) return true;
  _error(QStringLiteral("Permission denied: this command is available only to owner/senior admin/admin."));
  return false;
}

// --- the commands

void DevConsole::_help() {
  _system(QStringLiteral("Commands: /help, /clear, /fps, /pos, /tp <x> <y> <z>, /speed <n>, /noclip, /fly, "
                         "/time <0-24>, /respawn, /net, /version, /quit"));
  if (is_admin()) _system(QStringLiteral("Admin: /kick <nick> [reason], /ban <nick> [reason]"));
}

void DevConsole::_fps() {
  HudRoot* root = _services.root;
  // Without a HUD root the line still appears, with 0 frames and an empty adapter name.
  _system(QStringLiteral("FPS: %1 | GPU: %2")
              .arg(root ? root->frames_per_second() : 0)
              .arg(root ? root->adapter_name() : QString()));
}

void DevConsole::_pos() {
  LocalPlayer* p = player_of(_services.root);
  if (!p || !p->offers_placement()) return _error(QStringLiteral("No player."));
  const engine::vec3 at = p->placement();
  _system(QStringLiteral("pos: %1 %2 %3 rot_y: %4").arg(two(at.x), two(at.y), two(at.z), two(p->turn_y())));
}

void DevConsole::_tp(const QStringList& args) {
  LocalPlayer* p = player_of(_services.root);
  if (!p || !p->offers_placement()) return _error(QStringLiteral("No player."));
  if (args.size() < 3) return _error(QStringLiteral("Usage: /tp <x> <y> <z>"));
  const auto x = number(args[0]), y = number(args[1]), z = number(args[2]);
  // All three numbers are checked before the player moves, so "/tp 1 2 x" changes nothing. Words
  // after the third are ignored.
  if (!x || !y || !z) return _error(QStringLiteral("Coordinates must be numbers."));
  p->teleport(engine::vec3(float(*x), float(*y), float(*z)));
  _system(QStringLiteral("Teleported to %1 %2 %3").arg(two(*x), two(*y), two(*z)));
}

void DevConsole::_speed(const QStringList& args) {
  LocalPlayer* p = player_of(_services.root);
  if (!p) return _error(QStringLiteral("No player."));
  // An empty optional means that this player has no adjustable speed. It is read before the
  // arguments are looked at, because the bare command reports it.
  const std::optional<double> speed = p->move_speed();
  if (args.isEmpty()) {
    return _system(QStringLiteral("speed: %1 (usage: /speed <n>)").arg(speed ? two(*speed) : QString()));
  }
  const auto wanted = number(args[0]);
  if (!wanted) return _error(QStringLiteral("Speed must be a number."));
  if (!speed) return _error(QStringLiteral("Player has no move_speed."));
  // Out-of-range values are pulled in rather than refused: 500 becomes 200 and 0 becomes 0.1. The
  // reply shows the speed actually set.
  const double v = std::clamp(*wanted, SPEED_MIN, SPEED_MAX);
  p->set_move_speed(v);
  _system(QStringLiteral("move_speed = %1").arg(two(v)));
}

void DevConsole::_noclip() {
  LocalPlayer* p = player_of(_services.root);
  if (!p) return _error(QStringLiteral("No player."));
  const std::optional<bool> noclip = p->noclip_mode();
  // A player without this mode may still have a collision bit to flip; only when that fails too is
  // it an error.
  if (!noclip) {
    if (p->flip_first_collision_bit()) return _system(QStringLiteral("Collision toggled."));
    return _error(QStringLiteral("Player has no noclip mode."));
  }
  const bool on = !*noclip;
  p->set_noclip_mode(on);
  // This tests whether the player has a flying mode, not whether it is on. Switching noclip on
  // thus switches flying on as well, while switching it off leaves flying as it was.
  if (on && p->flying_mode()) p->set_flying_mode(true);
  _system(QStringLiteral("noclip = %1").arg(yes_no(on)));
}

void DevConsole::_fly() {
  if (!_admin_or_refuse()) return;
  LocalPlayer* p = player_of(_services.root);
  if (!p) return _error(QStringLiteral("No player."));
  const std::optional<bool> flying = p->flying_mode();
  if (!flying) return _error(QStringLiteral("Player has no flying mode."));
  const bool on = !*flying;
  p->set_flying_mode(on);
  // The mirror image of _noclip(): the optional is tested for presence, so flying brings noclip
  // with it, and landing does not end noclip.
  if (on && p->noclip_mode()) p->set_noclip_mode(true);
  _system(QStringLiteral("fly = %1").arg(yes_no(on)));
}

void DevConsole::_time(const QStringList& args) {
  if (!_services.root) return _error(QStringLiteral("No world."));
  WorldDayCycle* cycle = _services.root->world_day_cycle();
  if (!cycle) return _error(QStringLiteral("No DayCycle."));
  if (args.isEmpty()) return _system(QStringLiteral("time: %1 (0-24)").arg(two(cycle->hour())));
  const auto wanted = number(args[0]);
  if (!wanted) return _error(QStringLiteral("Usage: /time <0-24>"));
  // "/time 30" sets 24 and "/time -2" sets 0.
  const double hour = std::clamp(*wanted, 0.0, 24.0);
  cycle->set_hour(hour);
  _system(QStringLiteral("time = %1").arg(two(hour)));
}

void DevConsole::_respawn() {
  // Respawning goes through the overlay host and not the player, so it depends on setup() having
  // been given a host.
  if (!_host) return _error(QStringLiteral("Respawn unavailable."));
  _host->respawn_player();
  _system(QStringLiteral("Respawned."));
}

void DevConsole::_net() {
  // The transport is held by a QPointer, so one that has since been destroyed reads as null here
  // and gives the error line.
  NetworkManager* net = _services.transport;
  if (!net) return _error(QStringLiteral("No NetworkManager."));
  QStringList peers;
  for (int id : net->peer_ids()) peers << QString::number(id);
  _system(QStringLiteral("online=%1 host=%2 id=%3 peers=[%4]")
              .arg(yes_no(net->is_networked()), yes_no(net->is_host()))
              .arg(net->my_id())
              .arg(peers.join(QStringLiteral(", "))));
}

void DevConsole::_version() {
  // The build is a constant of the session class; the session itself is only tested for presence,
  // and without one the build is reported as unknown.
  _system(_services.session ? QStringLiteral("Client: ") + QString::fromLatin1(ClientSession::CLIENT_BUILD)
                            : QStringLiteral("Client: unknown"));
}

void DevConsole::_kick_or_ban(const QStringList& args, bool ban) {
  if (!_admin_or_refuse()) return;
  if (args.isEmpty()) {
    return _error(ban ? QStringLiteral("Usage: /ban <nick> [reason]") : QStringLiteral("Usage: /kick <nick> [reason]"));
  }
  // No null check is needed: the administrator test above passes only when the root exists.
  HudRoot* root = _services.root;
  // Nicks may hold blanks: the longest run of leading words that names a
  // player is the nick, the rest the reason.
  const Roster roster = root->roster();
  int peer_id = 0;
  int nick_words = 1;
  // Until a player is found this holds the first word, which is what the "not found" line shows.
  QString nick = args[0].trimmed();
  // For "Big Bob spams chat" the runs of four and three words match nobody, then "Big Bob" matches
  // and "spams chat" is left as the reason. Trying the longest run first keeps a player called
  // "Big" from being taken instead.
  for (int n = int(args.size()); n >= 1 && peer_id <= 0; --n) {
    const QString wanted = NetNick::folded(args.mid(0, n).join(QLatin1Char(' ')));
    for (const RosterEntry& entry : roster) {
      if (NetNick::folded(entry.nick) != wanted) continue;
      // An entry without a positive id cannot be acted on. The search then leaves this run of
      // words and goes on with a shorter one.
      if (entry.id > 0) {
        peer_id = entry.id;
        nick_words = n;
        nick = args.mid(0, n).join(QLatin1Char(' '));
      }
      // The first roster entry with the nick settles this run; later entries with the same folded
      // nick are not looked at.
      break;
    }
  }
  if (peer_id <= 0) return _error(QStringLiteral("Player not found: ") + nick);
  // With no words after the nick this is empty, and the default text below takes its place.
  QString reason = args.mid(nick_words).join(QLatin1Char(' ')).trimmed();
  if (reason.isEmpty()) reason = ban ? QStringLiteral("Banned by admin") : QStringLiteral("Kicked by admin");
  // Asking first whether the action is offered lets the log tell an unavailable action from one
  // that was tried and failed.
  if (ban ? !root->offers_ban() : !root->offers_kick()) {
    return _error(ban ? QStringLiteral("Ban unavailable.") : QStringLiteral("Kick unavailable."));
  }
  const bool done = ban ? root->ban_player(peer_id, reason) : root->kick_player(peer_id, reason);
  if (!done) return _error(ban ? QStringLiteral("Ban failed.") : QStringLiteral("Kick failed."));
  _system(QStringLiteral("%1 %2 (%3).").arg(ban ? QStringLiteral("Banned") : QStringLiteral("Kicked"), nick).arg(peer_id));
}

void DevConsole::_quit() {
  // The exit is announced as expected before anything is shut down, so the announcement is already
  // made when the transport stops and the program ends.
  CrashGuard::expect_exit(QString::fromLatin1(EXIT_REASON));
  if (_services.transport) _services.transport->stop();
  // A quit function given in the services replaces the scene tree's quit; the two are never both
  // called.
  if (_services.quit) _services.quit();
  else if (engine::SceneTree* t = tree()) t->quit();
}
