#include "zollua/zollua_vm.h"

#include "zollua/lua_iterator.h"
#include "zollua/zol_callable.h"
#include "zollua/zol_host_list.h"
#include "zollua/zol_object.h"
#include "zollua/zol_ops.h"
#include "zollua/zol_string.h"
#include "zollua/zollua_box.h"

#include <algorithm>
#include <cmath>

namespace {

LuaInstruction g_return_only{OP_RET, 0, -1, 0};

ZolTable* table_view(const ZolValue& v) {
  switch (v.kind()) {
    case ZolKind::Table: return v.table();
    case ZolKind::Function: return v.closure()->view();
    case ZolKind::Iterator: return v.iterator()->view();
    default: return nullptr;
  }
}

bool is_wait_for_child(const QString& m, bool& of_class) {
  if (m == QLatin1String("WaitForChild") || m == QLatin1String("wait_for_child")) {
    of_class = false;
    return true;
  }
  if (m == QLatin1String("WaitForChildOfClass") || m == QLatin1String("wait_for_child_of_class")) {
    of_class = true;
    return true;
  }
  return false;
}

}  // namespace

const char* ZolLuaVM::tick_result_name(TickResult r) {
  switch (r) {
    case TickResult::Running: return "running";
    case TickResult::Waiting: return "waiting";
    case TickResult::Done: return "done";
    case TickResult::Error: return "error";
  }
  return "";
}

ZolLuaVM::ZolLuaVM() : _heap(new ZolHeap) {
  _heap->retain();
  _stack.reserve(1024);
  _slots.reserve(1024);
  _frames.reserve(64);
}

ZolLuaVM::~ZolLuaVM() {
  ZolHeap::Scope scope(_heap);
  _pending_calls.clear();
  _frames.clear();
  _stack.clear();
  _slots.clear();
  _globals = ZolValue();
  _heap->collect_cycles();
  _heap->release();
}

void ZolLuaVM::setup(ZolValue globals, std::shared_ptr<LuaFunctionProto> main, const QString& name) {
  _globals = std::move(globals);
  if (_globals.kind() != ZolKind::Table) _globals = ZolValue::new_table();
  _main = std::move(main);
  _script_name = name;
  _frames.clear();
  _stack.clear();
  _slots.clear();
  _pending_calls.clear();
  LuaFrame fr;
  fr.proto = _main.get();
  fr.code = _main->code.empty() ? &g_return_only : _main->code.data();
  fr.code_size = _main->code.empty() ? 1 : int(_main->code.size());
  fr.slot_base = 0;
  _slots.resize(size_t(std::max(_main->slot_count, 0)));
  _frames.push_back(std::move(fr));
  _now = 0.0;
  _wake_time = -1.0;
  _done = false;
  _errored = false;
  _error.clear();
  _error_line = 0;
  _total_steps = 0;
  _consecutive_full = 0;
  _main_wake = -1.0;
}

ZolValue ZolLuaVM::global(const char* name) const {
  ZolTable* g = globals();
  return g ? g->get(ZolValue::text(name)) : ZolValue();
}

void ZolLuaVM::fail_at(int line, const QString& message) {
  _error = QStringLiteral("script '%1' line %2: %3").arg(_script_name).arg(line).arg(message);
  _error_line = line;
  _errored = true;
}

void ZolLuaVM::set_budget_error() {
  _error = QStringLiteral("script '%1': too many operations without wait() (possible infinite loop)")
               .arg(_script_name);
  _error_line = 0;
  _errored = true;
}

bool ZolLuaVM::call_function(const QString& name, const std::vector<ZolValue>& args) {
  if (name.isEmpty()) return false;
  ZolHeap::Scope scope(_heap);
  ZolValue fn = global(name.toUtf8().constData());
  if (fn.kind() != ZolKind::Function) return false;
  _pending_calls.push_back(LuaPendingCall{std::move(fn), args});
  return true;
}

bool ZolLuaVM::has_active_handler(const QString& name) const {
  const std::string n = name.toStdString();
  for (const LuaPendingCall& c : _pending_calls)
    if (c.func.closure()->proto()->name == n) return true;
  for (const LuaFrame& f : _frames)
    if (f.is_event && f.proto->name == n) return true;
  return false;
}

void ZolLuaVM::push_frame(LuaClosure* fn, const ZolValue& fn_value, const ZolValue* args, int argc,
                          bool is_event) {
  const LuaFunctionProto* p = fn->proto().get();
  LuaFrame fr;
  fr.proto = p;
  fr.code = p->code.empty() ? &g_return_only : const_cast<LuaInstruction*>(p->code.data());
  fr.code_size = p->code.empty() ? 1 : int(p->code.size());
  fr.slot_base = _slots.size();
  fr.base = _stack.size();
  fr.closure = fn_value;
  fr.is_event = is_event;
  const size_t nslots = size_t(std::max(p->slot_count, p->params));
  _slots.resize(fr.slot_base + nslots);
  ZolValue* slots = _slots.data() + fr.slot_base;
  const int n = std::min(argc, p->params);
  for (int i = 0; i < n; ++i) slots[i] = args[i];
  for (int s : p->boxed_params) {
    if (s >= 0 && size_t(s) < nslots)
      slots[s] = ZolValue::heap(new ZolLuaBox(std::move(slots[s])));
  }
  _frames.push_back(std::move(fr));
}

void ZolLuaVM::start_pending_call() {
  LuaPendingCall call = std::move(_pending_calls.front());
  _pending_calls.pop_front();
  if (_frames.size() == 1 && _wake_time >= 0) {
    _main_wake = _wake_time;
    _wake_time = -1.0;
  }
  push_frame(call.func.closure(), call.func, call.args.data(), int(call.args.size()), true);
}

ZolLuaVM::TickResult ZolLuaVM::tick(double now) {
  if (_errored) return TickResult::Error;
  ZolHeap::Scope scope(_heap);
  _now = now;
  if (_frames.size() <= 1 && !_pending_calls.empty()) {
    start_pending_call();
    _done = false;
  }
  if (_wake_time >= 0) {
    if (now < _wake_time) return TickResult::Waiting;
    _wake_time = -1.0;
    _total_steps = 0;
    _consecutive_full = 0;
  }
  int64_t tick_steps = 0;
  while (tick_steps < steps_per_tick && !_errored && !_frames.empty()) {
    if (_frames.size() == 1 && _main_wake >= 0) {
      if (!_pending_calls.empty()) {
        start_pending_call();
      } else {
        _wake_time = _main_wake;
        _main_wake = -1.0;
        if (_now < _wake_time) return TickResult::Waiting;
      }
    }
    const int64_t allowed = std::min(steps_per_tick - tick_steps, max_total_steps - _total_steps);
    if (allowed <= 0) {
      ++_total_steps;
      set_budget_error();
      return TickResult::Error;
    }
    int64_t executed = 0;
    const StepEnd end = run(allowed, executed);
    tick_steps += executed;
    _total_steps += executed;
    switch (end) {
      case StepEnd::Continue: break;
      case StepEnd::Done:
        if (_frames.empty() && !_pending_calls.empty()) {
          start_pending_call();
          break;
        }
        _done = true;
        return TickResult::Done;
      case StepEnd::Wait: return TickResult::Waiting;
      case StepEnd::Error: return TickResult::Error;
    }
  }
  if (_errored) return TickResult::Error;
  if (_frames.empty()) {
    _done = true;
    return TickResult::Done;
  }
  if (++_consecutive_full > FULL_BUDGET_LIMIT) {
    set_budget_error();
    return TickResult::Error;
  }
  return TickResult::Running;
}

ZolValue ZolLuaVM::field_read(const ZolValue& obj, const ZolValue& key) {
  switch (obj.kind()) {
    case ZolKind::Table: return obj.table()->get(key);
    case ZolKind::Function:
    case ZolKind::Iterator: return table_view(obj)->get(key);
    case ZolKind::Object: {
      ZolObject* o = obj.object();
      const QString name = ZolOps::qtext_of(key);
      if (o->zol_offers_get_prop()) {
        ZolValue r = o->zol_get_prop(name);
        if (!r.is_nil()) return r;
      }
      if (o->zol_has_method(name)) return ZolCallable::bind(o, name);
      return {};
    }
    default: return {};
  }
}

bool ZolLuaVM::field_write(const ZolValue& obj, const ZolValue& key, ZolValue value) {
  switch (obj.kind()) {
    case ZolKind::Table: return obj.table()->set(key, std::move(value));
    case ZolKind::Function:
    case ZolKind::Iterator: return table_view(obj)->set(key, std::move(value));
    case ZolKind::Object: {
      ZolObject* o = obj.object();
      if (o->zol_offers_set_prop()) o->zol_set_prop(ZolOps::qtext_of(key), value);
      return true;
    }
    default: return true;
  }
}

ZolValue ZolLuaVM::method_lookup(const ZolValue& obj, const ZolValue& name) {
  if (ZolTable* t = table_view(obj)) return t->get(name);
  if (obj.kind() == ZolKind::Object) {
    const QString n = name.to_qstring();
    if (obj.object()->zol_has_method(n)) return ZolCallable::bind(obj.object(), n);
  }
  return {};
}

bool ZolLuaVM::iter_next(const ZolValue& itv) {
  if (itv.kind() != ZolKind::Iterator) return false;
  LuaIterator* it = itv.iterator();
  it->i += 1;
  if (it->i > int64_t(it->keys.size())) return false;
  const ZolValue& key = it->keys[size_t(it->i - 1)];
  ZolValue value;
  if (ZolTable* t = table_view(it->t)) {
    value = t->get(key);
  } else if (it->t.kind() == ZolKind::List) {
    const auto& items = it->t.list()->items;
    if (size_t(it->i - 1) < items.size()) value = items[size_t(it->i - 1)];
  }
  _stack.push_back(key);
  _stack.push_back(std::move(value));
  return true;
}

ZolLuaVM::StepEnd ZolLuaVM::run(int64_t max_steps, int64_t& executed) {
  LuaFrame* f = &_frames.back();
  LuaInstruction* code = f->code;
  const ZolValue* K = f->proto->constants.data();
  ZolValue* slots = _slots.data() + f->slot_base;
  int ip = f->ip;
  int64_t left = max_steps;
  ZolTable* const G = _globals.table();

#define ZV_RELOAD()                                    \
  do {                                                 \
    f = &_frames.back();                               \
    code = f->code;                                    \
    K = f->proto->constants.data();                    \
    slots = _slots.data() + f->slot_base;              \
    ip = f->ip;                                        \
  } while (0)
#define ZV_LEAVE(result)                               \
  do {                                                 \
    executed = max_steps - left;                       \
    if (!_frames.empty()) _frames.back().ip = ip;      \
    return result;                                     \
  } while (0)
#define ZV_FAIL(line, msg)                             \
  do {                                                 \
    fail_at(line, msg);                                \
    ZV_LEAVE(StepEnd::Error);                          \
  } while (0)

  while (left > 0) {
    --left;
    // Every code list ends with OP_RET (an empty one is replaced by a lone
    // OP_RET) and jumps stay inside it, so ip never runs past the end.
    LuaInstruction& in = code[ip++];
    switch (in.op) {
      case OP_PUSHK: _stack.push_back(K[in.a]); break;
      case OP_GETG: {
        const ZolValue& name = K[in.a];
        int64_t i = in.b;
        if (i < 0 || i >= G->size() || !ZolTable::key_equal(G->entry(i).key, name)) {
          i = G->find(name);
          in.b = int32_t(i);
        }
        if (i >= 0) _stack.push_back(G->entry(i).value);
        else _stack.emplace_back();
        break;
      }
      case OP_SETG: {
        const ZolValue& name = K[in.a];
        int64_t i = in.b;
        if (i < 0 || i >= G->size() || !ZolTable::key_equal(G->entry(i).key, name)) {
          i = G->find(name);
          in.b = int32_t(i);
        }
        if (i >= 0) {
          G->set_at(i, std::move(_stack.back()));
          _stack.pop_back();
        } else {
          ZolValue v = std::move(_stack.back());
          _stack.pop_back();
          if (!G->set(name, std::move(v))) ZV_FAIL(in.line, _heap->limit_message());
        }
        break;
      }
      case OP_GETL: {
        const ZolValue& s = slots[in.a];
        if (s.kind() == ZolKind::Cell) _stack.push_back(s.cell()->v);
        else _stack.push_back(s);
        break;
      }
      case OP_SETL: {
        ZolValue& s = slots[in.a];
        if (s.kind() == ZolKind::Cell) s.cell()->v = std::move(_stack.back());
        else s = std::move(_stack.back());
        _stack.pop_back();
        break;
      }
      case OP_GETF: {
        ZolValue key = std::move(_stack.back());
        _stack.pop_back();
        ZolValue& obj = _stack.back();
        if (obj.kind() == ZolKind::Table) {
          const ZolValue* v = obj.table()->lookup(key);
          obj = v ? *v : ZolValue();
        } else {
          ZolValue r = field_read(obj, key);
          obj = std::move(r);
          if (_heap->over_limit()) ZV_FAIL(in.line, _heap->limit_message());
        }
        break;
      }
      case OP_SETF: {
        const size_t n = _stack.size();
        ZolValue value = std::move(_stack[n - 1]);
        ZolValue key = std::move(_stack[n - 2]);
        ZolValue obj = std::move(_stack[n - 3]);
        _stack.resize(n - 3);
        if (!field_write(obj, key, std::move(value)) || _heap->over_limit())
          ZV_FAIL(in.line, _heap->limit_message());
        break;
      }
      case OP_NEWTBL:
        if (_heap->wants_collection()) _heap->collect_cycles();
        if (!_heap->allows_entry()) ZV_FAIL(in.line, _heap->limit_message());
        _stack.push_back(ZolValue::new_table());
        break;
      case OP_TBLSET: {
        const size_t n = _stack.size();
        ZolValue value = std::move(_stack[n - 1]);
        ZolValue key = std::move(_stack[n - 2]);
        _stack.resize(n - 2);
        if (ZolTable* t = table_view(_stack.back())) {
          if (!t->set(key, std::move(value))) ZV_FAIL(in.line, _heap->limit_message());
        }
        break;
      }
      case OP_DUP: _stack.push_back(_stack.back()); break;
      case OP_CALL: {
        const int n = in.a;
        if (n < 0) ZV_FAIL(in.line, QStringLiteral("bad argument count"));
        const size_t callee_i = _stack.size() - 1 - size_t(n);
        ZolValue& callee = _stack[callee_i];
        switch (callee.kind()) {
          case ZolKind::Function: {
            if (_frames.size() >= max_frames)
              ZV_FAIL(in.line, QStringLiteral("stack overflow (recursion too deep)"));
            LuaClosure* c = callee.closure();
            if (!c->proto()->error.empty())
              ZV_FAIL(in.line, QStringLiteral("internal: function compile error %1")
                                   .arg(QString::fromStdString(c->proto()->error)));
            f->ip = ip;
            ZolValue fn = std::move(callee);
            push_frame(c, fn, _stack.data() + callee_i + 1, n, false);
            _stack.resize(callee_i);
            _frames.back().base = callee_i;
            ZV_RELOAD();
            break;
          }
          case ZolKind::Callable: {
            ZolCallable* c = callee.callable();
            bool of_class = false;
            if (c->is_bound() && c->object()->zol_is_instance() && is_wait_for_child(c->method(), of_class)) {
              ZolObject* o = c->object();
              const ZolValue* args = _stack.data() + callee_i + 1;
              int first = 0;
              if (n > 0 && args[0].kind() == ZolKind::Object && args[0].object() == o) first = 1;
              if (n - first > 0) {
                const QString wanted = ZolOps::qtext_of(args[first]);
                const bool has_timeout = n - first >= 2 && args[first + 1].is_number();
                const double timeout = has_timeout ? std::max(0.0, args[first + 1].number()) : 0.0;
                if (o->zol_has_child(wanted, of_class)) {
                  f->wait_child_ip = -1;
                } else {
                  const int call_pos = ip - 1;
                  if (f->wait_child_ip != call_pos) {
                    f->wait_child_ip = call_pos;
                    f->wait_child_start = _now;
                  }
                  if (has_timeout && _now - f->wait_child_start >= timeout) {
                    _stack.resize(callee_i);
                    _stack.emplace_back();
                    f->wait_child_ip = -1;
                    break;
                  }
                  ip = call_pos;
                  _wake_time = _now + 0.03;
                  ZV_LEAVE(StepEnd::Wait);
                }
              }
            }
            ZolCallContext ctx;
            ctx.vm = this;
            ZolValue keep = callee;  // the call may not outlive its callable
            ZolValue result = c->call(ctx, _stack.data() + callee_i + 1, n);
            _stack.resize(callee_i);
            _stack.push_back(std::move(result));
            if (!ctx.error.isEmpty()) ZV_FAIL(in.line, ctx.error);
            if (_heap->over_limit()) ZV_FAIL(in.line, _heap->limit_message());
            break;
          }
          case ZolKind::Table:
          case ZolKind::Iterator:
            ZV_FAIL(in.line, QStringLiteral("attempt to call a table value"));
          default:
            ZV_FAIL(in.line, QStringLiteral("attempt to call a %1 value")
                                 .arg(QLatin1String(ZolOps::type_name(callee))));
        }
        break;
      }
      case OP_SELF: {
        ZolValue obj = std::move(_stack.back());
        _stack.back() = method_lookup(obj, K[in.a]);
        _stack.push_back(std::move(obj));
        break;
      }
      case OP_RET: {
        ZolValue result;
        if (_stack.size() > f->base) result = std::move(_stack.back());
        _stack.resize(f->base);
        _slots.resize(f->slot_base);
        const bool was_event = f->is_event;
        _frames.pop_back();
        if (_frames.empty()) {
          executed = max_steps - left;
          return StepEnd::Done;
        }
        if (!was_event) _stack.push_back(std::move(result));
        ZV_RELOAD();
        if (was_event && _frames.size() == 1 && _main_wake >= 0) ZV_LEAVE(StepEnd::Continue);
        break;
      }
      case OP_POP: _stack.pop_back(); break;
      case OP_JMP: ip = in.a; break;
      case OP_JF: {
        const bool t = _stack.back().truthy();
        _stack.pop_back();
        if (!t) ip = in.a;
        break;
      }
      case OP_JT: {
        const bool t = _stack.back().truthy();
        _stack.pop_back();
        if (t) ip = in.a;
        break;
      }
      case OP_FORCHECK: {
        const size_t n = _stack.size();
        const ZolValue& step = _stack[n - 1];
        const ZolValue& limit = _stack[n - 2];
        const ZolValue& cur = _stack[n - 3];
        if (!step.is_number() || !limit.is_number() || !cur.is_number()) {
          _stack.resize(n - 3);
          ZV_FAIL(in.line, QStringLiteral("for loop value is not a number"));
        }
        const double s = step.number(), l = limit.number(), c = cur.number();
        _stack.resize(n - 3);
        if ((s >= 0 && c > l) || (s < 0 && c < l)) ip = in.a;
        break;
      }
      case OP_ITER_NEXT: {
        const ZolValue& s = slots[in.a];
        ZolValue it = s.kind() == ZolKind::Cell ? s.cell()->v : s;
        if (!iter_next(it)) {
          _stack.emplace_back();
          _stack.emplace_back();
        }
        break;
      }
      case OP_BINOP: {
        const size_t n = _stack.size();
        ZolValue& l = _stack[n - 2];
        const ZolValue& r = _stack[n - 1];
        const LuaBinOp op = LuaBinOp(in.a);
        if (l.is_number() && r.is_number()) {
          const double a = l.number(), b = r.number();
          switch (op) {
            case LuaBinOp::Add: l = ZolValue::real(a + b); break;
            case LuaBinOp::Sub: l = ZolValue::real(a - b); break;
            case LuaBinOp::Mul: l = ZolValue::real(a * b); break;
            case LuaBinOp::Div: l = ZolValue::real(ZolOps::div(a, b)); break;
            case LuaBinOp::Mod: l = ZolValue::real(ZolOps::mod(a, b)); break;
            case LuaBinOp::Pow: l = ZolValue::real(std::pow(a, b)); break;
            case LuaBinOp::Lt: l = ZolValue::boolean(a < b); break;
            case LuaBinOp::Gt: l = ZolValue::boolean(a > b); break;
            case LuaBinOp::Le: l = ZolValue::boolean(a <= b); break;
            case LuaBinOp::Ge: l = ZolValue::boolean(a >= b); break;
            case LuaBinOp::Eq: l = ZolValue::boolean(a == b); break;
            case LuaBinOp::Ne: l = ZolValue::boolean(a != b); break;
            default: goto slow_binop;
          }
          _stack.pop_back();
          break;
        }
      slow_binop: {
        ZolValue out;
        QString err;
        if (!ZolOps::binop(op, l, r, out, err)) {
          _stack.resize(n - 2);
          ZV_FAIL(in.line, err);
        }
        _stack.pop_back();
        _stack.back() = std::move(out);
        break;
      }
      }
      case OP_UNOP: _stack.back() = ZolOps::unop(LuaUnOp(in.a), _stack.back()); break;
      case OP_LEN: _stack.back() = ZolValue::real(ZolOps::length(_stack.back())); break;
      case OP_WAIT: {
        const ZolValue d = std::move(_stack.back());
        _stack.pop_back();
        const double secs = d.is_number() ? std::max(0.0, d.number()) : 0.0;
        _wake_time = _now + (std::isnan(secs) ? 0.0 : secs);
        ZV_LEAVE(StepEnd::Wait);
      }
      case OP_STOP:
        _frames.clear();
        executed = max_steps - left;
        return StepEnd::Done;
      case OP_DECL:
        if (in.a) slots[in.b] = ZolValue::heap(new ZolLuaBox);
        else slots[in.b] = ZolValue();
        break;
      case OP_CLOSURE: {
        if (_heap->wants_collection()) _heap->collect_cycles();
        if (!_heap->allows_entry()) ZV_FAIL(in.line, _heap->limit_message());
        const std::shared_ptr<LuaFunctionProto>& p = f->proto->protos[size_t(in.a)];
        auto* c = new LuaClosure(p);
        ZolValue cv = ZolValue::heap(c);
        c->upvals().reserve(p->upvals.size());
        for (const LuaUpvalDesc& d : p->upvals) {
          if (d.from_local) {
            const ZolValue& s = slots[d.idx];
            if (s.kind() == ZolKind::Cell) c->upvals().emplace_back(s.cell());
            else c->upvals().emplace_back(new ZolLuaBox(s));
          } else {
            LuaClosure* self = f->closure.kind() == ZolKind::Function ? f->closure.closure() : nullptr;
            if (self && size_t(d.idx) < self->upvals().size()) c->upvals().push_back(self->upvals()[size_t(d.idx)]);
            else c->upvals().emplace_back(new ZolLuaBox);
          }
        }
        _stack.push_back(std::move(cv));
        break;
      }
      case OP_GETU: {
        LuaClosure* self = f->closure.kind() == ZolKind::Function ? f->closure.closure() : nullptr;
        if (self && size_t(in.a) < self->upvals().size()) _stack.push_back(self->upvals()[size_t(in.a)]->v);
        else _stack.emplace_back();
        break;
      }
      case OP_SETU: {
        LuaClosure* self = f->closure.kind() == ZolKind::Function ? f->closure.closure() : nullptr;
        if (self && size_t(in.a) < self->upvals().size())
          self->upvals()[size_t(in.a)]->v = std::move(_stack.back());
        _stack.pop_back();
        break;
      }
      default:
        ZV_FAIL(in.line, QStringLiteral("unknown opcode %1").arg(int(in.op)));
    }
  }
  ZV_LEAVE(StepEnd::Continue);
#undef ZV_RELOAD
#undef ZV_LEAVE
#undef ZV_FAIL
}
