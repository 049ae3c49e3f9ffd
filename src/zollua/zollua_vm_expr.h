#pragma once

#include "zollua/lua_expr_code.h"
#include "zollua/zol_value.h"

class ZolTable;

// What one run gave; it comes back in registers.
struct ZolExprResult {
  double value;
  bool ok;
  int32_t done;  // not ok: the plain instructions of the statements already stored; ok: -1 when
                 // a comparison ahead of them was false
};

// Runs number expressions over a frame's slots and constants: one, or statements
// of them that store into locals and tables, the last one's value returned. Not
// ok when an operand is not a number, a table read finds no number, a table is
// not a table or a store into one fails: the plain code then runs on from the
// statement it was in (what came before it is stored).
// Picks the build for the processor it runs on; every build gives the same results.
ZolExprResult zol_eval_expr(LuaExprOp* ops, ZolValue* slots, const ZolValue* K);
// The same over runs that read or store globals, in the globals table G (kept apart
// so that the steps of the other runs keep their registers).
ZolExprResult zol_eval_expr_globals(LuaExprOp* ops, ZolValue* slots, const ZolValue* K, ZolTable* G);
// The build for any x86-64 processor.
ZolExprResult zol_eval_expr_baseline(LuaExprOp* ops, ZolValue* slots, const ZolValue* K);
