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

[[gnu::always_inline]] inline bool read_number(const ZolValue& tslot, const ZolValue& key, int32_t& hint, double& d) {
  const ZolValue& t = through(tslot);
  if (t.kind() != ZolKind::Table) return false;
  const ZolValue* v = static_cast<ZolTable*>(t.heap_ptr())->lookup_hinted(key, hint);
  return v && number_of(*v, d);
}

}  // namespace

ZolExprResult zol_eval_expr(LuaExprOp* ops, const ZolValue* slots, const ZolValue* K) {
  // Threaded: every step jumps to the next one itself, and the value stays in a register.
  static void* const labels[XE_COUNT] = {
      &&end, &&load_l, &&load_k, &&push_l, &&push_k, &&idx_a, &&idx_l, &&idx_k, &&push_idx_l, &&push_idx_k, &&mod_kr,
      &&eq_k, &&ne_k, &&lt_k, &&gt_k, &&le_k, &&ge_k, &&eq_s, &&ne_s, &&lt_s, &&gt_s, &&le_s, &&ge_s,
#define XE_LABELS(name) &&name##_l, &&name##_k, &&name##_s, &&name##_rl, &&name##_rk, &&name##_rs
      XE_LABELS(add), XE_LABELS(sub), XE_LABELS(mul), XE_LABELS(div), XE_LABELS(mod), XE_LABELS(pow),
#undef XE_LABELS
  };
  double st[LUA_EXPR_STACK];
  int n = 0;
  double acc = 0, x;
  LuaExprOp* o = ops;
#define XE_NEXT() goto* labels[(++o)->op]
  goto* labels[o->op];
end:
  return {acc, true};
load_l:
  if (!slot_number(slots[o->a], acc)) return {0, false};
  XE_NEXT();
load_k:
  acc = o->k;
  XE_NEXT();
push_l:
  st[n++] = acc;
  if (!slot_number(slots[o->a], acc)) return {0, false};
  XE_NEXT();
push_k:
  st[n++] = acc;
  acc = o->k;
  XE_NEXT();
idx_a:
  if (!read_number(slots[o->a], ZolValue::real(acc), o->hint, acc)) return {0, false};
  XE_NEXT();
idx_l:
  if (!read_number(slots[o->a], through(slots[o->b]), o->hint, acc)) return {0, false};
  XE_NEXT();
idx_k:
  if (!read_number(slots[o->a], K[o->b], o->hint, acc)) return {0, false};
  XE_NEXT();
push_idx_l:
  st[n++] = acc;
  if (!read_number(slots[o->a], through(slots[o->b]), o->hint, acc)) return {0, false};
  XE_NEXT();
push_idx_k:
  st[n++] = acc;
  if (!read_number(slots[o->a], K[o->b], o->hint, acc)) return {0, false};
  XE_NEXT();
mod_kr:
  // The reciprocal is known, so a whole dividend inside 31 bits takes no division.
  acc = acc > 0 && acc < 2147483648.0 && double(int32_t(acc)) == acc ? ZolOps::mod_positive(acc, o->k, o->r)
                                                                     : ZolOps::mod(acc, o->k);
  XE_NEXT();
#define XE_COMPARE(name, op)   \
  name##_k:                      \
  acc = acc op o->k ? 1.0 : 0.0; \
  XE_NEXT();                     \
  name##_s : {                   \
    const double a = st[--n];    \
    acc = a op acc ? 1.0 : 0.0;  \
  }                              \
  XE_NEXT();
  XE_COMPARE(eq, ==)
  XE_COMPARE(ne, !=)
  XE_COMPARE(lt, <)
  XE_COMPARE(gt, >)
  XE_COMPARE(le, <=)
  XE_COMPARE(ge, >=)
#undef XE_COMPARE
#define XE_FORMS(name, expr)                      \
  name##_l:                                       \
  if (!slot_number(slots[o->a], x)) return {0, false}; \
  {                                               \
    const double a = acc, b = x;                  \
    acc = (expr);                                 \
  }                                               \
  XE_NEXT();                                      \
  name##_k : {                                    \
    const double a = acc, b = o->k;               \
    acc = (expr);                                 \
  }                                               \
  XE_NEXT();                                      \
  name##_s : {                                    \
    const double a = st[--n], b = acc;            \
    acc = (expr);                                 \
  }                                               \
  XE_NEXT();                                      \
  name##_rl:                                      \
  if (!slot_number(slots[o->a], x)) return {0, false}; \
  {                                               \
    const double a = x, b = acc;                  \
    acc = (expr);                                 \
  }                                               \
  XE_NEXT();                                      \
  name##_rk : {                                   \
    const double a = o->k, b = acc;               \
    acc = (expr);                                 \
  }                                               \
  XE_NEXT();                                      \
  name##_rs : {                                   \
    const double a = acc, b = st[--n];            \
    acc = (expr);                                 \
  }                                               \
  XE_NEXT();
  XE_FORMS(add, a + b)
  XE_FORMS(sub, a - b)
  XE_FORMS(mul, a * b)
  XE_FORMS(div, ZolOps::div(a, b))
  XE_FORMS(mod, ZolOps::mod(a, b))
  XE_FORMS(pow, std::pow(a, b))
#undef XE_FORMS
#undef XE_NEXT
}
