#pragma once

#include "zollua/lua_expr_code.h"
#include "zollua/zol_value.h"

// What one expression gave; both come back in registers.
struct ZolExprResult {
  double value;
  bool ok;
};

// Runs one number expression over a frame's slots and constants. Not ok when an
// operand is not a number, a table read finds no number or a table is not a
// table: the plain code then runs it instead (nothing was written).
// Picks the build for the processor it runs on; every build gives the same results.
ZolExprResult zol_eval_expr(LuaExprOp* ops, const ZolValue* slots, const ZolValue* K);
// The build for any x86-64 processor.
ZolExprResult zol_eval_expr_baseline(LuaExprOp* ops, const ZolValue* slots, const ZolValue* K);
