#include "zollua/zollua_vm.h"

#include "zollua/lua_iterator.h"
#include "zollua/zol_callable.h"
#include "zollua/zol_host_list.h"
#include "zollua/zol_object.h"
#include "zollua/zol_ops.h"
#include "zollua/zol_string.h"
#include "zollua/zollua_box.h"
#include "zollua/zollua_fuser.h"
#include "zollua/zollua_shared_names.h"
#include "zollua/zollua_vm_expr.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The table of a Table value, inline (ZolValue::table() is out of line).
[[gnu::always_inline]] inline ZolTable* as_table(const ZolValue& v) {
  return static_cast<ZolTable*>(v.heap_ptr());
}

ZolTable* table_view(const ZolValue& v) {
  switch (v.kind()) {
    case ZolKind::Table: return as_table(v);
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
  _frames.reserve(64);
}

ZolLuaVM::~ZolLuaVM() {
  ZolHeap::Scope scope(_heap);
  _pending_calls.clear();
  _frames.clear();
  _stack.truncate(0);
  _slots.truncate(0);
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
  _stack.truncate(0);
  _slots.truncate(0);
  _pending_calls.clear();
  if (_main->max_stack < 0) zol_share_names(*_main, *_globals.table());
  ZolLuaFuser::prepare(*_main);
  LuaFrame fr;
  fr.proto = _main.get();
  fr.slot_base = 0;
  _slots.push_nils(size_t(std::max(_main->slot_count, 0)));
  _stack.reserve_more(size_t(_main->max_stack));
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

void ZolLuaVM::push_frame(LuaClosure* fn, ZolValue&& fn_value, const ZolValue* args, int argc,
                          bool is_event) {
  LuaFunctionProto* p = fn->proto().get();
  if (p->max_stack < 0) ZolLuaFuser::prepare(*p);
  const size_t slot_base = _slots.size();
  const size_t nslots = size_t(std::max(p->slot_count, p->params));
  _slots.push_nils(nslots);
  ZolValue* slots = _slots.data() + slot_base;
  const int n = std::min(argc, p->params);
  for (int i = 0; i < n; ++i) slots[i] = args[i];
  for (int s : p->boxed_params) {
    if (s >= 0 && size_t(s) < nslots) slots[s] = ZolValue::heap(new ZolLuaBox(std::move(slots[s])));
  }
  _frames.emplace_back(p, slot_base, _stack.size(), fn->upvals().data(), fn->upvals().size(),
                       std::move(fn_value), is_event);
}

void ZolLuaVM::start_pending_call() {
  LuaPendingCall call = std::move(_pending_calls.front());
  _pending_calls.pop_front();
  if (_frames.size() == 1 && _wake_time >= 0) {
    _main_wake = _wake_time;
    _wake_time = -1.0;
  }
  LuaClosure* fn = call.func.closure();
  push_frame(fn, std::move(call.func), call.args.data(), int(call.args.size()), true);
  _stack.reserve_more(size_t(_frames.back().proto->max_stack));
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
    case ZolKind::Table: return as_table(obj)->get(key);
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
    case ZolKind::Table: return as_table(obj)->set(key, std::move(value));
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

void ZolLuaVM::self_lookup(ZolValue* top, const ZolValue& name, int32_t& hint) {
  // obj:m(...): the method in obj's place, obj pushed after it.
  std::memcpy(static_cast<void*>(top), static_cast<const void*>(top - 1), sizeof(ZolValue));
  if (top->kind() == ZolKind::Table) {
    // On a table, the method read as a field read, through the site's hint.
    const ZolValue* m = as_table(*top)->lookup_hinted(name, hint);
    new (top - 1) ZolValue(m ? *m : ZolValue());
  } else {
    new (top - 1) ZolValue(method_lookup(*top, name));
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

bool ZolLuaVM::iter_next(const ZolValue& itv, ZolValue& key, ZolValue& value) {
  if (itv.kind() != ZolKind::Iterator) return false;
  LuaIterator* it = itv.iterator();
  it->i += 1;
  if (it->i > int64_t(it->keys.size())) return false;
  key = it->keys[size_t(it->i - 1)];
  if (ZolTable* t = table_view(it->t)) {
    value = t->get(key);
  } else if (it->t.kind() == ZolKind::List) {
    const auto& items = it->t.list()->items;
    if (size_t(it->i - 1) < items.size()) value = items[size_t(it->i - 1)];
  }
  return true;
}

namespace {

[[gnu::always_inline]] inline const ZolValue& through(const ZolValue& s) {
  return s.kind() == ZolKind::Cell ? s.cell()->v : s;
}
[[gnu::always_inline]] inline void store(ZolValue& s, ZolValue&& v) {
  if (s.kind() == ZolKind::Cell) s.cell()->v = std::move(v);
  else s = std::move(v);
}

[[gnu::always_inline]] inline bool both_numbers(const ZolValue& l, const ZolValue& r) { return l.is_number() && r.is_number(); }

// An operator the fused code handles, on two numbers, written into dst.
[[gnu::always_inline]] inline void num_op(LuaBinOp op, double a, double b, ZolValue& dst) {
  // The commonest two by a compare each rather than through the jump table.
  if (op == LuaBinOp::Add) {
    dst.set_real(a + b);
    return;
  }
  if (op == LuaBinOp::Sub) {
    dst.set_real(a - b);
    return;
  }
  switch (op) {
    case LuaBinOp::Add: dst.set_real(a + b); return;
    case LuaBinOp::Sub: dst.set_real(a - b); return;
    case LuaBinOp::Mul: dst.set_real(a * b); return;
    case LuaBinOp::Div: dst.set_real(ZolOps::div(a, b)); return;
    case LuaBinOp::Mod: dst.set_real(ZolOps::mod(a, b)); return;
    case LuaBinOp::Pow: dst.set_real(std::pow(a, b)); return;
    case LuaBinOp::Lt: dst.set_bool(a < b); return;
    case LuaBinOp::Gt: dst.set_bool(a > b); return;
    case LuaBinOp::Le: dst.set_bool(a <= b); return;
    case LuaBinOp::Ge: dst.set_bool(a >= b); return;
    case LuaBinOp::Eq: dst.set_bool(a == b); return;
    case LuaBinOp::Ne: dst.set_bool(a != b); return;
    default: return;
  }
}

// An arithmetic operator on two numbers.
[[gnu::always_inline]] inline double num_arith(LuaBinOp op, double a, double b) {
  switch (op) {
    case LuaBinOp::Add: return a + b;
    case LuaBinOp::Sub: return a - b;
    case LuaBinOp::Mul: return a * b;
    case LuaBinOp::Div: return ZolOps::div(a, b);
    case LuaBinOp::Mod: return ZolOps::mod(a, b);
    default: return std::pow(a, b);
  }
}

// t[key] = a op b. An arithmetic result (a real) is written in place where the
// key sits at its remembered place; a comparison's goes the general way.
[[gnu::always_inline]] inline bool store_op(ZolTable* t, const ZolValue& key, LuaBinOp op, double a, double b,
                                            int32_t& hint) {
  if (op == LuaBinOp::Add || op == LuaBinOp::Sub || op == LuaBinOp::Mul || op == LuaBinOp::Div ||
      op == LuaBinOp::Mod || op == LuaBinOp::Pow)
    return t->set_real_hinted(key, num_arith(op, a, b), hint);
  ZolValue v;  // a boolean: nothing to destroy when the dispatch jumps away
  num_op(op, a, b, v);
  return t->set_hinted(key, std::move(v), hint);
}

[[gnu::always_inline]] inline ZolValue& slot_ref(ZolValue& s) { return s.kind() == ZolKind::Cell ? s.cell()->v : s; }

// The accumulating runs: acc = acc op3 ((l op1 r) op2 k), or acc = acc op3 (l op1 r)
// without k. False, with nothing written, when an operand is not a number. Callers
// with the operators fixed get them folded in.
template <bool WithK>
[[gnu::always_inline]] inline bool accumulate(ZolValue& acc, const ZolValue& l, const ZolValue& r, const ZolValue& k,
                                              LuaBinOp op1, LuaBinOp op2, LuaBinOp op3) {
  // All reals, as a loop's sums are after their first pass: one test each.
  if (l.kind() == ZolKind::Real && r.kind() == ZolKind::Real && (!WithK || k.kind() == ZolKind::Real) &&
      acc.kind() == ZolKind::Real) {
    double t = num_arith(op1, l.as_real(), r.as_real());
    if (WithK) t = num_arith(op2, t, k.as_real());
    num_op(op3, acc.as_real(), t, acc);
    return true;
  }
  if (!both_numbers(l, r) || (WithK && !k.is_number()) || !acc.is_number()) return false;
  double t = num_arith(op1, l.number(), r.number());
  if (WithK) t = num_arith(op2, t, k.number());
  num_op(op3, acc.number(), t, acc);
  return true;
}

// accumulate with % in the middle, acc = acc op3 ((l op1 r) % k); recip is 1 / k
// for a whole k inside 31 bits, else 0.
[[gnu::always_inline]] inline bool accumulate_mod(ZolValue& acc, const ZolValue& l, const ZolValue& r, const ZolValue& k,
                                                  double recip, LuaBinOp op1, LuaBinOp op3) {
  if (!both_numbers(l, r) || !k.is_number() || !acc.is_number()) return false;
  const double t = num_arith(op1, l.number(), r.number());
  const double m = recip != 0 && t > 0 && t < 2147483648.0 && double(int32_t(t)) == t
                       ? ZolOps::mod_positive(t, k.as_real(), recip)
                       : ZolOps::mod(t, k.number());
  num_op(op3, acc.number(), m, acc);
  return true;
}

// l % k for the constant k of a fused run; at hint the fuser keeps 1 / k when k is
// whole and inside 31 bits (else hint is -1): no division for the common case.
[[gnu::always_inline]] inline double mod_by_k(double a, double k, const ZolValue* K, int32_t hint) {
  if (hint >= 0 && a > 0 && a < 2147483648.0 && double(int32_t(a)) == a)
    return ZolOps::mod_positive(a, k, K[hint].as_real());
  return ZolOps::mod(a, k);
}

[[gnu::always_inline]] inline bool fast_truth(LuaBinOp op, const ZolValue& l, const ZolValue& r, bool& out) {
  if (!l.is_number() || !r.is_number()) return false;
  const double a = l.number(), b = r.number();
  if (op == LuaBinOp::Lt) {
    out = a < b;
    return true;
  }
  switch (op) {
    case LuaBinOp::Lt: out = a < b; return true;
    case LuaBinOp::Gt: out = a > b; return true;
    case LuaBinOp::Le: out = a <= b; return true;
    case LuaBinOp::Ge: out = a >= b; return true;
    case LuaBinOp::Eq: out = a == b; return true;
    case LuaBinOp::Ne: out = a != b; return true;
    case LuaBinOp::Add: case LuaBinOp::Sub: case LuaBinOp::Mul: case LuaBinOp::Div:
    case LuaBinOp::Mod: case LuaBinOp::Pow: out = true; return true;  // numbers are truthy
    default: return false;
  }
}

// Reads a fused call's argument into out (raw storage); false, with nothing
// written, when only the plain code can read it.
[[gnu::always_inline]] inline bool load_call_arg(LuaCallArg& a, const ZolValue* slots, const ZolValue* K,
                                                 ZolValue* out) {
  switch (a.kind) {
    case LuaCallArg::Local: new (out) ZolValue(through(slots[a.a])); return true;
    case LuaCallArg::Constant: new (out) ZolValue(K[a.a]); return true;
    case LuaCallArg::LocalOpK: {
      const ZolValue& l = through(slots[a.a]);
      const ZolValue& k = K[a.b];
      if (!both_numbers(l, k)) return false;
      new (out) ZolValue();
      out->set_real(num_arith(LuaBinOp(a.op), l.number(), k.number()));
      return true;
    }
    case LuaCallArg::FieldLL:
    case LuaCallArg::FieldLK: {
      const ZolValue& t = through(slots[a.a]);
      if (t.kind() != ZolKind::Table) return false;
      const ZolValue* v = as_table(t)->lookup_hinted(a.kind == LuaCallArg::FieldLL ? through(slots[a.b]) : K[a.b], a.hint);
      new (out) ZolValue(v ? *v : ZolValue());
      return true;
    }
  }
  return false;
}

[[gnu::always_inline]] inline LuaXInstr* plain_at(LuaXInstr* pc, ptrdiff_t offset) {
  return reinterpret_cast<LuaXInstr*>(reinterpret_cast<char*>(pc) + offset);
}

// The passes of for i = a, b do s = s + t[i] end (pc at the sum, its X_FORLOOP
// after it) while the keys are in t's array part and the values numbers. Each
// pass counts the steps of the two runs it stands for and ends where their
// dispatches would go plain; returns where the machine goes on, or null when the
// sum's own run is to take the pass at pc (its steps already counted). Out of
// line, so run() keeps its registers.
// Where a run of passes leaves the machine: the next instruction (or null) and the steps left.
struct PassesEnd {
  LuaXInstr* to;
  int64_t left;
};

// Whether a summing loop's passes can run in place: the sum, the loop's value and
// step reals in plain slots, its limit a number, and t's array part of real keys.
inline bool sum_loop_holds(const ZolValue& acc, const ZolValue& var, const ZolValue& stepv, const ZolValue& limv,
                           const ZolValue& tv, ZolTable::RealArray& arr) {
  return acc.kind() == ZolKind::Real && var.kind() == ZolKind::Real && stepv.kind() == ZolKind::Real &&
         limv.is_number() && tv.kind() == ZolKind::Table && as_table(tv)->real_array(arr);
}

[[gnu::noinline]] PassesEnd sum_passes(LuaXInstr* pc, LuaXInstr* fbase, ZolValue* slots, int64_t left) {
  const LuaXInstr* loop = pc + 6;
  ZolValue& acc = slots[pc->d];
  ZolValue& var = slots[pc->c];
  const ZolValue& tv = slots[pc->b];
  const ZolValue& stepv = slots[loop->b];
  const ZolValue& limv = slots[loop->c];
  ZolTable::RealArray arr;
  if (!sum_loop_holds(acc, var, stepv, limv, tv, arr)) return {nullptr, left};
  const double st = stepv.as_real(), lim = limv.number();
  double s = acc.as_real(), c = var.as_real();
  LuaXInstr* to = nullptr;
  for (;;) {
    const int64_t k = ZolTable::real_place(c);
    const uint64_t u = uint64_t(k) - uint64_t(arr.base);
    if (double(k) != c || u >= arr.size || !arr.values[u].is_number()) break;
    s += arr.values[u].number();
    if (left < MAX_FUSED) {
      to = pc + 6;
      break;
    }
    left -= loop->count;
    c += st;
    if (st >= 0 ? c > lim : c < lim) {
      to = fbase + loop->d;
      break;
    }
    if (left < MAX_FUSED) {
      to = pc;
      break;
    }
    left -= pc->count;
  }
  acc.set_real(s);
  var.set_real(c);
  return {to, left};
}

// As sum_passes, with the value read into the body's local v first (pc at its
// DECL): local v = t[i] s = s + v. Each of the pass's four dispatches is counted
// where it would be; null (nothing changed) when the loop is not in that form.
[[gnu::noinline]] PassesEnd sum_passes_local(LuaXInstr* pc, LuaXInstr* fbase, ZolValue* slots, int64_t left) {
  const LuaXInstr* rd = pc + 1;
  const LuaXInstr* add = pc + 5;
  const LuaXInstr* loop = pc + 9;
  ZolValue& vs = slots[pc->b];
  ZolValue& acc = slots[add->a];
  ZolValue& var = slots[loop->a];
  const ZolValue& tv = slots[rd->a];
  const ZolValue& stepv = slots[loop->b];
  const ZolValue& limv = slots[loop->c];
  ZolTable::RealArray arr;
  if (!sum_loop_holds(acc, var, stepv, limv, tv, arr)) return {nullptr, left};
  vs = ZolValue();  // the DECL
  const double st = stepv.as_real(), lim = limv.number();
  double s = acc.as_real(), c = var.as_real();
  const ZolValue* v = nullptr;  // the value read this pass, once read
  LuaXInstr* to;
  for (;;) {
    to = pc + 1;
    if (left < MAX_FUSED) break;
    const int64_t k = ZolTable::real_place(c);
    const uint64_t u = uint64_t(k) - uint64_t(arr.base);
    if (double(k) != c || u >= arr.size || !arr.values[u].is_number()) break;
    left -= rd->count;
    v = &arr.values[u];
    to = pc + 5;
    if (left < MAX_FUSED) break;
    left -= add->count;
    s += v->number();
    to = pc + 9;
    if (left < MAX_FUSED) break;
    left -= loop->count;
    c += st;
    if (st >= 0 ? c > lim : c < lim) {
      to = fbase + loop->d;
      break;
    }
    to = pc;
    if (left < MAX_FUSED) break;
    left -= pc->count;
    v = nullptr;  // the DECL
  }
  acc.set_real(s);
  var.set_real(c);
  if (v) vs = *v;
  return {to, left};
}

// Where the passes of an expression loop leave the machine: as PassesEnd, or (to
// null) the expression run failed after storing done of its statements, or
// (done -1 as well) the loop is not in the form that runs in place.
struct ExprPassesEnd {
  LuaXInstr* to;
  int64_t left;
  int32_t done;
};

// The passes of a for loop whose body (at body) is an expression run, or the DECL
// of a plain local and then that run, its X_FORLOOP after it; the steps of the body's first
// dispatch are already counted. Each pass counts every dispatch it stands for and
// ends where one would go plain; the loop's variable, step and limit stay in
// registers, as the run stores into none of them. Built apart for bodies with
// and without the declaration.
template <bool Decl>
[[gnu::noinline]] ExprPassesEnd expr_passes(LuaXInstr* body, LuaXInstr* fbase, ZolValue* slots, const ZolValue* K,
                                            LuaExprOp* XE, ZolTable* G, int64_t left) {
  LuaXInstr* ex = body + (Decl ? 1 : 0);
  const int count = ex->count;
  const LuaXInstr* loop = ex + count;
  ZolValue& var = slots[loop->a];
  const ZolValue& stepv = slots[loop->b];
  const ZolValue& limv = slots[loop->c];
  // After sixteen failures the run gives way to the plain code. The loop's slots
  // hold numbers of either kind (a whole-number step stays one; the variable is
  // one in the first pass), as the plain step reads them.
  if ((Decl && ex->op != X_EXPR) || !var.is_number() || !stepv.is_number() || !limv.is_number())
    return {nullptr, left, -1};
  const double st = stepv.number(), lim = limv.number();
  double c = var.number();
  LuaExprOp* ops = XE + ex->a;
  const bool globals = ex->sub & 2;
  const int32_t d = ex->d;
  const int first = Decl ? 1 : count;
  for (;;) {
    if (Decl) {
      slots[body->b] = ZolValue();
      if (left < MAX_FUSED || left < count) return {ex, left};
      left -= count;
    }
    const ZolExprResult r = globals ? zol_eval_expr_globals(ops, slots, K, G) : zol_eval_expr(ops, slots, K);
    if (__builtin_expect(!r.ok, 0)) return {nullptr, left, r.done};
    if (d >= 0) slot_ref(slots[d]).set_real(r.value);
    if (left < MAX_FUSED) return {ex + count, left};
    left -= loop->count;
    c += st;
    var.set_real(c);
    if (st >= 0 ? c > lim : c < lim) return {fbase + loop->d, left};
    if (left < MAX_FUSED || left < first) return {body, left};
    left -= first;
  }
}

}  // namespace

ZolLuaVM::StepEnd ZolLuaVM::run(int64_t max_steps, int64_t& executed) {
  LuaFrame* f = &_frames.back();
  ZolValue* sp = _stack.data() + _stack.size();
  ZolValue* slots = _slots.data() + f->slot_base;
  const ZolValue* K = f->proto->constants.data();
  LuaExprOp* XE = f->proto->xexpr.data();  // the steps of the frame's expression runs
  LuaXInstr* fbase = f->proto->xfused.data();
  LuaXInstr* pc = fbase + f->ip;
  int64_t left = max_steps;
  ZolTable* const G = _globals.table();
  ZolValue ret_value;  // the result of the frame being left (do_return)
  int v_done = 0;      // the statements an expression run stored before it failed

#define ZV_SYNC() _stack.set_size(size_t(sp - _stack.data()))
#define ZV_RELOAD()                           \
  do {                                        \
    f = &_frames.back();                      \
    sp = _stack.data() + _stack.size();       \
    slots = _slots.data() + f->slot_base;     \
    K = f->proto->constants.data();           \
    XE = f->proto->xexpr.data();              \
    fbase = f->proto->xfused.data();          \
    pc = fbase + f->ip;                       \
  } while (0)
#define ZV_LEAVE(result)                          \
  do {                                            \
    ZV_SYNC();                                    \
    executed = max_steps - left;                  \
    if (!_frames.empty()) _frames.back().ip = int(pc - fbase); \
    return result;                                \
  } while (0)
#define ZV_FAIL(line, msg)  \
  do {                      \
    fail_at(line, msg);     \
    ZV_LEAVE(StepEnd::Error); \
  } while (0)
// The value is made before sp moves (DUP copies sp[-1]).
#define ZV_PUSH(v)      \
  do {                  \
    new (sp) ZolValue(v); \
    ++sp;               \
  } while (0)
#define ZV_PUSH_MOVE(v)            \
  do {                             \
    new (sp) ZolValue(std::move(v)); \
    ++sp;                          \
  } while (0)
#define ZV_DROP() (--sp)->~ZolValue()
#define ZV_NEXT()                                \
  do {                                           \
    xi = pc;                                     \
    if (__builtin_expect(left < MAX_FUSED, 0)) { \
      if (left <= 0) goto out_of_steps;          \
      xi = plain_at(pc, f->proto->to_plain);                        \
    }                                            \
    left -= xi->count;                           \
    goto *labels[xi->op];                        \
  } while (0)
// A run over globals (sub bit 2) takes the evaluator that reads them.
#define ZV_EVAL_EXPR() \
  (xi->sub & 2 ? zol_eval_expr_globals(XE + xi->a, slots, K, G) : zol_eval_expr(XE + xi->a, slots, K))
// Runs the expression run at xi into v; one that cannot go on as numbers
// hands over to the plain code at expr_failed.
#define ZV_RUN_EXPR(v)                     \
  const ZolExprResult v = ZV_EVAL_EXPR();  \
  if (__builtin_expect(!v.ok, 0)) {        \
    v_done = v.done;                       \
    goto expr_failed;                      \
  }
#define ZV_DEOPT()              \
  do {                          \
    left += xi->count;          \
    xi = plain_at(pc, f->proto->to_plain);         \
    goto dispatch;              \
  } while (0)

  // Handlers end with their own dispatch (ZV_NEXT) through this table, except
  // those holding values in locals: a computed goto does not run destructors,
  // so they leave their scope with break and dispatch at the loop's head.
  void* labels[256];
  for (void*& l : labels) l = &&L_default;
  labels[OP_PUSHK] = &&L_OP_PUSHK;
  labels[OP_GETG] = &&L_OP_GETG;
  labels[OP_SETG] = &&L_OP_SETG;
  labels[OP_GETL] = &&L_OP_GETL;
  labels[OP_SETL] = &&L_OP_SETL;
  labels[OP_GETF] = &&L_OP_GETF;
  labels[OP_SETF] = &&L_OP_SETF;
  labels[OP_NEWTBL] = &&L_OP_NEWTBL;
  labels[OP_TBLSET] = &&L_OP_TBLSET;
  labels[OP_DUP] = &&L_OP_DUP;
  labels[OP_CALL] = &&L_OP_CALL;
  labels[OP_SELF] = &&L_OP_SELF;
  labels[OP_RET] = &&L_OP_RET;
  labels[OP_POP] = &&L_OP_POP;
  labels[OP_JMP] = &&L_OP_JMP;
  labels[OP_JF] = &&L_OP_JF;
  labels[OP_JT] = &&L_OP_JT;
  labels[OP_FORCHECK] = &&L_OP_FORCHECK;
  labels[OP_ITER_NEXT] = &&L_OP_ITER_NEXT;
  labels[OP_BINOP] = &&L_OP_BINOP;
  labels[OP_UNOP] = &&L_OP_UNOP;
  labels[OP_LEN] = &&L_OP_LEN;
  labels[OP_WAIT] = &&L_OP_WAIT;
  labels[OP_STOP] = &&L_OP_STOP;
  labels[OP_DECL] = &&L_OP_DECL;
  labels[OP_CLOSURE] = &&L_OP_CLOSURE;
  labels[OP_GETU] = &&L_OP_GETU;
  labels[OP_SETU] = &&L_OP_SETU;
  labels[X_BIN_LL] = &&L_X_BIN_LL_Gen;
  labels[X_BIN_LK] = &&L_X_BIN_LK_Gen;
  labels[X_BIN_LLK] = &&L_X_BIN_LLK;
  labels[X_ACC_LLK] = &&L_X_ACC_LLK;
  labels[X_ACC_LKK] = &&L_X_ACC_LKK;
  labels[X_ACC_LK] = &&L_X_ACC_LK;
  labels[X_BIN_LU] = &&L_X_BIN_LU;
  labels[X_RET_L] = &&L_X_RET_L;
  labels[X_BIN_RET] = &&L_X_BIN_RET;
  labels[X_BIN_LX_RET] = &&L_X_BIN_LX_RET;
  labels[X_CALL1] = &&L_X_CALL1;
  labels[X_CALLN] = &&L_X_CALLN;
  labels[X_BIN_LL_SET] = &&L_X_BIN_LL_SET_Gen;
  labels[X_BIN_LK_SET] = &&L_X_BIN_LK_SET_Gen;
  labels[X_BIN_LK_JF] = &&L_X_BIN_LK_JF_Gen;
  labels[X_BIN_LL_JF] = &&L_X_BIN_LL_JF_Gen;
  labels[X_BIN_SL] = &&L_X_BIN_SL_Gen;
  labels[X_BIN_SK] = &&L_X_BIN_SK_Gen;
  labels[X_BIN_SET] = &&L_X_BIN_SET_Gen;
  labels[X_FORCHECK_L] = &&L_X_FORCHECK_L;
  labels[X_FORLOOP] = &&L_X_FORLOOP;
  labels[X_GETF_LK] = &&L_X_GETF_LK;
  labels[X_GETF_LL] = &&L_X_GETF_LL;
  labels[X_SETF_LLV] = &&L_X_SETF_LLV;
  labels[X_SETF_LL_BIN] = &&L_X_SETF_LL_BIN_Gen;
  labels[X_ACC_GETF] = &&L_X_ACC_GETF_Gen;
  labels[X_IF_RET_L] = &&L_X_IF_RET_L;
  labels[X_BIN_SL_SET] = &&L_X_BIN_SL_SET_Gen;
  labels[X_BIN_SK_SET] = &&L_X_BIN_SK_SET_Gen;
  labels[X_PUSH_LK] = &&L_X_PUSH_LK;
  labels[X_BIN_SETF] = &&L_X_BIN_SETF_Gen;
  labels[X_FIELD_SELF] = &&L_X_FIELD_SELF;
  labels[X_BIN_K_SETF] = &&L_X_BIN_K_SETF_Gen;
  labels[X_GETF_LBIN] = &&L_X_GETF_LBIN;
  labels[X_LIN_LKLK] = &&L_X_LIN_LKLK;
  labels[X_GETF_BIN] = &&L_X_GETF_BIN;
  labels[X_PUSH_LL] = &&L_X_PUSH_LL;
  labels[X_BIN_LLL] = &&L_X_BIN_LLL;
  labels[X_EXPR] = &&L_X_EXPR;
  labels[X_EXPR_JF] = &&L_X_EXPR_JF;
  labels[X_EXPR_SETF] = &&L_X_EXPR_SETF;
  labels[X_EXPR_JF_ROW] = &&L_X_EXPR_JF_ROW;
  labels[X_SUM_FOR] = &&L_X_SUM_FOR;
  labels[X_SUM_FOR_V] = &&L_X_SUM_FOR_V;
  labels[X_EXPR_FOR] = &&L_X_EXPR_FOR;
  labels[X_EXPR_FOR_D] = &&L_X_EXPR_FOR_D;
  labels[X_AND_JF] = &&L_X_AND_JF;
  // The variants of the runs with one operator, in the order XArithForm and the operators list them.
#define ZV_FORMS(SFX, I) \
  labels[X_ARITH_BASE + XA_BIN_LL * X_ARITH_OPS + I] = &&L_X_BIN_LL_##SFX; \
  labels[X_ARITH_BASE + XA_BIN_LK * X_ARITH_OPS + I] = &&L_X_BIN_LK_##SFX; \
  labels[X_ARITH_BASE + XA_BIN_SL * X_ARITH_OPS + I] = &&L_X_BIN_SL_##SFX; \
  labels[X_ARITH_BASE + XA_BIN_SK * X_ARITH_OPS + I] = &&L_X_BIN_SK_##SFX; \
  labels[X_ARITH_BASE + XA_BIN_LL_SET * X_ARITH_OPS + I] = &&L_X_BIN_LL_SET_##SFX; \
  labels[X_ARITH_BASE + XA_BIN_LK_SET * X_ARITH_OPS + I] = &&L_X_BIN_LK_SET_##SFX; \
  labels[X_ARITH_BASE + XA_BIN_SET * X_ARITH_OPS + I] = &&L_X_BIN_SET_##SFX; \
  labels[X_ARITH_BASE + XA_BIN_SL_SET * X_ARITH_OPS + I] = &&L_X_BIN_SL_SET_##SFX; \
  labels[X_ARITH_BASE + XA_BIN_SK_SET * X_ARITH_OPS + I] = &&L_X_BIN_SK_SET_##SFX; \
  labels[X_ARITH_BASE + XA_BIN_SETF * X_ARITH_OPS + I] = &&L_X_BIN_SETF_##SFX; \
  labels[X_ARITH_BASE + XA_BIN_K_SETF * X_ARITH_OPS + I] = &&L_X_BIN_K_SETF_##SFX; \
  labels[X_ARITH_BASE + XA_SETF_LL_BIN * X_ARITH_OPS + I] = &&L_X_SETF_LL_BIN_##SFX; \
  labels[X_ARITH_BASE + XA_ACC_GETF * X_ARITH_OPS + I] = &&L_X_ACC_GETF_##SFX;
  ZV_FORMS(Add, 0)
  ZV_FORMS(Sub, 1)
  ZV_FORMS(Mul, 2)
  ZV_FORMS(Mod, 3)
#undef ZV_FORMS
  labels[X_CMP_BASE + 0] = &&L_X_BIN_LK_JF_Eq;
  labels[X_CMP_BASE + X_CMP_OPS + 0] = &&L_X_BIN_LL_JF_Eq;
  labels[X_CMP_BASE + 1] = &&L_X_BIN_LK_JF_Ne;
  labels[X_CMP_BASE + X_CMP_OPS + 1] = &&L_X_BIN_LL_JF_Ne;
  labels[X_CMP_BASE + 2] = &&L_X_BIN_LK_JF_Lt;
  labels[X_CMP_BASE + X_CMP_OPS + 2] = &&L_X_BIN_LL_JF_Lt;
  labels[X_CMP_BASE + 3] = &&L_X_BIN_LK_JF_Gt;
  labels[X_CMP_BASE + X_CMP_OPS + 3] = &&L_X_BIN_LL_JF_Gt;
  labels[X_CMP_BASE + 4] = &&L_X_BIN_LK_JF_Le;
  labels[X_CMP_BASE + X_CMP_OPS + 4] = &&L_X_BIN_LL_JF_Le;
  labels[X_CMP_BASE + 5] = &&L_X_BIN_LK_JF_Ge;
  labels[X_CMP_BASE + X_CMP_OPS + 5] = &&L_X_BIN_LL_JF_Ge;
  // The accumulations through %, in the order X_ACC_MOD_BASE gives.
  labels[X_ACC_MOD_BASE + 0] = &&L_X_ACC_LLK_MOD_Add_Add;
  labels[X_ACC_MOD_BASE + 6 + 0] = &&L_X_ACC_LKK_MOD_Add_Add;
  labels[X_ACC_MOD_BASE + 1] = &&L_X_ACC_LLK_MOD_Add_Sub;
  labels[X_ACC_MOD_BASE + 6 + 1] = &&L_X_ACC_LKK_MOD_Add_Sub;
  labels[X_ACC_MOD_BASE + 2] = &&L_X_ACC_LLK_MOD_Sub_Add;
  labels[X_ACC_MOD_BASE + 6 + 2] = &&L_X_ACC_LKK_MOD_Sub_Add;
  labels[X_ACC_MOD_BASE + 3] = &&L_X_ACC_LLK_MOD_Sub_Sub;
  labels[X_ACC_MOD_BASE + 6 + 3] = &&L_X_ACC_LKK_MOD_Sub_Sub;
  labels[X_ACC_MOD_BASE + 4] = &&L_X_ACC_LLK_MOD_Mul_Add;
  labels[X_ACC_MOD_BASE + 6 + 4] = &&L_X_ACC_LKK_MOD_Mul_Add;
  labels[X_ACC_MOD_BASE + 5] = &&L_X_ACC_LLK_MOD_Mul_Sub;
  labels[X_ACC_MOD_BASE + 6 + 5] = &&L_X_ACC_LKK_MOD_Mul_Sub;
  LuaXInstr* xi = pc;
  for (;;) {
    // A predictable branch rather than a select: the next dispatch then does
    // not wait on this step's count.
    xi = pc;
    if (__builtin_expect(left < MAX_FUSED, 0)) {
      if (left <= 0) break;
      xi = plain_at(pc, f->proto->to_plain);
    }
  dispatch:
    left -= xi->count;
    goto *labels[xi->op];
    // Reached only by goto: the frame's end lies beside the dispatch rather than
    // after every handler.
  do_return: {
    // Leave the frame with ret_value: cut the stack to its base, push the result
    // for the caller (an event's result is dropped).
    ZolValue* base = _stack.data() + f->base;
    while (sp > base) ZV_DROP();
    ZV_SYNC();
    _slots.drop_to(f->slot_base);
    const bool was_event = f->is_event;
    _frames.pop_back();
    if (_frames.empty()) {
      ret_value = ZolValue();
      executed = max_steps - left;
      return StepEnd::Done;
    }
    // Only the frame changes here: the value stack has not moved, and the
    // frames lie in one array.
    --f;
    slots = _slots.data() + f->slot_base;
    {
      LuaFunctionProto* fp = f->proto;
      K = fp->constants.data();
      XE = fp->xexpr.data();
      fbase = fp->xfused.data();
      pc = fbase + f->ip;
    }
    if (!was_event) {
      // x = f(...): the result goes straight into the local (the store's step counted
      // here, where only whole fused runs would run anyway).
      ZV_PUSH_MOVE(ret_value);
      ZV_NEXT();
    }
    ret_value = ZolValue();
    if (_frames.size() == 1 && _main_wake >= 0) ZV_LEAVE(StepEnd::Continue);
    continue;
  }
    switch (xi->op) {
      case OP_PUSHK: L_OP_PUSHK: ZV_PUSH(K[xi->a]); ++pc; ZV_NEXT();
      case OP_GETG: L_OP_GETG: {
        const ZolValue* v = G->lookup_hinted(K[xi->a], xi->hint);
        if (v) ZV_PUSH(*v);
        else new (sp++) ZolValue();
        ++pc;
        ZV_NEXT();
      }
      case OP_SETG: L_OP_SETG: {
        ZolValue v = std::move(sp[-1]);
        ZV_DROP();
        ++pc;
        if (!G->set_hinted(K[xi->a], std::move(v), xi->hint)) ZV_FAIL(xi->line, _heap->limit_message());
        break;
      }
      case OP_GETL: L_OP_GETL: ZV_PUSH(through(slots[xi->a])); ++pc; ZV_NEXT();
      case OP_SETL: L_OP_SETL:
        store(slots[xi->a], std::move(sp[-1]));
        ZV_DROP();
        ++pc;
        ZV_NEXT();
      case OP_GETF: L_OP_GETF: {
        ZolValue key = std::move(sp[-1]);
        ZV_DROP();
        ZolValue& obj = sp[-1];
        ++pc;
        if (obj.kind() == ZolKind::Table) {
          const ZolValue* v = as_table(obj)->lookup_hinted(key, xi->hint);
          obj = v ? *v : ZolValue();
        } else {
          ZolValue r = field_read(obj, key);
          obj = std::move(r);
          if (_heap->over_limit()) ZV_FAIL(xi->line, _heap->limit_message());
        }
        break;
      }
      case OP_SETF: L_OP_SETF: {
        if (sp[-3].kind() == ZolKind::Table) {
          ++pc;
          // The stack keeps the table and key alive through the store.
          const bool stored = as_table(sp[-3])->set_hinted(sp[-2], std::move(sp[-1]), xi->hint);
          ZV_DROP();
          ZV_DROP();
          ZV_DROP();
          if (!stored) ZV_FAIL(xi->line, _heap->limit_message());
          break;
        }
        ZolValue value = std::move(sp[-1]);
        ZolValue key = std::move(sp[-2]);
        ZolValue obj = std::move(sp[-3]);
        ZV_DROP();
        ZV_DROP();
        ZV_DROP();
        ++pc;
        if (!field_write(obj, key, std::move(value)) || _heap->over_limit()) ZV_FAIL(xi->line, _heap->limit_message());
        break;
      }
      case OP_NEWTBL: L_OP_NEWTBL:
        ++pc;
        if (_heap->wants_collection()) _heap->collect_cycles();
        if (!_heap->allows_entry()) ZV_FAIL(xi->line, _heap->limit_message());
        new (sp++) ZolValue(ZolValue::new_table(size_t(xi->a)));
        ZV_NEXT();
      case OP_TBLSET: L_OP_TBLSET: {
        ZolValue value = std::move(sp[-1]);
        ZolValue key = std::move(sp[-2]);
        ZV_DROP();
        ZV_DROP();
        ++pc;
        if (ZolTable* t = table_view(sp[-1])) {
          if (!t->set(key, std::move(value))) ZV_FAIL(xi->line, _heap->limit_message());
        }
        break;
      }
      case OP_DUP: L_OP_DUP: ZV_PUSH(sp[-1]); ++pc; ZV_NEXT();
      case OP_CALL: L_OP_CALL: {
        const int n = xi->a;
        if (n < 0) ZV_FAIL(xi->line, QStringLiteral("bad argument count"));
        ZolValue* callee = sp - 1 - n;
        // Script functions, the common case, take one compare instead of the jump table.
        const ZolKind callee_kind = callee->kind();
        switch (__builtin_expect(callee_kind == ZolKind::Function, 1) ? ZolKind::Function : callee_kind) {
          case ZolKind::Function: {
            if (_frames.size() >= max_frames)
              ZV_FAIL(xi->line, QStringLiteral("stack overflow (recursion too deep)"));
            LuaClosure* c = static_cast<LuaClosure*>(callee->heap_ptr());
            LuaFunctionProto* p = c->proto().get();
            if (!p->error.empty())
              ZV_FAIL(xi->line, QStringLiteral("internal: function compile error %1")
                                    .arg(QString::fromStdString(p->error)));
            f->ip = int(pc - fbase) + 1;
            if (p->max_stack < 0) ZolLuaFuser::prepare(*p);
            // The arguments move into the new frame's slots byte for byte (no
            // reference counting); the extra ones are dropped, the missing ones
            // and the other slots start as nil (all-zero bytes).
            const size_t slot_base = _slots.size();
            const int nslots = p->frame_slots;
            _slots.reserve_more(size_t(nslots));
            ZolValue* ns = _slots.data() + slot_base;
            const int m = std::min(n, p->params);
            const ZolValue* args = callee + 1;
            for (int i = 0; i < m; ++i)
              std::memcpy(static_cast<void*>(ns + i), static_cast<const void*>(args + i), sizeof(ZolValue));
            for (int i = m; i < nslots; ++i) std::memset(static_cast<void*>(ns + i), 0, sizeof(ZolValue));
            _slots.set_size(slot_base + size_t(nslots));
            for (ZolValue* x = callee + 1 + m; x < sp; ++x) x->~ZolValue();
            if (!p->boxed_params.empty()) {
              for (int b : p->boxed_params) {
                if (b >= 0 && b < nslots) ns[b] = ZolValue::heap(new ZolLuaBox(std::move(ns[b])));
              }
            }
            const size_t callee_i = size_t(callee - _stack.data());
            // The frame takes the callee's reference; its stack place is then dropped unread.
            LuaFrame& fr = _frames.emplace_back(p, slot_base, callee_i, c->upvals().data(), c->upvals().size(),
                                                std::move(*callee), false);
            _stack.set_size(callee_i);
            _stack.reserve_more(size_t(p->max_stack));
            f = &fr;
            sp = _stack.data() + callee_i;
            slots = ns;
            K = p->constants.data();
            XE = p->xexpr.data();
            fbase = p->xfused.data();
            pc = fbase;
            ZV_NEXT();
          }
          case ZolKind::Callable: {
            ZolCallable* c = callee->callable();
            bool of_class = false;
            if (c->is_bound() && c->object()->zol_is_instance() && is_wait_for_child(c->method(), of_class)) {
              ZolObject* o = c->object();
              const ZolValue* args = callee + 1;
              int first = 0;
              if (n > 0 && args[0].kind() == ZolKind::Object && args[0].object() == o) first = 1;
              if (n - first > 0) {
                const QString wanted = ZolOps::qtext_of(args[first]);
                const bool has_timeout = n - first >= 2 && args[first + 1].is_number();
                const double timeout = has_timeout ? std::max(0.0, args[first + 1].number()) : 0.0;
                if (o->zol_has_child(wanted, of_class)) {
                  f->wait_child_ip = -1;
                } else {
                  const int here = int(pc - fbase);
                  if (f->wait_child_ip != here) {
                    f->wait_child_ip = here;
                    f->wait_child_start = _now;
                  }
                  if (has_timeout && _now - f->wait_child_start >= timeout) {
                    while (sp > callee) ZV_DROP();
                    new (sp++) ZolValue();
                    f->wait_child_ip = -1;
                    ++pc;
                    break;
                  }
                  _wake_time = _now + 0.03;
                  ZV_LEAVE(StepEnd::Wait);
                }
              }
            }
            ZolCallContext ctx;
            ctx.vm = this;
            ZolValue keep = *callee;  // the callable must outlive its call
            ZolValue result = c->call(ctx, callee + 1, n);
            while (sp > callee) ZV_DROP();
            ZV_PUSH_MOVE(result);
            ++pc;
            if (!ctx.error.isEmpty()) ZV_FAIL(xi->line, ctx.error);
            if (_heap->over_limit()) ZV_FAIL(xi->line, _heap->limit_message());
            break;
          }
          case ZolKind::Table:
          case ZolKind::Iterator:
            ZV_FAIL(xi->line, QStringLiteral("attempt to call a table value"));
          default:
            ZV_FAIL(xi->line, QStringLiteral("attempt to call a %1 value")
                                  .arg(QLatin1String(ZolOps::type_name(*callee))));
        }
        ZV_NEXT();
      }
      case OP_SELF: L_OP_SELF:
        self_lookup(sp, K[xi->a], xi->hint);
        ++sp;
        ++pc;
        ZV_NEXT();
      case OP_RET: L_OP_RET:
        if (sp > _stack.data() + f->base) ret_value = std::move(sp[-1]);
        goto do_return;
      case OP_POP: L_OP_POP: ZV_DROP(); ++pc; ZV_NEXT();
      case OP_JMP: L_OP_JMP: pc = fbase + xi->a; ZV_NEXT();
      case OP_JF: L_OP_JF: {
        const bool t = sp[-1].truthy();
        ZV_DROP();
        pc = t ? pc + 1 : fbase + xi->a;
        ZV_NEXT();
      }
      case OP_JT: L_OP_JT: {
        const bool t = sp[-1].truthy();
        ZV_DROP();
        pc = t ? fbase + xi->a : pc + 1;
        ZV_NEXT();
      }
      case OP_FORCHECK: L_OP_FORCHECK: {
        const ZolValue& step = sp[-1];
        const ZolValue& limit = sp[-2];
        const ZolValue& cur = sp[-3];
        if (!step.is_number() || !limit.is_number() || !cur.is_number()) {
          ZV_DROP();
          ZV_DROP();
          ZV_DROP();
          ZV_FAIL(xi->line, QStringLiteral("for loop value is not a number"));
        }
        const double s = step.number(), l = limit.number(), c = cur.number();
        ZV_DROP();
        ZV_DROP();
        ZV_DROP();
        pc = ((s >= 0 && c > l) || (s < 0 && c < l)) ? fbase + xi->a : pc + 1;
        ZV_NEXT();
      }
      case OP_ITER_NEXT: L_OP_ITER_NEXT: {
        ZolValue it = through(slots[xi->a]);
        ZolValue key, value;
        iter_next(it, key, value);
        ZV_PUSH_MOVE(key);
        ZV_PUSH_MOVE(value);
        ++pc;
        break;
      }
      case OP_BINOP: L_OP_BINOP: {
        ZolValue& l = sp[-2];
        const ZolValue& r = sp[-1];
        const LuaBinOp op = LuaBinOp(xi->sub);
        ++pc;
        if (both_numbers(l, r) && op != LuaBinOp::Concat) {
          const double a = l.number(), b = r.number();
          --sp;  // a number needs no destructor
          num_op(op, a, b, sp[-1]);
          ZV_NEXT();
        }
        ZolValue out;
        QString err;
        if (!ZolOps::binop(op, l, r, out, err)) {
          ZV_DROP();
          ZV_DROP();
          ZV_FAIL(xi->line, err);
        }
        ZV_DROP();
        sp[-1] = std::move(out);
        break;
      }
      case OP_UNOP: L_OP_UNOP: sp[-1] = ZolOps::unop(LuaUnOp(xi->sub), sp[-1]); ++pc; break;
      case OP_LEN: L_OP_LEN: sp[-1] = ZolValue::real(ZolOps::length(sp[-1])); ++pc; break;
      case OP_WAIT: L_OP_WAIT: {
        const ZolValue d = std::move(sp[-1]);
        ZV_DROP();
        ++pc;
        const double secs = d.is_number() ? std::max(0.0, d.number()) : 0.0;
        _wake_time = _now + (std::isnan(secs) ? 0.0 : secs);
        ZV_LEAVE(StepEnd::Wait);
      }
      case OP_STOP: L_OP_STOP:
        ZV_SYNC();
        _frames.clear();
        executed = max_steps - left;
        return StepEnd::Done;
      case OP_DECL: L_OP_DECL:
        if (xi->a) slots[xi->b] = ZolValue::heap(new ZolLuaBox);
        else slots[xi->b] = ZolValue();
        ++pc;
        break;
      case OP_CLOSURE: L_OP_CLOSURE: {
        ++pc;
        if (_heap->wants_collection()) _heap->collect_cycles();
        if (!_heap->allows_entry()) ZV_FAIL(xi->line, _heap->limit_message());
        const std::shared_ptr<LuaFunctionProto>& p = f->proto->protos[size_t(xi->a)];
        auto* c = new LuaClosure(p);
        ZolValue cv = ZolValue::heap(c);
        c->upvals().reserve(p->upvals.size());
        LuaClosure* self = f->closure.kind() == ZolKind::Function ? f->closure.closure() : nullptr;
        for (const LuaUpvalDesc& d : p->upvals) {
          if (d.from_local) {
            const ZolValue& s = slots[d.idx];
            if (s.kind() == ZolKind::Cell) c->upvals().emplace_back(s.cell());
            else c->upvals().emplace_back(new ZolLuaBox(s));
          } else if (self && size_t(d.idx) < self->upvals().size()) {
            c->upvals().push_back(self->upvals()[size_t(d.idx)]);
          } else {
            c->upvals().emplace_back(new ZolLuaBox);
          }
        }
        ZV_PUSH_MOVE(cv);
        break;
      }
      case OP_GETU: L_OP_GETU: {
        if (size_t(xi->a) < f->nupv) ZV_PUSH(f->upv[xi->a]->v);
        else new (sp++) ZolValue();
        ++pc;
        ZV_NEXT();
      }
      case OP_SETU: L_OP_SETU: {
        if (size_t(xi->a) < f->nupv) f->upv[xi->a]->v = std::move(sp[-1]);
        ZV_DROP();
        ++pc;
        ZV_NEXT();
      }

      // Fused runs: the common number and table cases; anything else runs the plain code.
      case X_BIN_LLK: L_X_BIN_LLK: {
        const ZolValue& l = through(slots[xi->a]);
        const ZolValue& r = through(slots[xi->b]);
        const ZolValue& k = K[xi->c];
        if (!both_numbers(l, r) || !k.is_number()) ZV_DEOPT();
        new (sp) ZolValue();
        num_op(LuaBinOp(xi->sub), l.number(), r.number(), *sp);
        num_op(LuaBinOp(xi->d), sp->as_real(), k.number(), *sp);
        ++sp;
        pc += 5;
        ZV_NEXT();
      }
      case X_BIN_LLL: L_X_BIN_LLL: {
        const ZolValue& l = through(slots[xi->a]);
        const ZolValue& m = through(slots[xi->b]);
        const ZolValue& r = through(slots[xi->c]);
        if (!both_numbers(m, r) || !l.is_number()) ZV_DEOPT();
        new (sp) ZolValue();
        sp->set_real(num_arith(LuaBinOp(xi->d), l.number(), num_arith(LuaBinOp(xi->sub), m.number(), r.number())));
        ++sp;
        pc += 5;
        ZV_NEXT();
      }
      case X_ACC_LLK: L_X_ACC_LLK:
        if (!accumulate<true>(slot_ref(slots[xi->c]), through(slots[xi->a]), through(slots[xi->b]), K[xi->d],
                              LuaBinOp(xi->sub), LuaBinOp(xi->e >> 8), LuaBinOp(xi->e & 255)))
          ZV_DEOPT();
        pc += 8;
        ZV_NEXT();
      case X_ACC_LKK: L_X_ACC_LKK:
        if (!accumulate<true>(slot_ref(slots[xi->c]), through(slots[xi->a]), K[xi->b], K[xi->d], LuaBinOp(xi->sub),
                              LuaBinOp(xi->e >> 8), LuaBinOp(xi->e & 255)))
          ZV_DEOPT();
        pc += 8;
        ZV_NEXT();
      case X_ACC_LK: L_X_ACC_LK:
        if (!accumulate<false>(slot_ref(slots[xi->c]), through(slots[xi->a]), K[xi->b], K[xi->b], LuaBinOp(xi->sub),
                               LuaBinOp::Add, LuaBinOp(xi->e & 255)))
          ZV_DEOPT();
        pc += 6;
        ZV_NEXT();
      case X_BIN_LU: L_X_BIN_LU: {
        if (size_t(xi->b) >= f->nupv) ZV_DEOPT();
        const ZolValue& l = through(slots[xi->a]);
        const ZolValue& r = f->upv[xi->b]->v;
        if (!both_numbers(l, r)) ZV_DEOPT();
        const double a = l.number(), b = r.number();
        new (sp) ZolValue();
        num_op(LuaBinOp(xi->sub), a, b, *sp);
        ++sp;
        pc += 3;
        ZV_NEXT();
      }
      case X_RET_L: L_X_RET_L:
        ret_value = through(slots[xi->a]);
        goto do_return;
      case X_CALL1: L_X_CALL1: {
        const ZolValue* fn;
        if (xi->e == 0) {
          fn = &through(slots[xi->a]);
        } else {
          if (size_t(xi->a) >= f->nupv) ZV_DEOPT();
          fn = &f->upv[xi->a]->v;
        }
        if (fn->kind() != ZolKind::Function) ZV_DEOPT();
        {
          // A script function that takes its argument as is: the argument goes
          // straight into the new frame's first slot, nothing passes the value stack.
          LuaClosure* c = static_cast<LuaClosure*>(fn->heap_ptr());
          LuaFunctionProto* p = c->proto().get();
          if (__builtin_expect(p->direct_call && _frames.size() < max_frames, 1)) {
            const int nslots = p->frame_slots;
            _slots.reserve_more(size_t(nslots));
            slots = _slots.data() + f->slot_base;
            const ZolValue& arg = through(slots[xi->b]);
            const size_t slot_base = _slots.size();
            ZolValue* ns = _slots.data() + slot_base;
            if (xi->c >= 0) {
              const ZolValue& k = K[xi->c];
              if (!both_numbers(arg, k)) ZV_DEOPT();
              new (ns) ZolValue();
              num_op(LuaBinOp(xi->sub), arg.number(), k.number(), *ns);
            } else {
              new (ns) ZolValue(arg);
            }
            // A body that returns one operation on its number argument at once (return
            // x op y, or a guard that returns the argument) runs right here when it would
            // run as fused code: the same result and steps, without a frame.
            if (left >= MAX_FUSED && ns->is_number()) {
              const LuaXInstr* e0 = p->xfused.data();
              if (e0->op == X_BIN_LX_RET && e0->a == 0) {
                const ZolValue* r = nullptr;
                if (e0->c == 1) r = &p->constants[size_t(e0->b)];
                else if (e0->c == 2) r = size_t(e0->b) < c->upvals().size() ? &c->upvals()[size_t(e0->b)]->v : nullptr;
                else if (e0->b == 0) r = ns;
                if (r && r->is_number()) {
                  left -= e0->count;
                  new (sp) ZolValue();
                  num_op(LuaBinOp(e0->sub), ns->number(), r->number(), *sp);
                  ++sp;
                  pc += xi->count;
                  ZV_NEXT();
                }
              } else if (e0->op == X_IF_RET_L && e0->a == 0 && e0->c == 0) {
                const ZolValue* r = e0->e ? &p->constants[size_t(e0->b)] : e0->b == 0 ? ns : nullptr;
                bool t = false;
                if (r && fast_truth(LuaBinOp(e0->sub), *ns, *r, t) && t) {
                  left -= e0->count;
                  std::memcpy(static_cast<void*>(sp), static_cast<const void*>(ns), sizeof(ZolValue));
                  ++sp;
                  pc += xi->count;
                  ZV_NEXT();
                }
              }
            }
            for (int i = 1; i < nslots; ++i) std::memset(static_cast<void*>(ns + i), 0, sizeof(ZolValue));
            _slots.set_size(slot_base + size_t(nslots));
            f->ip = int(pc - fbase) + xi->count;
            const size_t base_i = size_t(sp - _stack.data());
            LuaFrame& fr = _frames.emplace_back(p, slot_base, base_i, c->upvals().data(), c->upvals().size(),
                                                ZolValue::heap(c), false);
            _stack.set_size(base_i);
            _stack.reserve_more(size_t(p->max_stack));
            f = &fr;
            sp = _stack.data() + base_i;
            slots = ns;
            K = p->constants.data();
            XE = p->xexpr.data();
            fbase = p->xfused.data();
            pc = fbase;
            ZV_NEXT();
          }
        }
        const ZolValue& arg = through(slots[xi->b]);
        if (xi->c >= 0) {
          const ZolValue& k = K[xi->c];
          if (!both_numbers(arg, k)) ZV_DEOPT();
          ZV_PUSH(*fn);
          new (sp) ZolValue();
          num_op(LuaBinOp(xi->sub), arg.number(), k.number(), *sp);
          ++sp;
        } else {
          ZV_PUSH(*fn);
          ZV_PUSH(arg);
        }
        // On to the plain CALL itself; its step is already counted.
        pc += xi->count - 1;
        xi = plain_at(pc, f->proto->to_plain);
        goto L_OP_CALL;
      }
      case X_CALLN: L_X_CALLN: {
        if (__builtin_expect(left < 0, 0)) ZV_DEOPT();  // longer than the steps left
        const CallEnd end = fused_call(xi, sp, slots, K, left, int(pc - fbase) + xi->count);
        sp = end.sp;
        // The call may have moved the slot array; one that entered a frame may have
        // moved the frame array too (f is stale then: the frame's own slots are taken below).
        if (end.step != CallStep::Entered) slots = _slots.data() + f->slot_base;
        switch (end.step) {
          case CallStep::TakePlain:
            // A site that keeps handing over (a library callee, a host object's
            // method) gives way to the plain call for good, as failing runs do.
            left += xi->count;
            if (++xi->sub > 16) *xi = *plain_at(pc, f->proto->to_plain);
            xi = plain_at(pc, f->proto->to_plain);
            goto dispatch;
          case CallStep::Returned:
            left -= end.steps;
            pc += xi->count;
            ZV_NEXT();
          case CallStep::Entered:
            ZV_RELOAD();  // the callee's frame, at its start
            ZV_NEXT();
          case CallStep::Pushed:
            // On to the plain CALL itself; its step is already counted.
            pc += xi->count - 1;
            xi = plain_at(pc, f->proto->to_plain);
            goto L_OP_CALL;
        }
        ZV_NEXT();
      }
      case X_BIN_LX_RET: L_X_BIN_LX_RET: {
        const ZolValue& l = through(slots[xi->a]);
        const ZolValue* r;
        if (xi->c == 0) {
          r = &through(slots[xi->b]);
        } else if (xi->c == 1) {
          r = &K[xi->b];
        } else {
          if (size_t(xi->b) >= f->nupv) ZV_DEOPT();
          r = &f->upv[xi->b]->v;
        }
        if (!both_numbers(l, *r)) ZV_DEOPT();
        num_op(LuaBinOp(xi->sub), l.number(), r->number(), ret_value);
        goto do_return;
      }
      case X_BIN_RET: L_X_BIN_RET: {
        const ZolValue& l = sp[-2];
        const ZolValue& r = sp[-1];
        if (!both_numbers(l, r)) ZV_DEOPT();
        num_op(LuaBinOp(xi->sub), l.number(), r.number(), ret_value);
        sp -= 2;  // numbers need no destructor
        goto do_return;
      }
      case X_EXPR: L_X_EXPR: {
        if (__builtin_expect(left < 0, 0)) ZV_DEOPT();  // longer than the steps left
        ZV_RUN_EXPR(v);
        if (xi->d >= 0) {
          slot_ref(slots[xi->d]).set_real(v.value);
        } else if (xi->d == -1) {  // -2: the run stored it into a global
          new (sp) ZolValue();
          sp->set_real(v.value);
          ++sp;
        }
        pc = xi->c < 0 ? pc + xi->count : fbase + xi->c;
        ZV_NEXT();
      }
      case X_EXPR_JF: L_X_EXPR_JF: {
        if (__builtin_expect(left < 0, 0)) ZV_DEOPT();
        ZV_RUN_EXPR(v);
        if (v.value != 0) {
          pc += xi->count;
        } else if (xi->d >= 0 && left > 0) {
          --left;  // the jump's step
          pc = fbase + xi->d;
        } else {
          pc = fbase + xi->c;
        }
        ZV_NEXT();
      }
      case X_EXPR_SETF: L_X_EXPR_SETF: {
        if (__builtin_expect(left < 0, 0)) ZV_DEOPT();
        const ZolValue& obj = through(slots[xi->b]);
        if (obj.kind() != ZolKind::Table) ZV_DEOPT();
        ZV_RUN_EXPR(v);
        // The slot keeps the table alive through the store; a failure names the store's line.
        if (!as_table(obj)->set_real_at_hint(xi->sub & 1 ? K[xi->c] : through(slots[xi->c]), v.value, xi->hint)) {
          if (xi->d >= 0) ++left;  // the jump it took with it never ran
          pc += xi->count - (xi->d >= 0 ? 1 : 0);
          ZV_FAIL(plain_at(pc - 1, f->proto->to_plain)->line, _heap->limit_message());
        }
        pc = xi->d < 0 ? pc + xi->count : fbase + xi->d;
        ZV_NEXT();
      }
      case X_EXPR_JF_ROW: L_X_EXPR_JF_ROW: {
        if (__builtin_expect(left < 0, 0)) ZV_DEOPT();
        ZV_RUN_EXPR(v);
        if (v.done < 0) {
          // False: only the comparison and its branch ran.
          left += xi->count - xi->b;
          if (xi->d >= 0 && left > 0) {
            --left;  // the jump's step
            pc = fbase + xi->d;
          } else {
            pc = fbase + xi->c;
          }
        } else {
          pc = xi->hint < 0 ? pc + xi->count : fbase + xi->hint;
        }
        ZV_NEXT();
      }
      expr_failed: {
        // An operand that was not a number: the plain code runs on from the statement
        // it was in, and from the seventeenth time on the plain code runs in place of the run.
        const int done = v_done;
        left += xi->count - done;
        if (++xi->e > 16) *xi = *plain_at(pc, f->proto->to_plain);
        pc += done;
        xi = plain_at(pc, f->proto->to_plain);
        goto dispatch;
      }
      case X_PUSH_LK: L_X_PUSH_LK:
        ZV_PUSH(through(slots[xi->a]));
        ZV_PUSH(K[xi->b]);
        pc += 2;
        ZV_NEXT();
      case X_PUSH_LL: L_X_PUSH_LL:
        ZV_PUSH(through(slots[xi->a]));
        ZV_PUSH(through(slots[xi->b]));
        pc += 2;
        ZV_NEXT();
      case X_FIELD_SELF: L_X_FIELD_SELF: {
        const ZolValue& obj = through(slots[xi->a]);
        if (obj.kind() != ZolKind::Table) ZV_DEOPT();
        const ZolValue& key = K[xi->b];
        const ZolValue* v = as_table(obj)->lookup_hinted(key, xi->hint);
        ZV_PUSH(obj);
        ZV_PUSH(key);
        if (v) ZV_PUSH(*v);
        else new (sp++) ZolValue();
        pc += 5;
        ZV_NEXT();
      }
      case X_FORCHECK_L: L_X_FORCHECK_L: {
        const ZolValue& cur = through(slots[xi->a]);
        const ZolValue& limit = through(slots[xi->b]);
        const ZolValue& step = through(slots[xi->c]);
        if (!step.is_number() || !limit.is_number() || !cur.is_number()) ZV_DEOPT();
        const double s = step.number(), l = limit.number(), c = cur.number();
        pc = ((s >= 0 && c > l) || (s < 0 && c < l)) ? fbase + xi->d : pc + 4;
        ZV_NEXT();
      }
      case X_FORLOOP: L_X_FORLOOP: {
        ZolValue& var = slots[xi->a];
        // After its first pass a loop's variable and step are reals in plain slots
        // (no cell), and its limit a number: fewer tests than for any kinds.
        const ZolValue& limit = slots[xi->c];
        if (__builtin_expect(var.kind() == ZolKind::Real && slots[xi->b].kind() == ZolKind::Real && limit.is_number(), 1)) {
          const double s = slots[xi->b].as_real(), l = limit.number(), c = var.as_real() + s;
          var.set_real(c);
          pc = fbase + ((s >= 0 ? c > l : c < l) ? xi->d : xi->e);
          ZV_NEXT();
        }
        const ZolValue& step = through(slots[xi->b]);
        const ZolValue& lim = through(limit);
        const ZolValue& cur = through(var);
        if (!step.is_number() || !lim.is_number() || !cur.is_number()) ZV_DEOPT();
        const double s = step.number(), l = lim.number(), c = cur.number() + s;
        slot_ref(var).set_real(c);
        pc = fbase + (((s >= 0 && c > l) || (s < 0 && c < l)) ? xi->d : xi->e);
        ZV_NEXT();
      }
      case X_SUM_FOR: L_X_SUM_FOR: {
        const PassesEnd end = sum_passes(pc, fbase, slots, left);
        left = end.left;
        if (!end.to) goto L_X_ACC_GETF_Add;  // the run for any key takes this pass from its start
        pc = end.to;
        ZV_NEXT();
      }
      case X_SUM_FOR_V: L_X_SUM_FOR_V: {
        const PassesEnd end = sum_passes_local(pc, fbase, slots, left);
        left = end.left;
        if (!end.to) ZV_DEOPT();
        pc = end.to;
        ZV_NEXT();
      }
      case X_EXPR_FOR: L_X_EXPR_FOR: {
        if (__builtin_expect(left < 0, 0)) ZV_DEOPT();
        const ExprPassesEnd end = expr_passes<false>(pc, fbase, slots, K, XE, G, left);
        if (!end.to) {
          if (end.done < 0) goto L_X_EXPR;  // the run alone takes this pass
          left = end.left;
          v_done = end.done;
          goto expr_failed;
        }
        left = end.left;
        pc = end.to;
        ZV_NEXT();
      }
      case X_EXPR_FOR_D: L_X_EXPR_FOR_D: {
        const ExprPassesEnd end = expr_passes<true>(pc, fbase, slots, K, XE, G, left);
        if (!end.to) {
          if (end.done < 0) {
            // The declaration alone; once the run has given way to the plain code
            // for good, so does this form.
            if (pc[1].op != X_EXPR) *xi = *plain_at(pc, f->proto->to_plain);
            goto L_OP_DECL;
          }
          left = end.left;
          xi = ++pc;  // the run failed
          v_done = end.done;
          goto expr_failed;
        }
        left = end.left;
        pc = end.to;
        ZV_NEXT();
      }
      case X_AND_JF: L_X_AND_JF: {
        bool t;
        if (!fast_truth(LuaBinOp(xi->sub), through(slots[xi->a]), xi->e ? K[xi->b] : through(slots[xi->b]), t))
          ZV_DEOPT();
        pc = t ? pc + 6 : fbase + xi->d;
        ZV_NEXT();
      }
      case X_LIN_LKLK: L_X_LIN_LKLK: {
        const ZolValue& l = through(slots[xi->a]);
        const ZolValue& r = through(slots[xi->c]);
        const ZolValue& k1 = K[xi->b];
        const ZolValue& k2 = K[xi->d];
        if (!both_numbers(l, k1) || !both_numbers(r, k2)) ZV_DEOPT();
        const double x = l.number() * k1.number(), y = r.number() * k2.number();
        new (sp) ZolValue();
        sp->set_real(LuaBinOp(xi->sub) == LuaBinOp::Add ? x + y : x - y);
        ++sp;
        pc += 7;
        ZV_NEXT();
      }
      case X_GETF_LBIN: L_X_GETF_LBIN: {
        const ZolValue& obj = through(slots[xi->a]);
        const ZolValue& l = through(slots[xi->b]);
        const ZolValue& r = xi->e ? K[xi->c] : through(slots[xi->c]);
        if (obj.kind() != ZolKind::Table || !both_numbers(l, r)) ZV_DEOPT();
        ZolValue key;  // a number: nothing to destroy when the dispatch jumps away
        num_op(LuaBinOp(xi->sub), l.number(), r.number(), key);
        const ZolValue* v = as_table(obj)->lookup_hinted(key, xi->hint);
        if (xi->d < 0) {
          if (v) ZV_PUSH(*v);
          else new (sp++) ZolValue();
          pc += 5;
        } else {
          store(slots[xi->d], v ? ZolValue(*v) : ZolValue());
          pc += 6;
        }
        ZV_NEXT();
      }
      case X_GETF_LK: L_X_GETF_LK:
      case X_GETF_LL: L_X_GETF_LL: {
        const ZolValue& obj = through(slots[xi->a]);
        if (obj.kind() != ZolKind::Table) ZV_DEOPT();
        const ZolValue& key = xi->op == X_GETF_LL ? through(slots[xi->b]) : K[xi->b];
        const ZolValue* v = as_table(obj)->lookup_hinted(key, xi->hint);
        if (xi->d < 0) {
          if (v) ZV_PUSH(*v);
          else new (sp++) ZolValue();
          pc += 3;
        } else {
          store(slots[xi->d], v ? ZolValue(*v) : ZolValue());
          pc += 4;
        }
        ZV_NEXT();
      }
      case X_GETF_BIN: L_X_GETF_BIN: {
        ZolValue& l = sp[-3];
        const ZolValue& obj = sp[-2];
        const ZolValue& key = sp[-1];
        if (obj.kind() != ZolKind::Table || key.is_heap() || !l.is_number()) ZV_DEOPT();
        const ZolValue* v = as_table(obj)->lookup_hinted(key, xi->hint);
        if (!v || !v->is_number()) ZV_DEOPT();
        // Read before the table's hold on the stack goes: that may free it.
        const double a = l.number(), b = v->number();
        --sp;  // the key is no heap value
        ZV_DROP();
        if (xi->d < 0) {
          num_op(LuaBinOp(xi->sub), a, b, l);
          pc += 2;
        } else {
          --sp;  // nor is the left operand
          num_op(LuaBinOp(xi->sub), a, b, slot_ref(slots[xi->d]));
          pc += 3;
        }
        ZV_NEXT();
      }
      case X_SETF_LLV: L_X_SETF_LLV: {
        const ZolValue& obj = through(slots[xi->a]);
        if (obj.kind() != ZolKind::Table) ZV_DEOPT();
        const ZolValue& v = xi->e ? K[xi->c] : through(slots[xi->c]);
        pc += 4;
        // The slot keeps the table alive through the store; a failure names the store's line.
        if (!as_table(obj)->set_hinted(through(slots[xi->b]), ZolValue(v), xi->hint))
          ZV_FAIL(plain_at(pc - 1, f->proto->to_plain)->line, _heap->limit_message());
        ZV_NEXT();
      }
      case X_IF_RET_L: L_X_IF_RET_L: {
        const ZolValue& r = xi->e ? K[xi->b] : through(slots[xi->b]);
        bool t;
        if (!fast_truth(LuaBinOp(xi->sub), through(slots[xi->a]), r, t)) ZV_DEOPT();
        if (!t) {
          left += 2;  // the GETL and RET it skips
          pc = fbase + xi->d;
          ZV_NEXT();
        }
        ret_value = through(slots[xi->c]);
        goto do_return;
      }
      // Runs with one operator: a variant for each common operator, one for any other.
#define ZV_OP LuaBinOp(xi->sub)
#define ZV_SFX Gen
#include "zollua/zollua_vm_arith_runs.inc"
#include "zollua/zollua_vm_compare_runs.inc"
#undef ZV_OP
#undef ZV_SFX
#define ZV_OP LuaBinOp::Add
#define ZV_SFX Add
#include "zollua/zollua_vm_arith_runs.inc"
#undef ZV_OP
#undef ZV_SFX
#define ZV_OP LuaBinOp::Sub
#define ZV_SFX Sub
#include "zollua/zollua_vm_arith_runs.inc"
#undef ZV_OP
#undef ZV_SFX
#define ZV_OP LuaBinOp::Mul
#define ZV_SFX Mul
#include "zollua/zollua_vm_arith_runs.inc"
#undef ZV_OP
#undef ZV_SFX
#define ZV_OP LuaBinOp::Mod
#define ZV_SFX Mod
#include "zollua/zollua_vm_arith_runs.inc"
#undef ZV_OP
#undef ZV_SFX
#define ZV_OP LuaBinOp::Eq
#define ZV_SFX Eq
#include "zollua/zollua_vm_compare_runs.inc"
#undef ZV_OP
#undef ZV_SFX
#define ZV_OP LuaBinOp::Ne
#define ZV_SFX Ne
#include "zollua/zollua_vm_compare_runs.inc"
#undef ZV_OP
#undef ZV_SFX
#define ZV_OP LuaBinOp::Lt
#define ZV_SFX Lt
#include "zollua/zollua_vm_compare_runs.inc"
#undef ZV_OP
#undef ZV_SFX
#define ZV_OP LuaBinOp::Gt
#define ZV_SFX Gt
#include "zollua/zollua_vm_compare_runs.inc"
#undef ZV_OP
#undef ZV_SFX
#define ZV_OP LuaBinOp::Le
#define ZV_SFX Le
#include "zollua/zollua_vm_compare_runs.inc"
#undef ZV_OP
#undef ZV_SFX
#define ZV_OP LuaBinOp::Ge
#define ZV_SFX Ge
#include "zollua/zollua_vm_compare_runs.inc"
#undef ZV_OP
#undef ZV_SFX
      // Accumulations through %, by their other two operators.
#define ZV_OP1 LuaBinOp::Add
#define ZV_OP3 LuaBinOp::Add
#define ZV_SFX Add_Add
#include "zollua/zollua_vm_mod_acc_runs.inc"
#undef ZV_OP1
#undef ZV_OP3
#undef ZV_SFX
#define ZV_OP1 LuaBinOp::Add
#define ZV_OP3 LuaBinOp::Sub
#define ZV_SFX Add_Sub
#include "zollua/zollua_vm_mod_acc_runs.inc"
#undef ZV_OP1
#undef ZV_OP3
#undef ZV_SFX
#define ZV_OP1 LuaBinOp::Sub
#define ZV_OP3 LuaBinOp::Add
#define ZV_SFX Sub_Add
#include "zollua/zollua_vm_mod_acc_runs.inc"
#undef ZV_OP1
#undef ZV_OP3
#undef ZV_SFX
#define ZV_OP1 LuaBinOp::Sub
#define ZV_OP3 LuaBinOp::Sub
#define ZV_SFX Sub_Sub
#include "zollua/zollua_vm_mod_acc_runs.inc"
#undef ZV_OP1
#undef ZV_OP3
#undef ZV_SFX
#define ZV_OP1 LuaBinOp::Mul
#define ZV_OP3 LuaBinOp::Add
#define ZV_SFX Mul_Add
#include "zollua/zollua_vm_mod_acc_runs.inc"
#undef ZV_OP1
#undef ZV_OP3
#undef ZV_SFX
#define ZV_OP1 LuaBinOp::Mul
#define ZV_OP3 LuaBinOp::Sub
#define ZV_SFX Mul_Sub
#include "zollua/zollua_vm_mod_acc_runs.inc"
#undef ZV_OP1
#undef ZV_OP3
#undef ZV_SFX
      default: L_default:
        ZV_FAIL(xi->line, QStringLiteral("unknown opcode %1").arg(int(xi->op)));
    }
    continue;

  }
out_of_steps:
  ZV_LEAVE(StepEnd::Continue);
#undef ZV_NEXT
#undef ZV_SYNC
#undef ZV_RELOAD
#undef ZV_LEAVE
#undef ZV_FAIL
#undef ZV_PUSH
#undef ZV_PUSH_MOVE
#undef ZV_DROP
#undef ZV_DEOPT
}

// An X_CALLN run at xi: the call of a local, an upvalue or a table's method on
// arguments read where the caller holds them. Out of line, so run() keeps its
// registers for the loops; sp and left move with what it does.
ZolLuaVM::CallEnd ZolLuaVM::fused_call(LuaXInstr* xi, ZolValue* sp, ZolValue* slots, const ZolValue* K,
                                       int64_t left, int ip_after) {
  LuaFrame* f = &_frames.back();
  LuaCallArg* const args = f->proto->xargs.data() + xi->b;
  const int n = xi->d;
  const ZolValue* fn;
  const ZolValue* self = nullptr;  // a method call's table, its first argument
  if (xi->e == 0) {
    fn = &through(slots[xi->a]);
  } else if (xi->e == 1) {
    if (size_t(xi->a) >= f->nupv) return {sp, CallStep::TakePlain, 0};
    fn = &f->upv[xi->a]->v;
  } else {
    self = &through(slots[args[0].a]);
    if (self->kind() != ZolKind::Table) return {sp, CallStep::TakePlain, 0};
    fn = as_table(*self)->lookup_hinted(K[xi->c], xi->hint);
    if (!fn) return {sp, CallStep::TakePlain, 0};
  }
  if (fn->kind() != ZolKind::Function) return {sp, CallStep::TakePlain, 0};
  const int first = self ? 1 : 0;  // the described arguments read below
  LuaClosure* c = static_cast<LuaClosure*>(fn->heap_ptr());
  LuaFunctionProto* p = c->proto().get();
  if (__builtin_expect(!p->plain_frame || _frames.size() >= max_frames || n > p->params, 0)) {
    // The plain CALL prepares the callee or reports the failure.
    ZolValue* const at = sp;
    new (sp++) ZolValue(*fn);
    if (self) new (sp++) ZolValue(*self);
    for (int j = first; j < n; ++j) {
      if (!load_call_arg(args[j], slots, K, sp)) {
        while (sp > at) (--sp)->~ZolValue();
        return {sp, CallStep::TakePlain, 0};
      }
      ++sp;
    }
    return {sp, CallStep::Pushed, 0};
  }
  // The arguments are read straight into the new frame's slots, nothing passes the
  // value stack; the missing ones and the other slots start as nil.
  const int nslots = p->frame_slots;
  _slots.reserve_more(size_t(nslots));
  slots = _slots.data() + f->slot_base;
  const size_t slot_base = _slots.size();
  ZolValue* ns = _slots.data() + slot_base;
  if (self) new (ns) ZolValue(through(slots[args[0].a]));  // read again: the slots may have moved
  for (int j = first; j < n; ++j) {
    if (!load_call_arg(args[j], slots, K, ns + j)) {
      while (j > 0) ns[--j].~ZolValue();
      return {sp, CallStep::TakePlain, 0};
    }
  }
  // A body that returns one operation on its arguments at once (return a op b, a guard
  // that returns an argument, or return t.k of a table argument) runs right here when it
  // would run as fused code: the same result and steps, without a frame.
  if (left >= MAX_FUSED) {
    LuaXInstr* e0 = p->xfused.data();
    if (e0->op == X_BIN_LX_RET && e0->a < n) {
      const ZolValue* r = nullptr;
      if (e0->c == 1) r = &p->constants[size_t(e0->b)];
      else if (e0->c == 2) r = size_t(e0->b) < c->upvals().size() ? &c->upvals()[size_t(e0->b)]->v : nullptr;
      else if (e0->b < n) r = ns + e0->b;
      const ZolValue& l = ns[e0->a];
      if (r && both_numbers(l, *r)) {
        new (sp) ZolValue();
        num_op(LuaBinOp(e0->sub), l.number(), r->number(), *sp);
        ++sp;
        for (int j = 0; j < n; ++j) ns[j].~ZolValue();
        return {sp, CallStep::Returned, e0->count};
      }
    } else if (e0->op == X_IF_RET_L && e0->a < n && e0->c < n) {
      const ZolValue* r = e0->e ? &p->constants[size_t(e0->b)] : e0->b < n ? ns + e0->b : nullptr;
      bool t = false;
      if (r && fast_truth(LuaBinOp(e0->sub), ns[e0->a], *r, t) && t) {
        new (sp++) ZolValue(ns[e0->c]);
        for (int j = 0; j < n; ++j) ns[j].~ZolValue();
        return {sp, CallStep::Returned, e0->count};
      }
    } else if (e0->op == X_GETF_LK && e0->d < 0 && e0->a < n && ns[e0->a].kind() == ZolKind::Table &&
               p->xfused.size() > e0->count && e0[e0->count].op == OP_RET) {
      const ZolValue* v = as_table(ns[e0->a])->lookup_hinted(p->constants[size_t(e0->b)], e0->hint);
      new (sp++) ZolValue(v ? *v : ZolValue());
      for (int j = 0; j < n; ++j) ns[j].~ZolValue();
      return {sp, CallStep::Returned, e0->count + 1};  // and the plain RET
    }
  }
  // A site whose callee keeps taking a frame runs the plain code from the seventeenth
  // time on: the plain call enters a frame for less.
  if (++xi->sub > 16) *xi = *plain_at(xi, f->proto->to_plain);
  for (int j = n; j < nslots; ++j) std::memset(static_cast<void*>(ns + j), 0, sizeof(ZolValue));
  _slots.set_size(slot_base + size_t(nslots));
  f->ip = ip_after;
  const size_t base_i = size_t(sp - _stack.data());
  _frames.emplace_back(p, slot_base, base_i, c->upvals().data(), c->upvals().size(), ZolValue::heap(c), false);
  _stack.set_size(base_i);
  _stack.reserve_more(size_t(p->max_stack));
  return {_stack.data() + base_i, CallStep::Entered, 0};
}
