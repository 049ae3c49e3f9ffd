#include "zollua/zollua_vm_expr.h"

#include "zollua/zol_ops.h"
#include "zollua/zol_table.h"
#include "zollua/zollua_box.h"

#include <cmath>

namespace {

[[gnu::always_inline]] inline bool number_of(const ZolValue& v, double& d) {
  if (__builtin_expect(v.kind() == ZolKind::Real, 1)) {
    d = v.as_real();
    return true;
  }
  if (v.kind() == ZolKind::Int) {
    d = double(v.as_int());
    return true;
  }
  return false;
}

// A slot's number, through its cell if it is captured.
[[gnu::always_inline]] inline bool slot_number(const ZolValue& s, double& d) {
  if (number_of(s, d)) return true;
  return s.kind() == ZolKind::Cell && number_of(static_cast<ZolLuaBox*>(s.heap_ptr())->v, d);
}

[[gnu::always_inline]] inline const ZolValue& through(const ZolValue& s) {
  return s.kind() == ZolKind::Cell ? static_cast<ZolLuaBox*>(s.heap_ptr())->v : s;
}

// A slot to store into, through its cell if it is captured.
[[gnu::always_inline]] inline ZolValue& slot_ref(ZolValue& s) {
  return s.kind() == ZolKind::Cell ? static_cast<ZolLuaBox*>(s.heap_ptr())->v : s;
}

// A store at its remembered place is a few compares and one write; anything
// else goes out of line.
[[gnu::always_inline]] inline bool store_number(const ZolValue& tslot, const ZolValue& key, int32_t& hint, double d) {
  const ZolValue& t = through(tslot);
  return t.kind() == ZolKind::Table && static_cast<ZolTable*>(t.heap_ptr())->set_real_at_hint(key, d, hint);
}

// A whole number constant, stored as an integer; as store_number, only a store
// at the remembered place is inline.
[[gnu::always_inline]] inline bool store_integer(const ZolValue& tslot, const ZolValue& key, int32_t& hint, double d) {
  const ZolValue& t = through(tslot);
  return t.kind() == ZolKind::Table && static_cast<ZolTable*>(t.heap_ptr())->set_int_at_hint(key, int64_t(d), hint);
}

[[gnu::always_inline]] inline bool read_number(const ZolValue& tslot, const ZolValue& key, int32_t& hint, double& d) {
  const ZolValue& t = through(tslot);
  if (t.kind() != ZolKind::Table) return false;
  const ZolValue* v = static_cast<ZolTable*>(t.heap_ptr())->lookup_hinted(key, hint);
  return v && number_of(*v, d);
}

// What t[key] holds, nil where it holds nothing; null when t is not a table.
const ZolValue NIL;
[[gnu::always_inline]] inline const ZolValue* read_value(const ZolValue& tslot, const ZolValue& key, int32_t& hint) {
  const ZolValue& t = through(tslot);
  if (t.kind() != ZolKind::Table) return nullptr;
  const ZolValue* v = static_cast<ZolTable*>(t.heap_ptr())->lookup_hinted(key, hint);
  return v ? v : &NIL;
}

// A copy first: the store may free the table v lies in (t = t[1]).
[[gnu::noinline]] void put_local(ZolValue& s, const ZolValue& v) {
  ZolValue keep = v;
  slot_ref(s) = std::move(keep);
}

// The global's value, at its remembered place while that holds the very name
// (one compare) and else found by name; null when there is none.
[[gnu::noinline]] const ZolValue* global_missed(const ZolTable* G, const ZolValue& name, int32_t& hint) {
  return G->lookup_hinted(name, hint);
}

[[gnu::always_inline]] inline const ZolValue* global_value(const ZolTable* G, const ZolValue& name, int32_t& hint) {
  const ZolValue* v = G->hinted_value(name, hint);
  return __builtin_expect(v != nullptr, 1) ? v : global_missed(G, name, hint);
}

[[gnu::always_inline]] inline bool global_number(const ZolTable* G, const ZolValue& name, int32_t& hint, double& d) {
  const ZolValue* v = global_value(G, name, hint);
  return v && number_of(*v, d);
}

[[gnu::always_inline]] inline bool read_global_number(const ZolTable* G, const ZolValue& name, int32_t& ghint,
                                                     const ZolValue& key, int32_t& hint, double& d) {
  const ZolValue* t = global_value(G, name, ghint);
  if (!t || t->kind() != ZolKind::Table) return false;
  const ZolValue* v = static_cast<ZolTable*>(t->heap_ptr())->lookup_hinted(key, hint);
  return v && number_of(*v, d);
}

[[gnu::always_inline]] inline const ZolValue* read_global_value(const ZolTable* G, const ZolValue& name, int32_t& ghint,
                                                              const ZolValue& key, int32_t& hint) {
  const ZolValue* t = global_value(G, name, ghint);
  return t ? read_value(*t, key, hint) : nullptr;
}

// Only into a global that is there: a new one may meet the entry limit, which the
// plain store reports. A name is never an array key, so only the hit is inline.
[[gnu::always_inline]] inline bool store_global(ZolTable* G, const ZolValue& name, int32_t& hint, double d) {
  return global_value(G, name, hint) && G->set_real_at_hint(name, d, hint);
}

// The value is copied before the store, which may free the table it lies in.
[[gnu::noinline]] bool put_global(ZolTable* G, const ZolValue& name, int32_t& hint, const ZolValue& v) {
  return global_value(G, name, hint) && G->set_hinted(name, v, hint);
}

// A number into the table held in a global, which keeps the table alive through the store.
[[gnu::always_inline]] inline bool store_global_field(ZolTable* G, const ZolValue& name, int32_t& ghint,
                                                      const ZolValue& key, int32_t& hint, double d) {
  const ZolValue* t = global_value(G, name, ghint);
  return t && store_number(*t, key, hint, d);
}

[[gnu::noinline]] bool store_global_integer(ZolTable* G, const ZolValue& name, int32_t& ghint, const ZolValue& key,
                                            int32_t& hint, double d) {
  const ZolValue* t = global_value(G, name, ghint);
  return t && store_integer(*t, key, hint, d);
}

// A store under a key that lies in the globals table: a copy of it, since the
// table stored into may be that one and grow.
[[gnu::noinline]] bool store_number_at(const ZolValue& tslot, const ZolValue& key, int32_t& hint, double d) {
  const ZolValue k = key;
  return store_number(tslot, k, hint, d);
}

[[gnu::noinline]] bool store_global_field_at(ZolTable* G, const ZolValue& name, int32_t& ghint, const ZolValue& key,
                                             int32_t& hint, double d) {
  const ZolValue k = key;
  return store_global_field(G, name, ghint, k, hint, d);
}

// ZolOps::mod_positive with a rounding instruction and a fused multiply-add: the
// same quotient (one too small only for a multiple of b) and the same exact
// remainder, in fewer steps.
[[gnu::always_inline, gnu::target("fma,sse4.1")]] inline double mod_positive_fma(double a, double b, double r) {
  const double q = __builtin_floor(a * r);
  double rem = __builtin_fma(-q, b, a);
  if (__builtin_expect(rem >= b, 0)) rem -= b;
  return rem;
}

#define XE_MOD_POSITIVE ZolOps::mod_positive
#define XE_MOD(a, b) ZolOps::mod(a, b)
ZolExprResult eval_baseline(LuaExprOp* ops, ZolValue* slots, const ZolValue* K) {
#include "zollua/zollua_vm_expr_body.inc"
}
#define XE_GLOBALS
ZolExprResult eval_globals_baseline(LuaExprOp* ops, ZolValue* slots, const ZolValue* K, ZolTable* G) {
#include "zollua/zollua_vm_expr_body.inc"
}
#undef XE_GLOBALS
#undef XE_MOD_POSITIVE
#undef XE_MOD

// ZolOps::mod, its quick case through mod_positive_fma.
#define XE_MOD_WITH(a, b, positive)                                                                      \
  ((a) > 0 && (a) < 2147483648.0 && (b) >= 1 && (b) < 2147483648.0 && double(int32_t(a)) == (a) &&   \
           double(int32_t(b)) == (b)                                                                 \
       ? positive(a, b, 1.0 / (b))                                                                   \
       : ZolOps::mod(a, b))
#define XE_MOD_POSITIVE mod_positive_fma
#define XE_MOD(a, b) XE_MOD_WITH(a, b, mod_positive_fma)
// The processor's fused multiply-add only where the code asks for one: a * b + c
// stays two roundings, as everywhere else.
[[gnu::target("fma,sse4.1"), gnu::optimize("fp-contract=off")]] ZolExprResult eval_fma(LuaExprOp* ops,
                                                                                       ZolValue* slots,
                                                                                       const ZolValue* K) {
#include "zollua/zollua_vm_expr_body.inc"
}
#define XE_GLOBALS
[[gnu::target("fma,sse4.1"), gnu::optimize("fp-contract=off")]] ZolExprResult eval_globals_fma(
    LuaExprOp* ops, ZolValue* slots, const ZolValue* K, ZolTable* G) {
#include "zollua/zollua_vm_expr_body.inc"
}
#undef XE_GLOBALS
#undef XE_MOD_POSITIVE
#undef XE_MOD
#undef XE_MOD_WITH

bool has_fma() {
  __builtin_cpu_init();  // this runs among the static constructors
  return __builtin_cpu_supports("fma") && __builtin_cpu_supports("sse4.1");
}
using Evaluator = ZolExprResult (*)(LuaExprOp*, ZolValue*, const ZolValue*);
using GlobalsEvaluator = ZolExprResult (*)(LuaExprOp*, ZolValue*, const ZolValue*, ZolTable*);
const Evaluator chosen = has_fma() ? eval_fma : eval_baseline;
const GlobalsEvaluator chosen_globals = has_fma() ? eval_globals_fma : eval_globals_baseline;

}  // namespace

ZolExprResult zol_eval_expr(LuaExprOp* ops, ZolValue* slots, const ZolValue* K) { return chosen(ops, slots, K); }

ZolExprResult zol_eval_expr_globals(LuaExprOp* ops, ZolValue* slots, const ZolValue* K, ZolTable* G) {
  return chosen_globals(ops, slots, K, G);
}

ZolExprResult zol_eval_expr_baseline(LuaExprOp* ops, ZolValue* slots, const ZolValue* K) {
  return eval_baseline(ops, slots, K);
}

