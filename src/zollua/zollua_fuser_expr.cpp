#include "zollua/lua_ast_node.h"
#include "zollua/zollua_fuser.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

struct ExprNode {
  enum Kind : uint8_t { Local, Const, Bin, Index, Compare, Global, Neg } kind;
  uint8_t op = 0;  // Bin: a LuaExprOperator; Compare: the place of XE_EQ_K.. it takes; Index: 1 when
                   // the table is a global's (a its name)
  int32_t a = 0;   // Local: slot; Const, Global: constant (the name); Index: the table's slot
  int l = -1, r = -1;  // Bin, Compare: operands; Index: r is the key; Neg: l
};

int expr_operator(LuaBinOp op) {
  switch (op) {
    case LuaBinOp::Add: return XO_ADD;
    case LuaBinOp::Sub: return XO_SUB;
    case LuaBinOp::Mul: return XO_MUL;
    case LuaBinOp::Div: return XO_DIV;
    case LuaBinOp::Mod: return XO_MOD;
    case LuaBinOp::Pow: return XO_POW;
    default: return -1;
  }
}

// Eq, Ne, Lt, Gt, Le, Ge in the order of XE_EQ_K..; -1 for the others.
int compare_index(LuaBinOp op) {
  switch (op) {
    case LuaBinOp::Eq: return 0;
    case LuaBinOp::Ne: return 1;
    case LuaBinOp::Lt: return 2;
    case LuaBinOp::Gt: return 3;
    case LuaBinOp::Le: return 4;
    case LuaBinOp::Ge: return 5;
    default: return -1;
  }
}

// The same comparison with its operands swapped: a < b is b > a, NaN included.
int swapped(int c) {
  static constexpr int swap[] = {0, 1, 3, 2, 5, 4};
  return swap[c];
}

// Longest run an expression may stand for, with what takes its value.
constexpr int MAX_RUN = 64;

// The expression that starts at code[from]: its syntax tree, and where it can end.
struct Scan {
  std::vector<ExprNode> nodes;
  int end = -1, root = -1, operators = 0;  // the longest with a number result
  int cmp_end = -1, cmp_root = -1, cmp_operators = 0;  // one whose comparison a JF takes
};

Scan scan(const LuaFunctionProto& p, int from) {
  const std::vector<LuaInstruction>& code = p.code;
  const int n = int(code.size());
  Scan s;
  std::vector<ExprNode>& nodes = s.nodes;
  std::vector<int> stack;
  int operators = 0;
  auto numeric = [&](int node) {
    const ExprNode& e = nodes[size_t(node)];
    return e.kind != ExprNode::Compare && (e.kind != ExprNode::Const || p.constants[size_t(e.a)].is_number());
  };
  for (int j = from; j < n && j - from + 2 < MAX_RUN; ++j) {
    const LuaInstruction& in = code[size_t(j)];
    if (in.op == OP_GETL) {
      nodes.push_back({ExprNode::Local, 0, in.a});
    } else if (in.op == OP_GETG) {
      nodes.push_back({ExprNode::Global, 0, in.a});
    } else if (in.op == OP_PUSHK) {
      if (p.constants[size_t(in.a)].is_nil()) break;
      nodes.push_back({ExprNode::Const, 0, in.a});
    } else if (in.op == OP_BINOP && (expr_operator(LuaBinOp(in.a)) >= 0 || compare_index(LuaBinOp(in.a)) >= 0)) {
      if (stack.size() < 2) break;
      const int r = stack[stack.size() - 1], l = stack[stack.size() - 2];
      if (!numeric(l) || !numeric(r)) break;
      stack.resize(stack.size() - 2);
      const int arith = expr_operator(LuaBinOp(in.a));
      if (arith >= 0) nodes.push_back({ExprNode::Bin, uint8_t(arith), 0, l, r});
      else nodes.push_back({ExprNode::Compare, uint8_t(compare_index(LuaBinOp(in.a))), 0, l, r});
      ++operators;
    } else if (in.op == OP_UNOP && LuaUnOp(in.a) == LuaUnOp::Neg) {
      if (stack.empty() || !numeric(stack.back())) break;
      const int v = stack.back();
      stack.pop_back();
      nodes.push_back({ExprNode::Neg, 0, 0, v});
      ++operators;
    } else if (in.op == OP_GETF) {
      if (stack.size() < 2) break;
      const int k = stack[stack.size() - 1], t = stack[stack.size() - 2];
      // The key keeps its own kind unless it is calculated (then a real, as the plain code makes it).
      const ExprNode::Kind kk = nodes[size_t(k)].kind;
      const ExprNode::Kind tk = nodes[size_t(t)].kind;
      if ((tk != ExprNode::Local && tk != ExprNode::Global) || kk == ExprNode::Index || kk == ExprNode::Compare) break;
      stack.resize(stack.size() - 2);
      nodes.push_back({ExprNode::Index, uint8_t(tk == ExprNode::Global ? 1 : 0), nodes[size_t(t)].a, -1, k});
      ++operators;
    } else {
      break;
    }
    stack.push_back(int(nodes.size()) - 1);
    if (stack.size() != 1) continue;
    const ExprNode& top = nodes[size_t(stack[0])];
    if (top.kind == ExprNode::Bin || top.kind == ExprNode::Neg) {
      s.end = j;
      s.root = stack[0];
      s.operators = operators;
    } else if (top.kind == ExprNode::Compare) {
      if (j + 1 < n && code[size_t(j + 1)].op == OP_JF) {
        s.cmp_end = j;
        s.cmp_root = stack[0];
        s.cmp_operators = operators;
      }
      break;  // nothing takes a comparison's result further
    }
  }
  return s;
}

// The steps of the tree at root, then tail, onto out; false if they need too deep a stack.
bool generate(const LuaFunctionProto& p, const std::vector<ExprNode>& nodes, int root, int target, LuaExprOp tail,
              std::vector<LuaExprOp>& out) {
  const size_t first = out.size();
  bool push = false;  // the next load first pushes the value
  int depth = 0, max_depth = 0;
  auto emit = [&](int op, int32_t a, int32_t b, double k) {
    if (push && op != XE_KEY_G) {  // a key taken first: the read after it pushes
      switch (op) {
        case XE_LOAD_L: op = XE_PUSH_L; break;
        case XE_LOAD_K: op = XE_PUSH_K; break;
        case XE_LOAD_G: op = XE_PUSH_G; break;
        case XE_IDX_L: op = XE_PUSH_IDX_L; break;
        case XE_IDX_K: op = XE_PUSH_IDX_K; break;
        case XE_IDX_GL: op = XE_PUSH_IDX_GL; break;
        case XE_IDX_GK: op = XE_PUSH_IDX_GK; break;
        case XE_IDX_H: op = XE_PUSH_IDX_H; break;
        case XE_IDX_GH: op = XE_PUSH_IDX_GH; break;
        default: break;
      }
      push = false;
    }
    LuaExprOp o;
    o.op = uint8_t(op);
    o.a = a;
    o.b = b;
    o.k = k;
    out.push_back(o);
  };
  std::function<bool(int)> holds = [&](int id) {
    const ExprNode& e = nodes[size_t(id)];
    if (e.kind == ExprNode::Local) return e.a == target;
    if (e.kind == ExprNode::Const || e.kind == ExprNode::Global) return false;
    if (e.kind == ExprNode::Neg) return holds(e.l);
    return (e.l >= 0 && holds(e.l)) || (e.r >= 0 && holds(e.r)) ||
           (e.kind == ExprNode::Index && e.op == 0 && e.a == target);
  };
  auto leaf = [&](int id) {
    const ExprNode::Kind k = nodes[size_t(id)].kind;
    return k == ExprNode::Local || k == ExprNode::Const;
  };
  auto number = [&](int id) { return p.constants[size_t(nodes[size_t(id)].a)].number(); };
  std::function<void(int)> gen = [&](int id) {
    const ExprNode& e = nodes[size_t(id)];
    auto pushed = [&](int first, int second, int op) {
      gen(first);
      push = true;
      max_depth = std::max(max_depth, ++depth);
      gen(second);
      --depth;
      emit(op, 0, 0, 0);
    };
    switch (e.kind) {
      case ExprNode::Local: emit(XE_LOAD_L, e.a, 0, 0); break;
      case ExprNode::Const: emit(XE_LOAD_K, 0, 0, number(id)); break;
      case ExprNode::Global: emit(XE_LOAD_G, e.a, 0, 0); break;
      case ExprNode::Neg:
        gen(e.l);
        emit(XE_NEG, 0, 0, 0);
        break;
      case ExprNode::Index: {
        const ExprNode& key = nodes[size_t(e.r)];
        const bool global = e.op == 1;
        if (key.kind == ExprNode::Local) {
          emit(global ? XE_IDX_GL : XE_IDX_L, e.a, key.a, 0);
        } else if (key.kind == ExprNode::Global) {
          emit(XE_KEY_G, key.a, 0, 0);
          emit(global ? XE_IDX_GH : XE_IDX_H, e.a, 0, 0);
        } else if (key.kind == ExprNode::Const) {
          emit(global ? XE_IDX_GK : XE_IDX_K, e.a, key.a, 0);
        } else {
          gen(e.r);
          emit(global ? XE_IDX_GA : XE_IDX_A, e.a, 0, 0);
        }
        if (global) out.back().c = -1;
        break;
      }
      case ExprNode::Compare:
        if (nodes[size_t(e.r)].kind == ExprNode::Const) {
          gen(e.l);
          emit(XE_EQ_K + e.op, 0, 0, number(e.r));
        } else if (nodes[size_t(e.l)].kind == ExprNode::Const) {
          gen(e.r);
          emit(XE_EQ_K + swapped(e.op), 0, 0, number(e.l));
        } else {
          pushed(e.l, e.r, XE_EQ_S + e.op);
        }
        break;
      case ExprNode::Bin: {
        const LuaExprOperator op = LuaExprOperator(e.op);
        auto with_leaf = [&](int v, LuaExprForm local_form, LuaExprForm const_form) {
          if (nodes[size_t(v)].kind == ExprNode::Local) {
            emit(lua_expr_op(op, local_form), nodes[size_t(v)].a, 0, 0);
            return;
          }
          const double k = number(v);
          if (const_form == XF_K && op == XO_MOD && k >= 1 && k < 2147483648.0 && k == double(int64_t(k))) {
            emit(XE_MOD_KR, 0, 0, k);
            out.back().r = 1.0 / k;
          } else {
            emit(lua_expr_op(op, const_form), 0, 0, k);
          }
        };
        // The operand that holds the stored local goes last, so that the value a
        // loop carries from pass to pass never waits on the pending stack.
        if (leaf(e.r)) {
          gen(e.l);
          with_leaf(e.r, XF_L, XF_K);
        } else if (leaf(e.l)) {
          gen(e.r);
          with_leaf(e.l, XF_RL, XF_RK);
        } else if (holds(e.l) && !holds(e.r)) {
          pushed(e.r, e.l, lua_expr_op(op, XF_RS));
        } else {
          pushed(e.l, e.r, lua_expr_op(op, XF_S));
        }
        break;
      }
    }
  };
  gen(root);
  if (max_depth > LUA_EXPR_STACK) {
    out.resize(first);
    return false;
  }
  out.push_back(tail);
  return true;
}

bool generate(LuaFunctionProto& p, const std::vector<ExprNode>& nodes, int root, int target) {
  std::vector<LuaExprOp> out;
  if (!generate(p, nodes, root, target, LuaExprOp(), out)) return false;
  p.xexpr.insert(p.xexpr.end(), out.begin(), out.end());
  return true;
}

// A statement that stores an expression: into a local or a global, or into a
// table held in a local or a global under a local's or a constant's key.
struct Statement {
  Scan scan;
  int end = -1;  // one past its store
  bool field = false, global = false;
  bool table_global = false;  // field: the table is a global's (slot its name)
  bool whole = false;         // field: the value is a whole number constant, stored as one
  int32_t slot = 0, key = 0;  // the local (the table's slot, the global's name), the key's slot or constant
  bool key_const = false, key_global = false;  // key: a constant, or the global it names
  // x = t[k] of any value, x the local or global above: t in local or global `from`.
  bool move = false, from_global = false;
  int32_t from = 0;
};

// x = t[k], t a local or a global, k a local or a constant, x a local or a global.
bool move_at(const LuaFunctionProto& p, int j, Statement& st) {
  const std::vector<LuaInstruction>& code = p.code;
  if (j + 3 >= int(code.size())) return false;
  const LuaInstruction &t = code[size_t(j)], &k = code[size_t(j + 1)], &get = code[size_t(j + 2)],
                       &set = code[size_t(j + 3)];
  if ((t.op != OP_GETL && t.op != OP_GETG) || get.op != OP_GETF || (set.op != OP_SETL && set.op != OP_SETG)) return false;
  if (k.op != OP_GETL && (k.op != OP_PUSHK || p.constants[size_t(k.a)].is_nil())) return false;
  st = Statement();
  st.move = true;
  st.end = j + 4;
  st.from_global = t.op == OP_GETG;
  st.from = t.a;
  st.key = k.a;
  st.key_const = k.op == OP_PUSHK;
  st.global = set.op == OP_SETG;
  st.slot = set.a;
  return true;
}

// A field store of a number constant alone (t.y = 0): its value keeps its kind.
bool constant_store_at(const LuaFunctionProto& p, int j, Statement& st) {
  const std::vector<LuaInstruction>& code = p.code;
  if (j + 1 >= int(code.size()) || code[size_t(j)].op != OP_PUSHK || code[size_t(j + 1)].op != OP_SETF) return false;
  const ZolValue& k = p.constants[size_t(code[size_t(j)].a)];
  if (!k.is_number()) return false;
  // A whole number only where a real holds it exactly, under a constant or a local's key.
  const bool whole = k.kind() == ZolKind::Int;
  if (whole && (st.key_global || k.as_int() > (int64_t(1) << 53) || k.as_int() < -(int64_t(1) << 53))) return false;
  st.whole = whole;
  st.scan = Scan();
  st.scan.nodes.push_back({ExprNode::Const, 0, code[size_t(j)].a});
  st.scan.root = 0;
  st.scan.end = j;
  return true;
}

bool statement_at(const LuaFunctionProto& p, int j, Statement& st) {
  const std::vector<LuaInstruction>& code = p.code;
  const int n = int(code.size());
  if (move_at(p, j, st)) return true;
  if (j + 2 < n && (code[size_t(j)].op == OP_GETL || code[size_t(j)].op == OP_GETG) &&
      (code[size_t(j + 1)].op == OP_GETL || code[size_t(j + 1)].op == OP_GETG ||
       (code[size_t(j + 1)].op == OP_PUSHK && !p.constants[size_t(code[size_t(j + 1)].a)].is_nil()))) {
    st.table_global = code[size_t(j)].op == OP_GETG;
    st.slot = code[size_t(j)].a;
    st.key = code[size_t(j + 1)].a;
    st.key_const = code[size_t(j + 1)].op == OP_PUSHK;
    st.key_global = code[size_t(j + 1)].op == OP_GETG;
    if (!constant_store_at(p, j + 2, st)) st.scan = scan(p, j + 2);
    if (st.scan.end >= 0 && st.scan.end + 1 < n && code[size_t(st.scan.end + 1)].op == OP_SETF) {
      st.end = st.scan.end + 2;
      st.field = true;
      return true;
    }
    st.table_global = st.whole = st.key_const = st.key_global = false;
  }
  st.scan = scan(p, j);
  if (st.scan.end >= 0 && st.scan.end + 1 < n && code[size_t(st.scan.end + 1)].op == OP_SETL) {
    st.end = st.scan.end + 2;
    st.field = false;
    st.slot = code[size_t(st.scan.end + 1)].a;
    return true;
  }
  if (st.scan.end >= 0 && st.scan.end + 1 < n && code[size_t(st.scan.end + 1)].op == OP_SETG) {
    st.end = st.scan.end + 2;
    st.field = false;
    st.global = true;
    st.slot = code[size_t(st.scan.end + 1)].a;
    return true;
  }
  return false;
}

// The statements in a row from code[from] on, ending before limit, for a run from code[base].
// A whole constant stored under a local's key is one only in an if's block, where it lets
// the block be one run: in a plain row the machine's own field store is cheaper.
std::vector<Statement> statements(const LuaFunctionProto& p, int base, int from, int limit,
                                  bool guarded_block = false) {
  std::vector<Statement> row;
  for (int j = from; row.size() < 16;) {
    Statement st;
    if (!statement_at(p, j, st) || st.end - base > MAX_RUN || st.end > limit) break;
    if (st.field && st.whole && !st.key_const && !guarded_block) break;
    // Not into a run that takes more than the statement (a loop's step and jump).
    if (j > base && p.xfused[size_t(j)].count > st.end - j) break;
    // Not a field store into a local the row has stored: the run takes its table
    // before the row's first statement.
    if (st.field && !st.table_global &&
        std::any_of(row.begin(), row.end(), [&](const Statement& s) { return !s.field && !s.global && s.slot == st.slot; }))
      break;
    row.push_back(st);
    j = st.end;
  }
  return row;
}

// The store that ends a statement of a run from code[base].
LuaExprOp store_of(const Statement& st, int base) {
  LuaExprOp tail;
  if (st.field && st.key_global) tail.op = st.table_global ? XE_STORE_GFH : XE_STORE_FH;
  else if (st.field && st.table_global)
    tail.op = st.key_const ? (st.whole ? XE_STORE_GFK_I : XE_STORE_GFK) : (st.whole ? XE_STORE_GFL_I : XE_STORE_GFL);
  else if (st.field)
    tail.op = st.key_const ? (st.whole ? XE_STORE_FK_I : XE_STORE_FK) : (st.whole ? XE_STORE_FL_I : XE_STORE_FL);
  else tail.op = st.global ? XE_STORE_G : XE_STORE_L;
  tail.a = st.slot;
  tail.b = st.end - base;
  tail.c = st.key;
  return tail;
}

// Whether a statement's store runs as a step of its run even when it is the last
// one (the machine stores only a real into a local or a local's table).
bool stores_itself(const Statement& st) {
  return st.global || st.table_global || st.whole || st.move || st.key_global;
}

// The steps of a statement, ending in its store, onto out.
bool generate_statement(const LuaFunctionProto& p, const Statement& st, int base, std::vector<LuaExprOp>& out) {
  if (st.key_global) {
    // The key's global is taken after the value, just before the store.
    LuaExprOp key;
    key.op = XE_KEY_G;
    key.a = st.key;
    if (!generate(p, st.scan.nodes, st.scan.root, -1, key, out)) return false;
    out.push_back(store_of(st, base));
    return true;
  }
  if (!st.move) return generate(p, st.scan.nodes, st.scan.root, st.field || st.global ? -1 : st.slot, store_of(st, base), out);
  LuaExprOp take;
  take.op = st.from_global ? (st.key_const ? XE_TAKE_GK : XE_TAKE_GL) : (st.key_const ? XE_TAKE_K : XE_TAKE_L);
  take.a = st.from;
  take.b = st.key;
  take.c = -1;
  LuaExprOp put;
  put.op = st.global ? XE_PUT_G : XE_PUT_L;
  put.a = st.slot;
  put.b = st.end - base;
  out.push_back(take);
  out.push_back(put);
  return true;
}

bool generate_row(const LuaFunctionProto& p, const std::vector<Statement>& row, int base, std::vector<LuaExprOp>& out) {
  for (const Statement& st : row)
    if (!generate_statement(p, st, base, out)) return false;
  return true;
}

// Steps of a row that fold into one: the reload of a local the statement before
// just stored (the value is still the stored one), and x % k == 0 (or ~= 0) that
// guards the rest of the row.
void fold_steps(std::vector<LuaExprOp>& out) {
  std::vector<LuaExprOp> folded;
  for (size_t j = 0; j < out.size(); ++j) {
    const LuaExprOp& o = out[j];
    if (o.op == XE_LOAD_L && !folded.empty() && folded.back().op == XE_STORE_L && folded.back().a == o.a) continue;
    if (o.op == XE_MOD_KR && j + 2 < out.size() && (out[j + 1].op == XE_EQ_K || out[j + 1].op == XE_NE_K) &&
        out[j + 1].k == 0 && out[j + 2].op == XE_EXIT_FALSE) {
      LuaExprOp test = o;
      test.op = XE_EXIT_MOD;
      test.a = out[j + 1].op == XE_EQ_K ? 0 : 1;
      test.b = out[j + 2].b;
      folded.push_back(test);
      j += 2;
      continue;
    }
    folded.push_back(o);
  }
  out.swap(folded);
}

// Statements in a row from code[i] (maybe none), then if expression op expression
// then and the statements of the block it guards, as one X_EXPR_JF_ROW.
bool fuse_guarded(LuaFunctionProto& p, int i, const std::vector<Statement>& row, LuaXInstr& x) {
  const std::vector<LuaInstruction>& code = p.code;
  const int n = int(code.size());
  const int from = row.empty() ? i : row.back().end;
  const Scan s = scan(p, from);
  if (s.cmp_end < 0 || (s.cmp_operators < 2 && row.empty()) || s.cmp_end + 2 - i > MAX_RUN) return false;
  if (from > i && p.xfused[size_t(from)].count > s.cmp_end + 2 - from) return false;
  const int body = s.cmp_end + 2, target = code[size_t(s.cmp_end + 1)].a;
  const std::vector<Statement> guarded = target > body ? statements(p, i, body, target, true) : std::vector<Statement>();
  if (guarded.empty()) return false;
  std::vector<LuaExprOp> out;
  LuaExprOp exit;
  exit.op = XE_EXIT_FALSE;
  exit.b = body - i;
  if (!generate_row(p, row, i, out) || !generate(p, s.nodes, s.cmp_root, -1, exit, out) ||
      !generate_row(p, guarded, i, out))
    return false;
  out.push_back(LuaExprOp());  // the last store, then the end
  fold_steps(out);
  const int last = guarded.back().end;
  const bool jump = last < n && last < target && code[size_t(last)].op == OP_JMP && last + 1 - i <= MAX_RUN;
  p.xexpr.insert(p.xexpr.end(), out.begin(), out.end());
  x.op = X_EXPR_JF_ROW;
  x.count = uint8_t(last - i + (jump ? 1 : 0));
  x.b = body - i;
  x.c = target;
  x.d = target < n && code[size_t(target)].op == OP_JMP ? code[size_t(target)].a : -1;
  x.hint = jump ? code[size_t(last)].a : -1;
  return true;
}

bool fuse_expression(LuaFunctionProto& p, int i, int longer_than, LuaXInstr& x) {
  const std::vector<LuaInstruction>& code = p.code;
  const int n = int(code.size());
  x = LuaXInstr();
  x.line = code[size_t(i)].line;
  x.a = int32_t(p.xexpr.size());
  x.e = 0;  // the times its operands were not numbers
  // Statements in a row that store expressions (t[k] = e, t a local or a global and
  // k a local or a constant, local = e, global = e), as long as they fit one run.
  const std::vector<Statement> row = statements(p, i, i, n);
  if (fuse_guarded(p, i, row, x)) return true;
  // One statement alone: a field store, or an expression of two operators or more.
  if (!row.empty() && (row.size() > 1 || row[0].field || row[0].global || row[0].move || row[0].scan.operators >= 2) &&
      row.back().end - i > longer_than) {
    std::vector<LuaExprOp> out;
    const Statement& last = row.back();
    bool ok = generate_row(p, std::vector<Statement>(row.begin(), row.end() - 1), i, out);
    // The last one's store is the machine's, unless it makes its own.
    if (ok && stores_itself(last)) {
      ok = generate_statement(p, last, i, out);
      out.push_back(LuaExprOp());
    } else if (ok) {
      ok = generate(p, last.scan.nodes, last.scan.root, last.field ? -1 : last.slot, LuaExprOp(), out);
    }
    if (ok) {
      fold_steps(out);
      p.xexpr.insert(p.xexpr.end(), out.begin(), out.end());
      // The jump that ends a then-block goes with it.
      const bool jump = last.end < n && code[size_t(last.end)].op == OP_JMP && last.end + 1 - i <= MAX_RUN;
      x.count = uint8_t(last.end - i + (jump ? 1 : 0));
      const int32_t to = jump ? code[size_t(last.end)].a : -1;
      if (last.field && !stores_itself(last)) {
        x.op = X_EXPR_SETF;
        x.b = last.slot;
        x.c = last.key;
        x.sub = last.key_const ? 1 : 0;
        x.d = to;
      } else {
        x.op = X_EXPR;
        x.d = stores_itself(last) ? -2 : last.slot;
        x.c = to;
      }
      return true;
    }
  }
  const Scan s = scan(p, i);
  if (s.cmp_end >= 0 && s.cmp_operators >= 2 && s.cmp_end + 2 - i > longer_than &&
      generate(p, s.nodes, s.cmp_root, -1)) {
    x.op = X_EXPR_JF;
    x.count = uint8_t(s.cmp_end + 2 - i);
    x.c = code[size_t(s.cmp_end + 1)].a;
    // A branch onto a jump (the end of an if inside a loop) goes on to where that leads.
    x.d = x.c >= 0 && x.c < n && code[size_t(x.c)].op == OP_JMP ? code[size_t(x.c)].a : -1;
    return true;
  }
  if (s.end < 0 || s.operators < 2) return false;
  const bool store = s.end + 1 < n && code[size_t(s.end + 1)].op == OP_SETL;
  const int count = s.end - i + 1 + (store ? 1 : 0);
  const int target = store ? code[size_t(s.end + 1)].a : -1;
  if (count <= longer_than || !generate(p, s.nodes, s.root, target)) return false;
  x.op = X_EXPR;
  x.count = uint8_t(count);
  x.d = target;
  x.c = -1;
  return true;
}

}  // namespace

bool zol_fuse_expression(LuaFunctionProto& p, int i, int longer_than, LuaXInstr& x) {
  if (!fuse_expression(p, i, longer_than, x)) return false;
  // A run over globals takes the evaluator that reads them.
  if (std::any_of(p.xexpr.begin() + x.a, p.xexpr.end(), [](const LuaExprOp& o) { return lua_expr_needs_globals(o.op); }))
    x.sub |= 2;
  return true;
}
