// The world's scripts in the game scene: one runtime for the scene's life,
// started afresh with every world, advanced in physics frames only; their
// log goes to the console and the developer console, their run-time errors
// also to a HUD notice.

#include "client/console_overlay.h"
#include "engine/core/console.h"
#include "engine/core/variant_util.h"
#include "game/game_root.h"
#include "game/game_script_host.h"
#include "game/game_world_host.h"
#include "game/hud.h"
#include "shell/network_manager.h"
#include "world/day_cycle.h"
#include "zollua/objects/zollua_api.h"

namespace {
constexpr engine::Color LOG_COLOUR{0.86f, 0.93f, 0.88f};
constexpr engine::Color ERROR_COLOUR{1.0f, 0.55f, 0.5f};
}  // namespace

// Replaces the running scripts with those of a new world. The order matters: old scripts stop
// first, then callbacks and the block index are renewed, and only then do the new ones run, since
// each looks up its parent in that index.
void GameRoot::_start_scripts(const QVariantList& scripts) {
  _world_scripts.clear();
  for (const QVariant& v : scripts) {
    // Entries that are not maps are dropped; the rest are deep copies, so the caller's list stays
    // apart from _world_scripts.
    if (engine::is_map(v)) _world_scripts.append(engine::deep_copy(v));
  }
  // The mover descriptors follow the scripts.
  if (GameWorldHost* h = GameWorldHost::of(this)) h->reset_movers();
  if (!_lua_rt) {
    _lua_rt = std::make_unique<ZolLuaRuntime>();
  } else {
    _lua_rt->stop_all();
    _lua_rt->clear_log();
  }
  _point_runtime_callbacks();
  _script_host->rebuild_block_index();

  // Server scripts run only where the world is hosted (offline play counts as hosting).
  NetworkManager* t = _services.transport;
  // A guest must be online, have a peer and not be the server. If any of these fails, the scripts
  // marked Server run here too.
  const bool guest = is_online && t && t->peer() && !t->is_server();
  _net.server_scripts_skipped = false;
  int started = 0;
  for (const QVariant& v : std::as_const(_world_scripts)) {
    const QVariantMap rec = v.toMap();
    // A record without Enabled counts as enabled, and one without Server as not restricted to the
    // server.
    if (!engine::vget_bool(rec, QStringLiteral("Enabled"), true)) continue;
    if (guest && engine::vget_bool(rec, QStringLiteral("Server"), false)) {
      // Remembers that at least one enabled script was left out on this guest.
      _net.server_scripts_skipped = true;
      continue;
    }
    if (_run_world_script(rec)) ++started;
  }
  if (started > 0) engine::print(QStringLiteral("🎮 ZolLua: started %1 scripts").arg(started));
}

// Returns 0 while no runtime exists, which is the case until the first _start_scripts.
int GameRoot::emit_script_event(const QString& parent_id, const QString& handler, const std::vector<ZolValue>& args) {
  return _lua_rt ? _lua_rt->emit_event(parent_id, handler, args) : 0;
}

// Runs one record with its parent already resolved to a script target. A block gives a block
// target, another id an instance target, and an empty ParentId an empty value.
bool GameRoot::_run_world_script(const QVariantMap& rec) {
  const QString id = engine::vget_string(rec, QStringLiteral("Id"), QStringLiteral("script"));
  const QString parent_id = engine::vget_string(rec, QStringLiteral("ParentId"));
  const ZolValue parent = _script_host->parent_target(parent_id);

  // Must come before the globals are filled, because the daycycle target is made from day_cycle().
  _ensure_day_cycle();
  ScriptGlobals g;
  g.host = _script_host.get();
  g.script = ScriptInfo{id, engine::vget_string(rec, QStringLiteral("Name"), QStringLiteral("script")), parent_id, parent};
  g.values = {
      {QStringLiteral("apperance"), ZolLuaAPI::create_appearance(parent)},
      {QStringLiteral("output"), ZolLuaAPI::create_output([this](const QString& line) { script_log(line); })},
      {QStringLiteral("daycycle"), ZolLuaAPI::create_daycycle(day_cycle())},
      {QStringLiteral("player"), ZolLuaAPI::create_player_target(_script_host.get())},
      {QStringLiteral("players"), ZolLuaAPI::create_players_target(_script_host.get())},
  };
  const RunScriptResult r = _lua_rt->run_script(id, engine::vget_string(rec, QStringLiteral("Source")), g);
  // An error from run_script itself goes through script_log, so it raises no HUD notice as
  // script_error does. Returning false keeps the script out of the started count.
  if (!r.error.isEmpty()) {
    script_log(QStringLiteral("[%1] error: %2 (line %3)")
                   .arg(engine::vget_string(rec, QStringLiteral("Name"), QStringLiteral("?")), r.error)
                   .arg(r.line));
    return false;
  }
  return true;
}

void GameRoot::physics_process(double delta) {
  // The runtime is not stepped while no script is active.
  if (_lua_rt && _lua_rt->active_count() > 0) _lua_rt->process_frame(delta);
}

void GameRoot::_point_runtime_callbacks() {
  if (!_lua_rt) return;
  _lua_rt->on_log = [this](const QString& line) { script_log(line); };
  _lua_rt->on_error = [this](const QString& line) { script_error(line); };
}

void GameRoot::register_dev_console(ConsoleOverlay* console) {
  // The console is not stored here: _dev_console_line asks the HUD for it at each line.
  // Registering just points the runtime's callbacks at this scene again.
  if (!console || console->is_queued_for_deletion()) return;
  _point_runtime_callbacks();
}

void GameRoot::script_log(const QString& line) {
  engine::print(QStringLiteral("[ZolLua] ") + line);
  _dev_console_line(line, LOG_COLOUR);
}

void GameRoot::script_error(const QString& line) {
  engine::print(QStringLiteral("[ZolLua:error] ") + line);
  _dev_console_line(QStringLiteral("[script] ") + line, ERROR_COLOUR);
  // The notice shows the bare line; the "[script]" prefix is for the developer console alone.
  _show_notice(line);
}

// Read at every line: lines written while there is no console are not kept.
void GameRoot::_dev_console_line(const QString& text, const engine::Color& colour) {
  Hud* h = hud();
  ConsoleOverlay* c = h ? h->dev_console() : nullptr;
  if (c && !c->is_queued_for_deletion()) c->log_line(text, colour);
}
