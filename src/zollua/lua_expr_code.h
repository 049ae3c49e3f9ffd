#pragma once

#include <cstdint>

// One step of a number expression run as a whole (the machine's X_EXPR), or of a
// few statements of them in a row: the value being worked on sits in a register,
// pending left operands on a small stack. Operand a is a slot (or a table's slot),
// b a key's slot or constant.
enum LuaExprOpcode : uint8_t {
  XE_END,
  XE_LOAD_L, XE_LOAD_K, XE_PUSH_L, XE_PUSH_K,  // (push the value, then) load a local or a number
  XE_IDX_A,                                    // the value becomes the number at t[value] (t: slot a)
  XE_IDX_L, XE_IDX_K, XE_PUSH_IDX_L, XE_PUSH_IDX_K,  // (push, then) the number at t[slot b] or t[K b]
  XE_MOD_KR,  // % by a whole number k from 1 to 2^31 - 1, whose reciprocal is r
  // Comparisons, the value becoming 1 or 0: v op number, then pushed op v.
  XE_EQ_K, XE_NE_K, XE_LT_K, XE_GT_K, XE_LE_K, XE_GE_K,
  XE_EQ_S, XE_NE_S, XE_LT_S, XE_GT_S, XE_LE_S, XE_GE_S,
  // Ends of statements before the last one: the value into local a, or into table
  // a at slot c's key or constant c's; b is where the next statement starts in
  // the plain code, counted from the run's start.
  XE_STORE_L, XE_STORE_FL, XE_STORE_FK,
  XE_STORE_FK_I, XE_STORE_FL_I,  // as XE_STORE_FK, XE_STORE_FL, the value (a whole number constant)
                                 // stored as an integer
  XE_NEG,         // the value becomes -value
  // A statement x = t[k] of any value: take the value at t[slot b] or t[K b] (t:
  // slot a; none there: nil), then put it into local a (b as for XE_STORE_L).
  XE_TAKE_L, XE_TAKE_K, XE_PUT_L,
  XE_EXIT_FALSE,  // a false comparison ends the run there; else the statements from b on follow
  // XE_MOD_KR, then a comparison with 0 (a 0: ==, 1: ~=) and XE_EXIT_FALSE (b) as one step.
  XE_EXIT_MOD,
  // A global named by constant a, hint where it sat last time: (push, then) load
  // its number, or store the value into it (b as for XE_STORE_L).
  XE_LOAD_G, XE_PUSH_G, XE_STORE_G,
  // As XE_IDX_L.., the table held in the global named by constant a; c where that sat.
  XE_IDX_GL, XE_IDX_GK, XE_IDX_GA, XE_PUSH_IDX_GL, XE_PUSH_IDX_GK,
  // As XE_STORE_FL, XE_STORE_FK, XE_STORE_FK_I, XE_STORE_FL_I into the table held in the global
  // named by constant a; ghint where that sat.
  XE_STORE_GFL, XE_STORE_GFK, XE_STORE_GFK_I, XE_STORE_GFL_I,
  // As XE_TAKE_L, XE_TAKE_K from the table held in the global named by constant a
  // (c where that sat), and a put into the global named by constant a.
  XE_TAKE_GL, XE_TAKE_GK, XE_PUT_G,
  // A key held in a global: XE_KEY_G takes the value of the global named by
  // constant a (hint where it sat); the (pushed) read of t[that key], t the local
  // in slot a or the table held in the global named by constant a (c where that
  // sat), and the stores into them as XE_STORE_FL and XE_STORE_GFL, follow it.
  XE_KEY_G, XE_IDX_H, XE_PUSH_IDX_H, XE_IDX_GH, XE_PUSH_IDX_GH, XE_STORE_FH, XE_STORE_GFH,
  // Then each operator of LuaExprOperator in each form of LuaExprForm, v the value:
  // v op local, v op number, pushed op v, local op v, number op v, v op pushed.
  XE_OPS,
};
enum LuaExprOperator : uint8_t { XO_ADD, XO_SUB, XO_MUL, XO_DIV, XO_MOD, XO_POW, XO_COUNT };
enum LuaExprForm : uint8_t { XF_L, XF_K, XF_S, XF_RL, XF_RK, XF_RS, XF_COUNT };
constexpr int lua_expr_op(LuaExprOperator o, LuaExprForm f) { return int(XE_OPS) + int(o) * int(XF_COUNT) + int(f); }
constexpr int XE_COUNT = int(XE_OPS) + int(XO_COUNT) * int(XF_COUNT);
// The steps that need the globals table, from XE_LOAD_G on.
constexpr bool lua_expr_needs_globals(int op) { return op >= XE_LOAD_G && op <= XE_STORE_GFH; }

struct LuaExprOp {
  uint8_t op = XE_END;
  int32_t a = 0;
  int32_t b = 0;
  int32_t c = 0;
  int32_t hint = -1;  // where a table read found its key last time
  int32_t ghint = -1;  // a store into a global's table: where the global sat last time
  double k = 0;       // a number operand
  double r = 0;       // XE_MOD_KR: 1 / k
};

// How deep the pending operands of one expression may go.
constexpr int LUA_EXPR_STACK = 8;
