#pragma once

// The pass that readies a compiled prototype for the machine: the plain code
// in the machine's instruction form, the same code with common runs fused into
// single dispatches, and the deepest the value stack gets within one call.

#include "zollua/lua_function_proto.h"

#include <cstdint>

// Fused runs of instructions; the plain opcodes keep their numbers below them.
enum XOp : uint8_t {
  X_BIN_LL = OP_COUNT,  // GETL a, GETL b, BINOP
  X_BIN_LK,             // GETL a, PUSHK b, BINOP
  X_BIN_SL,             // GETL a, BINOP (left operand on the stack)
  X_BIN_SK,             // PUSHK b, BINOP
  X_BIN_LL_SET,         // GETL a, GETL b, BINOP, SETL c
  X_BIN_LK_SET,         // GETL a, PUSHK b, BINOP, SETL c
  X_BIN_SET,            // BINOP, SETL a
  X_BIN_LK_JF,          // GETL a, PUSHK b, BINOP, JF d
  X_BIN_LL_JF,          // GETL a, GETL b, BINOP, JF d
  X_FORCHECK_L,         // GETL a, GETL b, GETL c, FORCHECK d
  X_FORLOOP,            // step a by b, JMP back, then the check against c: exit d, body e
  X_GETF_LK,            // GETL a, PUSHK b, GETF, [SETL d] (d < 0: pushed)
  X_GETF_LL,            // GETL a, GETL b, GETF, [SETL d] (d < 0: pushed)
  X_BIN_LU,             // GETL a, GETU b, BINOP
  X_RET_L,              // GETL a, RET
  X_BIN_RET,            // BINOP, RET
  X_BIN_LLK,            // GETL a, GETL b, BINOP sub, PUSHK c, BINOP d
  X_ACC_LLK,            // GETL c, GETL a, GETL b, BINOP sub, PUSHK d, BINOP e>>8, BINOP e&255, SETL c
  X_BIN_LX_RET,         // GETL a, GETL/PUSHK/GETU b (c: 0/1/2), BINOP, RET
  X_CALL1,              // GETL/GETU a (e: 0/1), GETL b, [PUSHK c, BINOP], CALL 1 (c < 0: no operator)
  X_SETF_LLV,           // GETL a, GETL b, GETL/PUSHK c (e: 0/1), SETF
  X_SETF_LL_BIN,        // GETL a, GETL b, GETL c, GETL/PUSHK d (e: 0/1), BINOP, SETF
  X_ACC_GETF,           // GETL a, GETL b, GETL/PUSHK c (e: 0/1), GETF, BINOP, SETL d
  X_IF_RET_L,           // GETL a, GETL/PUSHK b (e: 0/1), BINOP, JF d, GETL c, RET (false: 4 steps)
  X_BIN_SL_SET,         // GETL a, BINOP, SETL c (left operand on the stack)
  X_BIN_SK_SET,         // PUSHK b, BINOP, SETL c
  X_PUSH_LK,            // GETL a, PUSHK b (a table and a field name ahead of a store)
  X_BIN_SETF,           // BINOP, SETF (table, key and both operands on the stack)
  X_FIELD_SELF,         // GETL a, PUSHK b, GETL a, PUSHK b, GETF (t.k = t.k ...: table, key, value)
  X_BIN_K_SETF,         // PUSHK b, BINOP, SETF (table, key and left operand on the stack)
  X_ACC_LKK,            // GETL c, GETL a, PUSHK b, BINOP sub, PUSHK d, BINOP e>>8, BINOP e&255, SETL c
  X_ACC_LK,             // GETL c, GETL a, PUSHK b, BINOP sub, BINOP e&255, SETL c
  X_GETF_LBIN,          // GETL a, GETL b, GETL/PUSHK c (e: 0/1), BINOP, GETF, [SETL d] (d < 0: pushed)
  X_LIN_LKLK,           // GETL a, PUSHK b, BINOP *, GETL c, PUSHK d, BINOP *, BINOP + or - (sub)
  X_PUSH_LL,            // GETL a, GETL b (a table and a key ahead of a store)
  X_BIN_LLL,            // GETL a, GETL b, GETL c, BINOP sub, BINOP d: a op2 (b op1 c) pushed
  X_GETF_BIN,           // GETF, BINOP, [SETL d] (d < 0: left on the stack): x op t[k], the table and key pushed
  X_EXPR,               // a number expression of locals, globals (sub bit 2, in every X_EXPR form), numbers and
                        // table reads, [SETL d] (d -2: it ends
                        // in a store into a global): steps at xexpr[a]
                        // (longer than MAX_FUSED: it runs only when the steps left cover it); statements
                        // of them before it; c >= 0: then JMP c
  X_EXPR_JF,            // a comparison of two such expressions, JF c (d >= 0: c is a JMP to d)
  X_EXPR_SETF,          // GETL b, GETL/PUSHK c (sub bit 1), such an expression, SETF; d >= 0: then JMP d
  X_EXPR_JF_ROW,        // X_EXPR_JF over b instructions, then statements of the block it guards (to JMP
                        // hint if hint >= 0)
  X_SUM_FOR,            // X_ACC_GETF of +, s = s + t[i], that is all of a for loop's body over i (the
                        // X_FORLOOP follows it): the loop's passes in one dispatch, steps counted as theirs
  X_SUM_FOR_V,          // DECL b, X_GETF_LL into b, X_BIN_LL_SET of + adding b, X_FORLOOP back here: the
                        // passes of local v = t[i] s = s + v in one dispatch, as X_SUM_FOR
  X_CALLN,              // GETL/GETU a (e: 0/1), then d arguments described at xargs[b] (a local, a constant,
                        // -k, x op k, t[k]), CALL; e 2: a method call, the first of them the local table, SELF c
                        // after it
  X_EXPR_FOR,           // X_EXPR (no jump, nothing pushed) that is all of a for loop's body, storing into none
                        // of the loop's slots (the X_FORLOOP follows it): the passes in one dispatch, as X_SUM_FOR
  X_EXPR_FOR_D,         // DECL of a plain local b, then an X_EXPR as X_EXPR_FOR's (local v = ... first in the
                        // run): that loop's passes, the declaration with them, in one dispatch
  X_AND_JF,             // GETL a, GETL/PUSHK b (e: 0/1), BINOP sub (a comparison), DUP, JF m, POP, where m is
                        // a JF to d: a and b's test; the further operand follows, or at d the test failed
  X_ARITH_BASE,         // first of the variants below
};

// The runs with one operator also come in a variant for each common operator,
// which the machine runs without choosing the operator at run time. A run of
// form F with the i-th operator of the list is X_ARITH_BASE + F * X_ARITH_OPS + i.
enum XArithForm : uint8_t {
  XA_BIN_LL, XA_BIN_LK, XA_BIN_SL, XA_BIN_SK, XA_BIN_LL_SET, XA_BIN_LK_SET, XA_BIN_SET, XA_BIN_SL_SET,
  XA_BIN_SK_SET, XA_BIN_SETF, XA_BIN_K_SETF, XA_SETF_LL_BIN, XA_ACC_GETF, XA_COUNT,
};
constexpr int X_ARITH_OPS = 4;  // Add, Sub, Mul, Mod
// Compare-and-branch runs by comparison (Eq, Ne, Lt, Gt, Le, Ge): X_BIN_LK_JF's at
// X_CMP_BASE + i, X_BIN_LL_JF's at X_CMP_BASE + X_CMP_OPS + i.
constexpr int X_CMP_BASE = X_ARITH_BASE + XA_COUNT * X_ARITH_OPS;
constexpr int X_CMP_OPS = 6;
// Accumulations through %, acc = acc op3 ((a op1 b) % k): X_ACC_LLK's at
// X_ACC_MOD_BASE + i1 * 2 + i3, X_ACC_LKK's 6 further on, op1 the i1-th of Add,
// Sub, Mul and op3 the i3-th of Add, Sub.
constexpr int X_ACC_MOD_BASE = X_CMP_BASE + 2 * X_CMP_OPS;
static_assert(X_ACC_MOD_BASE + 12 <= 256);

// The longest fused run; below this many steps left only plain code runs, so
// the step budgets count exactly.
constexpr int64_t MAX_FUSED = 9;

// The number expression that starts at code[i], with what takes its value (a
// store into a local or a table, a JF), as one X_EXPR run into x (its steps
// appended to p.xexpr), when that stands for more than longer_than instructions.
bool zol_fuse_expression(LuaFunctionProto& p, int i, int longer_than, LuaXInstr& x);

class ZolLuaFuser {
public:
  ZolLuaFuser() = delete;
  // Fills the prototype's plain and fused code and its stack depth; done once.
  static void prepare(LuaFunctionProto& p);
};
