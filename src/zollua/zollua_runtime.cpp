/*
 * Runs each script on its own machine: run_script takes the source through lexer, parser and
 * compiler and stores an entry, and process_frame ticks the entries that are due, in the order
 * they were added, on one shared clock. Callbacks may call back into the runtime during a frame,
 * so a stop is then put off to its end.
 */
#include "zollua/zollua_runtime.h"

#include "zollua/zol_table.h"
#include "zollua/zollua_compiler.h"
#include "zollua/zollua_lexer.h"
#include "zollua/zollua_parser.h"
#include "zollua/zollua_std_objects.h"
#include "zollua/zollua_stdlib.h"

#include <algorithm>

ZolLuaStdObjects& ZolLuaStdObjects::instance() {
  static ZolLuaStdObjects objects;
  return objects;
}

const char* ScriptEntry::state_name() const {
  switch (state) {
    case ScriptState::Active: return "active";
    case ScriptState::Waiting: return "waiting";
    case ScriptState::Done: return "done";
    case ScriptState::Error: return "error";
  }
  return "";
}

ZolLuaRuntime::ZolLuaRuntime() : _sink(std::make_shared<LogSink>()) { _sink->runtime = this; }

ZolLuaRuntime::~ZolLuaRuntime() {
  // Scripts destroyed on the next line may still write output; the sink then finds no runtime and
  // drops the line.
  _sink->runtime = nullptr;
  _entries.clear();
}

void ZolLuaRuntime::log_line(const QString& line) {
  _log_text += line;
  _log_text += QLatin1Char('\n');
  // Keeps the newest characters: at 262140, a line of 9 plus its newline makes 262150, so the
  // oldest 6 go.
  if (_log_text.size() > MAX_LOG_CHARS) _log_text = _log_text.right(MAX_LOG_CHARS);
  if (on_log) on_log(line);
}

ZolValue ZolLuaRuntime::make_globals(const ScriptGlobals& globals) {
  ZolValue g = ZolValue::new_table();
  ZolTable* t = g.table();
  ZolLuaStdlib::install(t);
  const ZolLuaStdObjects& objects = ZolLuaStdObjects::instance();
  if (objects.create_output) {
    // A weak pointer, so an output object that outlives the runtime does nothing instead of
    // calling into it.
    std::weak_ptr<LogSink> sink = _sink;
    t->set("output", objects.create_output([sink](const QString& line) {
      if (auto s = sink.lock())
        if (s->runtime) s->runtime->log_line(line);
    }));
  }
  if (objects.create_appearance) t->set("apperance", objects.create_appearance());
  if (objects.create_daycycle) t->set("daycycle", objects.create_daycycle());
  // Extra values go in last and replace standard globals of the same name.
  for (const auto& [name, value] : globals.values) {
    if (name == QLatin1String("host") || name == QLatin1String("script")) continue;
    t->set(ZolValue::text(name), value);
  }
  return g;
}

RunScriptResult ZolLuaRuntime::run_script(const QString& id, const QString& source,
                                          const ScriptGlobals& globals) {
  RunScriptResult result;
  // Filled inside the block below, so the tokens and the tree are freed before the machine is
  // made. A failure returns before an entry exists.
  LuaCompileResult program;
  {
    LuaLexResult lex = ZolLuaLexer().tokenize(source);
    if (!lex.ok()) {
      result.error = lex.error;
      result.line = lex.line;
      return result;
    }
    LuaParseResult tree = ZolLuaParser().parse(lex.tokens);
    if (!tree.ok()) {
      result.error = tree.error;
      result.line = tree.line;
      return result;
    }
    program = ZolLuaCompiler().compile(tree.program);
    if (!program.ok()) {
      result.error = program.error;
      result.line = 0;
      return result;
    }
  }
  auto entry = std::make_unique<ScriptEntry>();
  entry->id = id;
  entry->vm = std::make_unique<ZolLuaVM>();
  ZolLuaVM* vm = entry->vm.get();
  {
    ZolHeap::Scope scope(vm->heap());
    ZolValue g = make_globals(globals);
    ZolTable* t = g.table();
    const ZolLuaStdObjects& objects = ZolLuaStdObjects::instance();
    if (globals.host && objects.create_world_target) {
      ZolValue world = objects.create_world_target(globals.host);
      t->set("world", world);
      t->set("workspace", world);
      t->set("game", world);
    }
    const ScriptInfo info = globals.script.value_or(ScriptInfo());
    if (objects.create_script_ref) {
      t->set("script", objects.create_script_ref(
                           globals.script && !info.id.isEmpty() ? info.id : id,
                           globals.script && !info.name.isEmpty() ? info.name : QStringLiteral("script"),
                           info.parent_id, info.parent_block));
    }
    entry->parent_id = info.parent_id;
    vm->setup(std::move(g), program.program, id);
  }
  result.ok = true;
  // The entry is held by unique_ptr, so this address stays good while _entries grows, until the
  // scripts are dropped.
  result.entry = entry.get();
  _entries.push_back(std::move(entry));
  return result;
}

void ZolLuaRuntime::process_frame(double delta) {
  // A negative delta counts as zero, so the clock never runs back.
  _clock += std::max(0.0, delta);
  const double t = _clock;
  _ticking = true;
  // Indexed because a callback may add a script and move the vector's storage; the new one is then
  // ticked in this same frame.
  for (size_t i = 0; i < _entries.size() && !_stop_requested; ++i) {
    ScriptEntry& e = *_entries[i];
    const bool queued = e.vm->has_pending_calls();
    if (e.state == ScriptState::Error) continue;
    if (e.state == ScriptState::Done && !queued) continue;
    // A queued call wakes the script early: with wake at 2.0 and t at 1.5 it is skipped unless
    // something is queued.
    if (e.state == ScriptState::Waiting && t < e.wake && !queued) continue;
    switch (e.vm->tick(t)) {
      case ZolLuaVM::TickResult::Running: e.state = ScriptState::Active; break;
      case ZolLuaVM::TickResult::Waiting:
        e.state = ScriptState::Waiting;
        e.wake = e.vm->wake_time();
        break;
      case ZolLuaVM::TickResult::Done: e.state = ScriptState::Done; break;
      case ZolLuaVM::TickResult::Error: {
        e.state = ScriptState::Error;
        const QString text = e.vm->error();
        log_line(text);
        if (on_error) on_error(text);
        break;
      }
    }
  }
  _ticking = false;
  if (_stop_requested) {
    // _ticking is already false here, or stop_all would only put the request off again.
    _stop_requested = false;
    stop_all();
  }
}

int ZolLuaRuntime::emit_event(const QString& parent_id, const QString& name,
                              const std::vector<ZolValue>& args) {
  int count = 0;
  for (const auto& e : _entries) {
    if (e->parent_id != parent_id || e->state == ScriptState::Error) continue;
    // A handler still active is counted but not called again, so repeated events do not pile up.
    if (e->vm->has_active_handler(name)) {
      ++count;
      continue;
    }
    if (e->vm->call_function(name, args)) ++count;
  }
  return count;
}

int ZolLuaRuntime::active_count() const {
  int n = 0;
  for (const auto& e : _entries) {
    // A finished script with calls queued counts too, since the next frame ticks it again.
    if (e->state == ScriptState::Active || e->state == ScriptState::Waiting) ++n;
    else if (e->state == ScriptState::Done && e->vm->has_pending_calls()) ++n;
  }
  return n;
}

void ZolLuaRuntime::stop_all() {
  // Clearing now would destroy the machine whose tick is still on the stack.
  if (_ticking) {
    // A callback of the running frame asked; drop the scripts once it ends.
    _stop_requested = true;
    return;
  }
  _entries.clear();
  _log_text.clear();
}
