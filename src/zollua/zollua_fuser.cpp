#include "zollua/zollua_fuser.h"

#include "zollua/lua_ast_node.h"
#include "zollua/zol_ops.h"

#include <algorithm>
#include <vector>

namespace {

// Operators with a number result on two numbers (they can feed another one).
bool arith(const LuaInstruction& in) {
  if (in.op != OP_BINOP) return false;
  const LuaBinOp op = LuaBinOp(in.a);
  return op == LuaBinOp::Add || op == LuaBinOp::Sub || op == LuaBinOp::Mul || op == LuaBinOp::Div ||
         op == LuaBinOp::Mod || op == LuaBinOp::Pow;
}

bool fusable(const LuaInstruction& in) {
  return in.op == OP_BINOP && LuaBinOp(in.a) != LuaBinOp::Concat && LuaBinOp(in.a) != LuaBinOp::And &&
         LuaBinOp(in.a) != LuaBinOp::Or;
}

// An operator's place in the list of arithmetic (Add, Sub, Mul, Mod) or
// comparison operators (Eq, Ne, Lt, Gt, Le, Ge) with variants of their own; -1 if none.
int arith_index(LuaBinOp op, bool compare) {
  static constexpr LuaBinOp arith_ops[] = {LuaBinOp::Add, LuaBinOp::Sub, LuaBinOp::Mul, LuaBinOp::Mod};
  static constexpr LuaBinOp compare_ops[] = {LuaBinOp::Eq, LuaBinOp::Ne, LuaBinOp::Lt,
                                             LuaBinOp::Gt, LuaBinOp::Le, LuaBinOp::Ge};
  const LuaBinOp* list = compare ? compare_ops : arith_ops;
  const int n = compare ? 6 : 4;
  for (int i = 0; i < n; ++i)
    if (list[i] == op) return i;
  return -1;
}

int stack_effect(const LuaInstruction& in) {
  switch (in.op) {
    case OP_PUSHK: case OP_GETG: case OP_GETL: case OP_NEWTBL: case OP_DUP: case OP_SELF:
    case OP_CLOSURE: case OP_GETU: return 1;
    case OP_ITER_NEXT: return 2;
    case OP_SETG: case OP_SETL: case OP_GETF: case OP_POP: case OP_JF: case OP_JT: case OP_BINOP:
    case OP_WAIT: case OP_SETU: return -1;
    case OP_TBLSET: return -2;
    case OP_SETF: case OP_FORCHECK: return -3;
    case OP_CALL: return -in.a;
    default: return 0;
  }
}

}  // namespace

void ZolLuaFuser::prepare(LuaFunctionProto& p) {
  if (p.max_stack >= 0) return;
  std::vector<LuaInstruction> code = p.code;
  if (code.empty()) code.push_back(LuaInstruction{OP_RET, 0, -1, 0});
  const int n = int(code.size());
  p.xplain.assign(size_t(n), LuaXInstr());
  for (int i = 0; i < n; ++i) {
    const LuaInstruction& in = code[size_t(i)];
    LuaXInstr& x = p.xplain[size_t(i)];
    x.op = in.op;
    x.count = 1;
    x.a = in.a;
    x.b = in.b;
    x.e = -1;
    x.line = in.line;
    if (in.op == OP_BINOP || in.op == OP_UNOP) x.sub = uint8_t(in.a);
  }
  p.xfused = p.xplain;
  auto at = [&](int i, LuaOpcode op) { return i < n && code[size_t(i)].op == op; };
  auto c = [&](int i) -> const LuaInstruction& { return code[size_t(i)]; };
  for (int i = 0; i < n; ++i) {
    LuaXInstr x;
    x.line = c(i).line;
    if (at(i, OP_GETL) && at(i + 1, OP_GETL) && at(i + 2, OP_BINOP) && LuaBinOp(c(i + 2).a) == LuaBinOp::Add &&
        at(i + 3, OP_SETL) && c(i + 3).a == c(i).a && at(i + 4, OP_JMP)) {
      const int t = c(i + 4).a;
      if (t >= 0 && at(t, OP_GETL) && c(t).a == c(i).a && at(t + 1, OP_GETL) && at(t + 2, OP_GETL) &&
          c(t + 2).a == c(i + 1).a && at(t + 3, OP_FORCHECK)) {
        x.op = X_FORLOOP;
        x.count = 9;
        x.a = c(i).a;
        x.b = c(i + 1).a;
        x.c = c(t + 1).a;
        x.d = c(t + 3).a;
        x.e = t + 4;
        p.xfused[size_t(i)] = x;
        continue;
      }
    }
    // a * k1 + b * k2 (or -): the weighted sums of grid and hash arithmetic.
    auto is_op = [&](int j, LuaBinOp op) { return at(j, OP_BINOP) && LuaBinOp(c(j).a) == op; };
    if (at(i, OP_GETL) && at(i + 1, OP_PUSHK) && is_op(i + 2, LuaBinOp::Mul) && at(i + 3, OP_GETL) &&
        at(i + 4, OP_PUSHK) && is_op(i + 5, LuaBinOp::Mul) && (is_op(i + 6, LuaBinOp::Add) || is_op(i + 6, LuaBinOp::Sub))) {
      x.op = X_LIN_LKLK;
      x.count = 7;
      x.a = c(i).a;
      x.b = c(i + 1).a;
      x.c = c(i + 3).a;
      x.d = c(i + 4).a;
      x.sub = uint8_t(c(i + 6).a);
      p.xfused[size_t(i)] = x;
      continue;
    }
    // t[a op b], as a grid is indexed by row and column, and local v = t[a op b].
    if (at(i, OP_GETL) && at(i + 1, OP_GETL) && (at(i + 2, OP_GETL) || at(i + 2, OP_PUSHK)) && i + 3 < n &&
        arith(c(i + 3)) && at(i + 4, OP_GETF)) {
      const bool set = at(i + 5, OP_SETL);
      x.op = X_GETF_LBIN;
      x.count = set ? 6 : 5;
      x.a = c(i).a;
      x.b = c(i + 1).a;
      x.c = c(i + 2).a;
      x.e = c(i + 2).op == OP_PUSHK ? 1 : 0;
      x.sub = uint8_t(c(i + 3).a);
      x.d = set ? c(i + 5).a : -1;
      p.xfused[size_t(i)] = x;
      continue;
    }
    // Stores into a table held in a local: t[k] = v and t[k] = x op y.
    if (at(i, OP_GETL) && at(i + 1, OP_GETL)) {
      if ((at(i + 2, OP_GETL) || at(i + 2, OP_PUSHK)) && at(i + 3, OP_SETF)) {
        x.op = X_SETF_LLV;
        x.count = 4;
        x.a = c(i).a;
        x.b = c(i + 1).a;
        x.c = c(i + 2).a;
        x.e = c(i + 2).op == OP_PUSHK ? 1 : 0;
        p.xfused[size_t(i)] = x;
        continue;
      }
      if (at(i + 2, OP_GETL) && (at(i + 3, OP_GETL) || at(i + 3, OP_PUSHK)) && i + 4 < n && fusable(c(i + 4)) &&
          at(i + 5, OP_SETF)) {
        x.op = X_SETF_LL_BIN;
        x.count = 6;
        x.a = c(i).a;
        x.b = c(i + 1).a;
        x.c = c(i + 2).a;
        x.d = c(i + 3).a;
        x.e = c(i + 3).op == OP_PUSHK ? 1 : 0;
        x.sub = uint8_t(c(i + 4).a);
        p.xfused[size_t(i)] = x;
        continue;
      }
      // x = y op t[k], as a loop sums a table.
      if ((at(i + 2, OP_GETL) || at(i + 2, OP_PUSHK)) && at(i + 3, OP_GETF) && i + 4 < n && fusable(c(i + 4)) &&
          at(i + 5, OP_SETL)) {
        x.op = X_ACC_GETF;
        x.count = 6;
        x.a = c(i).a;
        x.b = c(i + 1).a;
        x.c = c(i + 2).a;
        x.e = c(i + 2).op == OP_PUSHK ? 1 : 0;
        x.sub = uint8_t(c(i + 4).a);
        x.d = c(i + 5).a;
        p.xfused[size_t(i)] = x;
        continue;
      }
    }
    // One-argument calls of a local or upvalue: f(x) and f(x op k).
    if ((at(i, OP_GETL) || at(i, OP_GETU)) && at(i + 1, OP_GETL)) {
      const bool with_op = at(i + 2, OP_PUSHK) && i + 3 < n && fusable(c(i + 3)) && at(i + 4, OP_CALL) &&
                           c(i + 4).a == 1;
      if (with_op || (at(i + 2, OP_CALL) && c(i + 2).a == 1)) {
        x.op = X_CALL1;
        x.count = with_op ? 5 : 3;
        x.a = c(i).a;
        x.e = c(i).op == OP_GETU ? 1 : 0;
        x.b = c(i + 1).a;
        x.c = with_op ? c(i + 2).a : -1;
        x.sub = with_op ? uint8_t(c(i + 3).a) : 0;
        p.xfused[size_t(i)] = x;
        continue;
      }
    }
    // Calls of a local or upvalue, and method calls on a local, on up to four arguments that
    // are locals, constants, -k, x op k or t[k]: f(a, b), clamp(x, -1, 1), step(ents[i], 0.1), o:m(dt).
    if (at(i, OP_GETL) || at(i, OP_GETU)) {
      // One argument's instructions from j: its description and how many there are (0: none).
      auto read_arg = [&](int j, LuaCallArg& a) -> int {
        const bool local = at(j, OP_GETL);
        a.a = j < n ? c(j).a : 0;
        if (local && at(j + 1, OP_PUSHK) && j + 2 < n && arith(c(j + 2))) {
          a.kind = LuaCallArg::LocalOpK;
          a.b = c(j + 1).a;
          a.op = uint8_t(c(j + 2).a);
          return 3;
        }
        if (local && (at(j + 1, OP_GETL) || at(j + 1, OP_PUSHK)) && at(j + 2, OP_GETF)) {
          a.kind = at(j + 1, OP_GETL) ? LuaCallArg::FieldLL : LuaCallArg::FieldLK;
          a.b = c(j + 1).a;
          return 3;
        }
        if (at(j, OP_PUSHK) && at(j + 1, OP_UNOP) && LuaUnOp(c(j + 1).a) == LuaUnOp::Neg &&
            p.constants[size_t(c(j).a)].is_number()) {
          // -k on a number constant: the negation made once, as the plain code makes it each time.
          a.kind = LuaCallArg::Constant;
          a.a = int32_t(p.constants.size());
          p.constants.push_back(ZolOps::unop(LuaUnOp::Neg, p.constants[size_t(c(j).a)]));
          return 2;
        }
        if (local || at(j, OP_PUSHK)) {
          a.kind = local ? LuaCallArg::Local : LuaCallArg::Constant;
          return 1;
        }
        return 0;
      };
      std::vector<LuaCallArg> args;
      int j = i + 1;
      int name = -1;  // a method call's name constant
      if (at(i, OP_GETL) && at(i + 1, OP_SELF)) {
        name = c(i + 1).a;
        args.push_back(LuaCallArg{LuaCallArg::Local, 0, c(i).a, 0, -1});
        j = i + 2;
      }
      const size_t nk = p.constants.size();
      while (args.size() < 4 + (name >= 0 ? 1 : 0)) {
        LuaCallArg a;
        const int len = read_arg(j, a);
        if (len == 0) break;
        j += len;
        args.push_back(a);
      }
      if (at(j, OP_CALL) && c(j).a == int(args.size()) && j + 1 - i <= 255) {
        x.op = X_CALLN;
        x.count = uint8_t(j + 1 - i);
        x.a = c(i).a;
        x.e = name >= 0 ? 2 : c(i).op == OP_GETU ? 1 : 0;
        x.c = name;
        x.b = int32_t(p.xargs.size());
        x.d = int32_t(args.size());
        p.xargs.insert(p.xargs.end(), args.begin(), args.end());
        p.xfused[size_t(i)] = x;
        continue;
      }
      p.constants.resize(nk);  // no call here: the negations made for it go again
    }
    // x = x op3 ((a op1 b) op2 k), and the inner part on its own.
    if (at(i, OP_GETL) && at(i + 1, OP_GETL) && at(i + 2, OP_GETL) && arith(c(i + 3)) &&
        at(i + 4, OP_PUSHK) && arith(c(i + 5)) && i + 6 < n && fusable(c(i + 6)) && at(i + 7, OP_SETL) &&
        c(i + 7).a == c(i).a) {
      x.op = X_ACC_LLK;
      x.count = 8;
      x.c = c(i).a;
      x.a = c(i + 1).a;
      x.b = c(i + 2).a;
      x.sub = uint8_t(c(i + 3).a);
      x.d = c(i + 4).a;
      x.e = (c(i + 5).a << 8) | c(i + 6).a;
      p.xfused[size_t(i)] = x;
      continue;
    }
    // x = x op2 (a op1 k) and x = x op3 ((a op1 k) op2 k2).
    if (at(i, OP_GETL) && at(i + 1, OP_GETL) && at(i + 2, OP_PUSHK) && arith(c(i + 3))) {
      const bool two = at(i + 4, OP_PUSHK) && arith(c(i + 5));
      const int last = two ? i + 6 : i + 4;
      if (last < n && fusable(c(last)) && at(last + 1, OP_SETL) && c(last + 1).a == c(i).a) {
        x.op = two ? X_ACC_LKK : X_ACC_LK;
        x.count = uint8_t(last + 2 - i);
        x.c = c(i).a;
        x.a = c(i + 1).a;
        x.b = c(i + 2).a;
        x.sub = uint8_t(c(i + 3).a);
        x.d = two ? c(i + 4).a : 0;
        x.e = two ? (c(i + 5).a << 8) | c(last).a : c(last).a;
        p.xfused[size_t(i)] = x;
        continue;
      }
    }
    if (at(i, OP_GETL) && at(i + 1, OP_GETL) && at(i + 2, OP_GETL) && arith(c(i + 3)) && i + 4 < n &&
        arith(c(i + 4))) {
      x.op = X_BIN_LLL;
      x.count = 5;
      x.a = c(i).a;
      x.b = c(i + 1).a;
      x.c = c(i + 2).a;
      x.sub = uint8_t(c(i + 3).a);
      x.d = c(i + 4).a;
      p.xfused[size_t(i)] = x;
      continue;
    }
    if (at(i, OP_GETL) && at(i + 1, OP_GETL) && arith(c(i + 2)) && at(i + 3, OP_PUSHK) && arith(c(i + 4))) {
      x.op = X_BIN_LLK;
      x.count = 5;
      x.a = c(i).a;
      x.b = c(i + 1).a;
      x.sub = uint8_t(c(i + 2).a);
      x.c = c(i + 3).a;
      x.d = c(i + 4).a;
      p.xfused[size_t(i)] = x;
      continue;
    }
    if (at(i, OP_GETL) && (at(i + 1, OP_GETL) || at(i + 1, OP_PUSHK) || at(i + 1, OP_GETU)) && i + 2 < n &&
        fusable(c(i + 2)) && at(i + 3, OP_RET)) {
      x.op = X_BIN_LX_RET;
      x.count = 4;
      x.a = c(i).a;
      x.b = c(i + 1).a;
      x.c = c(i + 1).op == OP_GETL ? 0 : c(i + 1).op == OP_PUSHK ? 1 : 2;
      x.sub = uint8_t(c(i + 2).a);
      p.xfused[size_t(i)] = x;
      continue;
    }
    // if x op y then return z end: the guard of a recursive function.
    if (at(i, OP_GETL) && (at(i + 1, OP_PUSHK) || at(i + 1, OP_GETL)) && i + 2 < n && fusable(c(i + 2)) &&
        at(i + 3, OP_JF) && at(i + 4, OP_GETL) && at(i + 5, OP_RET)) {
      x.op = X_IF_RET_L;
      x.count = 6;
      x.a = c(i).a;
      x.b = c(i + 1).a;
      x.e = c(i + 1).op == OP_PUSHK ? 1 : 0;
      x.sub = uint8_t(c(i + 2).a);
      x.d = c(i + 3).a;
      x.c = c(i + 4).a;
      p.xfused[size_t(i)] = x;
      continue;
    }
    if (at(i, OP_GETL) && at(i + 1, OP_RET)) {
      x.op = X_RET_L;
      x.count = 2;
      x.a = c(i).a;
    } else if (fusable(c(i)) && at(i + 1, OP_RET)) {
      x.op = X_BIN_RET;
      x.count = 2;
      x.sub = uint8_t(c(i).a);
    } else if (at(i, OP_GETL) && at(i + 1, OP_GETL) && at(i + 2, OP_GETL) && at(i + 3, OP_FORCHECK)) {
      x.op = X_FORCHECK_L;
      x.count = 4;
      x.a = c(i).a;
      x.b = c(i + 1).a;
      x.c = c(i + 2).a;
      x.d = c(i + 3).a;
    } else if (at(i, OP_GETL) && (at(i + 1, OP_PUSHK) || at(i + 1, OP_GETL)) && i + 2 < n && fusable(c(i + 2))) {
      const bool k = c(i + 1).op == OP_PUSHK;
      x.a = c(i).a;
      x.b = c(i + 1).a;
      x.sub = uint8_t(c(i + 2).a);
      if (at(i + 3, OP_JF)) {
        x.op = k ? X_BIN_LK_JF : X_BIN_LL_JF;
        x.count = 4;
        x.d = c(i + 3).a;
      } else if (at(i + 3, OP_SETL)) {
        x.op = k ? X_BIN_LK_SET : X_BIN_LL_SET;
        x.count = 4;
        x.c = c(i + 3).a;
      } else {
        x.op = k ? X_BIN_LK : X_BIN_LL;
        x.count = 3;
      }
    } else if (at(i, OP_GETL) && at(i + 1, OP_GETU) && i + 2 < n && fusable(c(i + 2))) {
      x.op = X_BIN_LU;
      x.count = 3;
      x.a = c(i).a;
      x.b = c(i + 1).a;
      x.sub = uint8_t(c(i + 2).a);
    } else if (at(i, OP_GETL) && (at(i + 1, OP_PUSHK) || at(i + 1, OP_GETL)) && at(i + 2, OP_GETF)) {
      const bool set = at(i + 3, OP_SETL);
      x.op = c(i + 1).op == OP_PUSHK ? X_GETF_LK : X_GETF_LL;
      x.count = set ? 4 : 3;
      x.a = c(i).a;
      x.b = c(i + 1).a;
      x.d = set ? c(i + 3).a : -1;
    } else if (at(i, OP_GETF) && i + 1 < n && arith(c(i + 1))) {
      const bool set = at(i + 2, OP_SETL);
      x.op = X_GETF_BIN;
      x.count = set ? 3 : 2;
      x.sub = uint8_t(c(i + 1).a);
      x.d = set ? c(i + 2).a : -1;
    } else if (fusable(c(i)) && at(i + 1, OP_SETF)) {
      x.op = X_BIN_SETF;
      x.count = 2;
      x.sub = uint8_t(c(i).a);
    } else if (fusable(c(i)) && at(i + 1, OP_SETL)) {
      x.op = X_BIN_SET;
      x.count = 2;
      x.sub = uint8_t(c(i).a);
      x.a = c(i + 1).a;
    } else if (at(i, OP_PUSHK) && i + 1 < n && fusable(c(i + 1)) && at(i + 2, OP_SETF)) {
      x.op = X_BIN_K_SETF;
      x.count = 3;
      x.b = c(i).a;
      x.sub = uint8_t(c(i + 1).a);
    } else if ((at(i, OP_GETL) || at(i, OP_PUSHK)) && i + 1 < n && fusable(c(i + 1))) {
      const bool set = at(i + 2, OP_SETL);
      x.op = c(i).op == OP_GETL ? (set ? X_BIN_SL_SET : X_BIN_SL) : (set ? X_BIN_SK_SET : X_BIN_SK);
      x.count = set ? 3 : 2;
      x.a = c(i).a;
      x.b = c(i).a;
      if (set) x.c = c(i + 2).a;
      x.sub = uint8_t(c(i + 1).a);
    } else if (at(i, OP_GETL) && at(i + 1, OP_PUSHK) && at(i + 2, OP_GETL) && c(i + 2).a == c(i).a &&
               at(i + 3, OP_PUSHK) && c(i + 3).a == c(i + 1).a && at(i + 4, OP_GETF)) {
      x.op = X_FIELD_SELF;
      x.count = 5;
      x.a = c(i).a;
      x.b = c(i + 1).a;
    } else if (at(i, OP_GETL) && at(i + 1, OP_PUSHK)) {
      x.op = X_PUSH_LK;
      x.count = 2;
      x.a = c(i).a;
      x.b = c(i + 1).a;
    } else {
      continue;
    }
    p.xfused[size_t(i)] = x;
  }
  // Longer number expressions, where they take more than the runs above gave.
  for (int i = 0; i < n && !p.code.empty(); ++i) {
    LuaXInstr x;
    if (zol_fuse_expression(p, i, p.xfused[size_t(i)].count, x)) p.xfused[size_t(i)] = x;
  }
  // Two locals pushed ahead of a run that starts with neither (t[k] = v op w):
  // one dispatch for both, where the second would otherwise run alone.
  for (int i = 0; i + 1 < n; ++i) {
    if (p.xfused[size_t(i)].op == OP_GETL && p.xfused[size_t(i + 1)].op == OP_GETL) {
      LuaXInstr& x = p.xfused[size_t(i)];
      x.op = X_PUSH_LL;
      x.count = 2;
      x.b = c(i + 1).a;
    }
  }
  // Whole-number constants that fused runs only calculate with get a real twin:
  // the arithmetic sees the same value and skips a conversion on every use.
  std::vector<int32_t> twin(p.constants.size(), -1);
  auto real_k = [&](int32_t& idx) {
    if (idx < 0 || size_t(idx) >= twin.size() || p.constants[size_t(idx)].kind() != ZolKind::Int) return;
    if (twin[size_t(idx)] < 0) {
      twin[size_t(idx)] = int32_t(p.constants.size());
      p.constants.push_back(ZolValue::real(double(p.constants[size_t(idx)].as_int())));
    }
    idx = twin[size_t(idx)];
  };
  for (LuaXInstr& x : p.xfused) {
    switch (x.op) {
      case X_BIN_LK: case X_BIN_SK: case X_BIN_SK_SET: case X_BIN_LK_SET: case X_BIN_LK_JF: case X_BIN_K_SETF:
        real_k(x.b);
        break;
      case X_BIN_LLK: real_k(x.c); break;
      case X_ACC_LLK: real_k(x.d); break;
      case X_ACC_LKK: real_k(x.b); real_k(x.d); break;
      case X_ACC_LK: real_k(x.b); break;
      case X_BIN_LX_RET: if (x.c == 1) real_k(x.b); break;
      case X_CALL1: if (x.c >= 0) real_k(x.c); break;
      case X_SETF_LL_BIN: if (x.e) real_k(x.d); break;
      case X_GETF_LBIN: if (x.e) real_k(x.c); break;
      case X_LIN_LKLK: real_k(x.b); real_k(x.d); break;
      case X_IF_RET_L: if (x.e) real_k(x.b); break;
      default: break;
    }
  }
  // For x % k by a whole k inside 31 bits, its reciprocal beside the constants (the
  // run's hint), so no division runs; -1 for any other k.
  auto reciprocal_of = [&](int32_t ki) -> int32_t {
    const ZolValue& k = p.constants[size_t(ki)];
    if (k.kind() != ZolKind::Real || !(k.as_real() >= 1 && k.as_real() < 2147483648.0) ||
        k.as_real() != double(int64_t(k.as_real())))
      return -1;
    p.constants.push_back(ZolValue::real(1.0 / k.as_real()));
    return int32_t(p.constants.size()) - 1;
  };
  // Runs with a common operator take its own variant.
  for (LuaXInstr& x : p.xfused) {
    int form = -1;
    switch (x.op) {
      case X_BIN_LL: form = XA_BIN_LL; break;
      case X_BIN_LK: form = XA_BIN_LK; break;
      case X_BIN_SL: form = XA_BIN_SL; break;
      case X_BIN_SK: form = XA_BIN_SK; break;
      case X_BIN_LL_SET: form = XA_BIN_LL_SET; break;
      case X_BIN_LK_SET: form = XA_BIN_LK_SET; break;
      case X_BIN_SET: form = XA_BIN_SET; break;
      case X_BIN_SL_SET: form = XA_BIN_SL_SET; break;
      case X_BIN_SK_SET: form = XA_BIN_SK_SET; break;
      case X_BIN_SETF: form = XA_BIN_SETF; break;
      case X_BIN_K_SETF: form = XA_BIN_K_SETF; break;
      case X_SETF_LL_BIN: form = XA_SETF_LL_BIN; break;
      case X_ACC_GETF: form = XA_ACC_GETF; break;
      case X_ACC_LLK: case X_ACC_LKK: {
        const int i1 = arith_index(LuaBinOp(x.sub), false);
        const int i3 = arith_index(LuaBinOp(x.e & 255), false);
        if (LuaBinOp(x.e >> 8) == LuaBinOp::Mod && i1 >= 0 && i1 <= 2 && i3 >= 0 && i3 <= 1) {
          x.op = uint8_t(X_ACC_MOD_BASE + (x.op == X_ACC_LKK ? 6 : 0) + i1 * 2 + i3);
          x.hint = reciprocal_of(x.d);
        }
        continue;
      }
      case X_BIN_LK_JF: case X_BIN_LL_JF: {
        const int c = arith_index(LuaBinOp(x.sub), true);
        if (c >= 0) x.op = uint8_t(X_CMP_BASE + (x.op == X_BIN_LL_JF ? X_CMP_OPS : 0) + c);
        continue;
      }
      default: continue;
    }
    const int i = arith_index(LuaBinOp(x.sub), false);
    if (i >= 0) x.op = uint8_t(X_ARITH_BASE + form * X_ARITH_OPS + i);
    if ((form == XA_BIN_LK || form == XA_BIN_LK_SET) && LuaBinOp(x.sub) == LuaBinOp::Mod) x.hint = reciprocal_of(x.b);
  }
  // A for loop whose whole body is s = s + t[i] over its own variable runs its
  // passes inside one dispatch; the sum's slot is none of the loop's.
  const uint8_t acc_add = uint8_t(X_ARITH_BASE + XA_ACC_GETF * X_ARITH_OPS + 0);
  for (int i = 0; i + 6 < n; ++i) {
    LuaXInstr& x = p.xfused[size_t(i)];
    const LuaXInstr& loop = p.xfused[size_t(i + 6)];
    if (x.op == acc_add && x.count == 6 && x.e == 0 && x.a == x.d && loop.op == X_FORLOOP && loop.e == i &&
        x.c == loop.a && x.d != x.b && x.d != loop.a && x.d != loop.b && x.d != loop.c && x.b != loop.a)
      x.op = X_SUM_FOR;
  }
  // The same with the value read into a local first: local v = t[i] s = s + v.
  const uint8_t set_add = uint8_t(X_ARITH_BASE + XA_BIN_LL_SET * X_ARITH_OPS + 0);
  for (int i = 0; i + 9 < n; ++i) {
    LuaXInstr& x = p.xfused[size_t(i)];
    const LuaXInstr& rd = p.xfused[size_t(i + 1)];
    const LuaXInstr& add = p.xfused[size_t(i + 5)];
    const LuaXInstr& loop = p.xfused[size_t(i + 9)];
    const int v = x.b;
    if (x.op == OP_DECL && x.a == 0 && rd.op == X_GETF_LL && rd.count == 4 && rd.d == v && add.op == set_add &&
        add.count == 4 && add.b == v && add.a == add.c && loop.op == X_FORLOOP && loop.e == i && rd.b == loop.a) {
      const int s = add.a, t = rd.a;
      const bool apart = s != v && s != t && t != v && t != loop.a && v != loop.a && v != loop.b && v != loop.c &&
                         s != loop.a && s != loop.b && s != loop.c;
      if (apart) x.op = X_SUM_FOR_V;
    }
  }
  // A for loop whose whole body is one expression run, storing into none of the
  // loop's slots (so the loop may keep them in registers): its passes in one
  // dispatch. The body may first declare a plain local (local v = ... in the run).
  for (int i = 0; i < n; ++i) {
    const bool decl = p.xfused[size_t(i)].op == OP_DECL && p.xfused[size_t(i)].a == 0;
    const int at = i + (decl ? 1 : 0);
    if (at >= n) break;
    const LuaXInstr& x = p.xfused[size_t(at)];
    if (x.op != X_EXPR || x.c >= 0 || x.d == -1 || at + x.count >= n) continue;
    const LuaXInstr& loop = p.xfused[size_t(at + x.count)];
    if (loop.op != X_FORLOOP || loop.e != i) continue;
    // Whatever the run's steps are, the plain code it stands for says which locals it stores.
    bool apart = true;
    for (int j = at; j < at + x.count; ++j)
      if (c(j).op == OP_SETL && (c(j).a == loop.a || c(j).a == loop.b || c(j).a == loop.c)) apart = false;
    if (!apart) continue;
    p.xfused[size_t(i)].op = decl ? X_EXPR_FOR_D : X_EXPR_FOR;
  }
  // The first comparison of x op y and ... ahead of a branch (while j <= n and
  // t[j] ~= x do): true, the next operand's code follows; false, the branch is
  // taken. Either way the plain code takes six steps and leaves nothing pushed.
  for (int i = 0; i + 5 < n; ++i) {
    if (!at(i, OP_GETL) || !(at(i + 1, OP_GETL) || at(i + 1, OP_PUSHK)) || !at(i + 2, OP_BINOP) ||
        arith_index(LuaBinOp(c(i + 2).a), true) < 0 || !at(i + 3, OP_DUP) || !at(i + 4, OP_JF) || !at(i + 5, OP_POP))
      continue;
    const int m = c(i + 4).a;
    if (m <= i + 6 || !at(m, OP_JF)) continue;
    LuaXInstr& x = p.xfused[size_t(i)];
    x = LuaXInstr();
    x.op = X_AND_JF;
    x.count = 6;
    x.line = c(i).line;
    x.a = c(i).a;
    x.b = c(i + 1).a;
    x.e = at(i + 1, OP_PUSHK) ? 1 : 0;
    x.sub = uint8_t(c(i + 2).a);
    x.d = c(m).a;
  }
  // Branches that land on a jump (the ends of ifs nested in a loop's body) go on
  // to where the jumps lead, their steps counted with the branch. A fused run
  // starts with at least MAX_FUSED steps left, so the few jumps it takes with it
  // would have run in the plain code as well.
  std::vector<char> lone_jump(size_t(n), 0);
  for (int i = 0; i < n; ++i) lone_jump[size_t(i)] = p.xfused[size_t(i)].op == OP_JMP;
  auto past_jumps = [&](int32_t& to) {
    int hops = 0;
    while (hops < 4 && to >= 0 && to < n && lone_jump[size_t(to)]) {
      to = c(to).a;
      ++hops;
    }
    return hops;
  };
  for (int i = 0; i < n; ++i) {
    LuaXInstr& x = p.xfused[size_t(i)];
    const bool compare = x.op == X_BIN_LK_JF || x.op == X_BIN_LL_JF ||
                         (x.op >= X_CMP_BASE && x.op < X_CMP_BASE + 2 * X_CMP_OPS);
    if (x.op == OP_JMP) {
      x.a = c(i).a;
      x.count = uint8_t(1 + past_jumps(x.a));
    } else if (compare) {
      x.e = past_jumps(x.d);  // the steps of the jumps a false comparison takes
    } else if ((x.op == X_EXPR && x.c >= 0) || (x.op == X_EXPR_JF_ROW && x.hint >= 0)) {
      int32_t& to = x.op == X_EXPR ? x.c : x.hint;
      int32_t end = to;
      const int hops = past_jumps(end);
      if (x.count + hops <= 255) {
        to = end;
        x.count = uint8_t(x.count + hops);
      }
    }
  }
  // The deepest the value stack gets within one call.
  std::vector<int> depth(size_t(n), -1);
  std::vector<int> work{0};
  depth[0] = 0;
  int max_depth = 0;
  while (!work.empty()) {
    const int i = work.back();
    work.pop_back();
    const LuaInstruction& in = code[size_t(i)];
    const int d = depth[size_t(i)];
    const int after = std::max(0, d + stack_effect(in));
    max_depth = std::max({max_depth, d, d + (in.op == OP_SELF ? 2 : 0), after});
    auto flow = [&](int to) {
      if (to >= 0 && to < n && depth[size_t(to)] < 0) {
        depth[size_t(to)] = after;
        work.push_back(to);
      }
    };
    switch (in.op) {
      case OP_RET: case OP_STOP: break;
      case OP_JMP: flow(in.a); break;
      case OP_JF: case OP_JT: case OP_FORCHECK: flow(in.a); flow(i + 1); break;
      default: flow(i + 1); break;
    }
  }
  p.max_stack = max_depth + 4;
  p.frame_slots = std::max(p.slot_count, p.params);
  p.plain_frame = p.error.empty() && p.boxed_params.empty();
  p.direct_call = p.plain_frame && p.params >= 1;
  p.to_plain = reinterpret_cast<const char*>(p.xplain.data()) - reinterpret_cast<const char*>(p.xfused.data());
}
