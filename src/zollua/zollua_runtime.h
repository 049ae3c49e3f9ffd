#pragma once

#include "zollua/zol_value.h"
#include "zollua/zollua_vm.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class WorldHost;

// What the owner says about a script ("script" of ScriptGlobals).
struct ScriptInfo {
  QString id;
  QString name;
  QString parent_id;
  ZolValue parent_block;  // the parent's script object, or nil
};

// Extra globals an owner hands to run_script.
struct ScriptGlobals {
  WorldHost* host = nullptr;          // "host": gives the globals world, workspace and game
  std::optional<ScriptInfo> script;   // "script": becomes the script object
  std::vector<std::pair<QString, ZolValue>> values;  // every other key becomes a global
};

enum class ScriptState { Active, Waiting, Done, Error };

// The runtime's record of one running script.
struct ScriptEntry {
  QString id;
  std::unique_ptr<ZolLuaVM> vm;
  ScriptState state = ScriptState::Active;
  double wake = -1.0;
  QString parent_id;

  const char* state_name() const;
};

struct RunScriptResult {
  bool ok = false;
  ScriptEntry* entry = nullptr;  // owned by the runtime
  QString error;
  int line = 0;
};

// Runs a set of world scripts for one owner: translates each, gives it its
// globals and machine, ticks them once per frame on one clock, delivers events
// and keeps a bounded log.
class ZolLuaRuntime {
public:
  static constexpr int MAX_LOG_CHARS = 262144;

  ZolLuaRuntime();
  ~ZolLuaRuntime();
  ZolLuaRuntime(const ZolLuaRuntime&) = delete;
  ZolLuaRuntime& operator=(const ZolLuaRuntime&) = delete;

  RunScriptResult run_script(const QString& id, const QString& source,
                             const ScriptGlobals& globals = ScriptGlobals());
  void process_frame(double delta);
  int emit_event(const QString& parent_id, const QString& name,
                 const std::vector<ZolValue>& args = {});
  int active_count() const;
  void stop_all();
  void clear_log() { _log_text.clear(); }
  // A fresh table of the standard globals with the extra entries put over them.
  ZolValue make_globals(const ScriptGlobals& globals);

  const std::vector<std::unique_ptr<ScriptEntry>>& entries() const { return _entries; }
  const QString& log_text() const { return _log_text; }
  double clock() const { return _clock; }
  void log_line(const QString& line);

  std::function<void(const QString&)> on_log;
  std::function<void(const QString&)> on_error;

private:
  struct LogSink {
    ZolLuaRuntime* runtime = nullptr;
  };

  std::vector<std::unique_ptr<ScriptEntry>> _entries;
  QString _log_text;
  double _clock = 0.0;
  std::shared_ptr<LogSink> _sink;
  bool _ticking = false;
  bool _stop_requested = false;
};
