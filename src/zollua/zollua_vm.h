#pragma once

#include "zollua/lua_closure.h"
#include "zollua/lua_frame.h"
#include "zollua/lua_function_proto.h"
#include "zollua/zol_heap.h"
#include "zollua/zol_table.h"
#include "zollua/zol_value.h"
#include "zollua/zol_value_stack.h"

#include <QString>
#include <deque>
#include <memory>
#include <vector>

// A queued event call.
struct LuaPendingCall {
  ZolValue func;  // a script function
  std::vector<ZolValue> args;
};

// The stack machine that runs one compiled script, ticked once per host frame.
class ZolLuaVM {
public:
  enum class TickResult { Running, Waiting, Done, Error };

  static constexpr int FULL_BUDGET_LIMIT = 90;

  ZolLuaVM();
  ~ZolLuaVM();
  ZolLuaVM(const ZolLuaVM&) = delete;
  ZolLuaVM& operator=(const ZolLuaVM&) = delete;

  // The script's memory account; make it current while building its globals.
  ZolHeap* heap() const { return _heap; }

  void setup(ZolValue globals, std::shared_ptr<LuaFunctionProto> main, const QString& name);
  TickResult tick(double now);
  bool call_function(const QString& name, const std::vector<ZolValue>& args);
  bool has_pending_calls() const { return !_pending_calls.empty(); }
  bool has_active_handler(const QString& name) const;

  ZolTable* globals() const { return _globals.kind() == ZolKind::Table ? _globals.table() : nullptr; }
  ZolValue global(const char* name) const;
  const QString& error() const { return _error; }
  int error_line() const { return _error_line; }
  double wake_time() const { return _wake_time; }
  double now() const { return _now; }
  bool done() const { return _done; }
  const QString& script_name() const { return _script_name; }
  size_t frame_count() const { return _frames.size(); }
  size_t stack_size() const { return _stack.size(); }
  int64_t total_steps() const { return _total_steps; }

  int64_t steps_per_tick = 20000;
  int64_t max_total_steps = 5000000;
  size_t max_frames = 2048;

  static const char* tick_result_name(TickResult r);

private:
  enum class StepEnd { Continue, Done, Wait, Error };

  StepEnd run(int64_t max_steps, int64_t& executed);
  // What a fused call did: nothing (the plain code is to run it), ran a body to its
  // result, entered the callee's frame, or pushed the call for the plain CALL.
  enum class CallStep : int32_t { TakePlain, Returned, Entered, Pushed };
  // Returned in registers: the value stack's top after it and the callee's steps it ran.
  struct CallEnd {
    ZolValue* sp;
    CallStep step;
    int32_t steps;
  };
  [[gnu::noinline]] CallEnd fused_call(LuaXInstr* xi, ZolValue* sp, ZolValue* slots, const ZolValue* K,
                                       int64_t left, int ip_after);
  void push_frame(LuaClosure* fn, ZolValue&& fn_value, const ZolValue* args, int argc,
                  bool is_event);
  void start_pending_call();
  void fail_at(int line, const QString& message);
  void set_budget_error();
  ZolValue field_read(const ZolValue& obj, const ZolValue& key);
  bool field_write(const ZolValue& obj, const ZolValue& key, ZolValue value);
  ZolValue method_lookup(const ZolValue& obj, const ZolValue& name);
  // OP_SELF at the value stack's top; out of line, so run() keeps its registers.
  [[gnu::noinline]] void self_lookup(ZolValue* top, const ZolValue& name, int32_t& hint);
  bool iter_next(const ZolValue& it, ZolValue& key, ZolValue& value);

  ZolHeap* _heap = nullptr;
  LuaFrameStack _frames;
  ZolValueStack _stack;
  ZolValueStack _slots;
  ZolValue _globals;
  std::shared_ptr<LuaFunctionProto> _main;
  double _now = 0.0;
  double _wake_time = -1.0;
  bool _done = false;
  QString _error;
  int _error_line = 0;
  QString _script_name;
  int64_t _total_steps = 0;
  int _consecutive_full = 0;
  std::deque<LuaPendingCall> _pending_calls;
  double _main_wake = -1.0;
  bool _errored = false;
};
