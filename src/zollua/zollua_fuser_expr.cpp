#include "zollua/lua_ast_node.h"
#include "zollua/zollua_fuser.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

struct ExprNode {
  enum Kind : uint8_t { Local, Const, Bin, Index } kind;
  LuaExprOperator op = XO_ADD;
  int32_t a = 0;  // Local: slot; Const: constant; Index: the table's slot
  int l = -1, r = -1;  // Bin: operands; Index: r is the key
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

// Longest run an expression may stand for, with its store.
constexpr int MAX_RUN = 64;

}  // namespace

bool zol_fuse_expression(LuaFunctionProto& p, int i, int longer_than, LuaXInstr& x) {
  const std::vector<LuaInstruction>& code = p.code;
  const int n = int(code.size());
  std::vector<ExprNode> nodes;
  std::vector<int> stack;
  auto numeric = [&](int node) {
    const ExprNode& e = nodes[size_t(node)];
    return e.kind != ExprNode::Const || p.constants[size_t(e.a)].is_number();
  };
  int end = -1, root = -1, operators = 0, ops_at_end = 0;
  for (int j = i; j < n && j - i + 1 < MAX_RUN; ++j) {
    const LuaInstruction& in = code[size_t(j)];
    if (in.op == OP_GETL) {
      nodes.push_back({ExprNode::Local, XO_ADD, in.a});
    } else if (in.op == OP_PUSHK) {
      if (p.constants[size_t(in.a)].is_nil()) break;
      nodes.push_back({ExprNode::Const, XO_ADD, in.a});
    } else if (in.op == OP_BINOP && expr_operator(LuaBinOp(in.a)) >= 0) {
      if (stack.size() < 2) break;
      const int r = stack[stack.size() - 1], l = stack[stack.size() - 2];
      if (!numeric(l) || !numeric(r)) break;
      stack.resize(stack.size() - 2);
      nodes.push_back({ExprNode::Bin, LuaExprOperator(expr_operator(LuaBinOp(in.a))), 0, l, r});
      ++operators;
    } else if (in.op == OP_GETF) {
      if (stack.size() < 2) break;
      const int k = stack[stack.size() - 1], t = stack[stack.size() - 2];
      // The key keeps its own kind unless it is calculated (then a real, as the plain code makes it).
      if (nodes[size_t(t)].kind != ExprNode::Local || nodes[size_t(k)].kind == ExprNode::Index) break;
      stack.resize(stack.size() - 2);
      nodes.push_back({ExprNode::Index, XO_ADD, nodes[size_t(t)].a, -1, k});
      ++operators;
    } else {
      break;
    }
    stack.push_back(int(nodes.size()) - 1);
    if (stack.size() == 1 && nodes[size_t(stack[0])].kind == ExprNode::Bin) {
      end = j;
      root = stack[0];
      ops_at_end = operators;
    }
  }
  if (end < 0 || ops_at_end < 2) return false;
  const bool store = end + 1 < n && code[size_t(end + 1)].op == OP_SETL;
  const int count = end - i + 1 + (store ? 1 : 0);
  if (count <= longer_than) return false;

  const int target = store ? code[size_t(end + 1)].a : -1;
  std::function<bool(int, int)> holds = [&](int id, int slot) {
    const ExprNode& e = nodes[size_t(id)];
    if (e.kind == ExprNode::Local) return e.a == slot;
    if (e.kind == ExprNode::Const) return false;
    return (e.l >= 0 && holds(e.l, slot)) || (e.r >= 0 && holds(e.r, slot)) || (e.kind == ExprNode::Index && e.a == slot);
  };
  std::vector<LuaExprOp> out;
  bool push = false;  // the next load first pushes the value
  int depth = 0, max_depth = 0;
  auto emit = [&](uint8_t op, int32_t a, int32_t b, double k) {
    if (push) {
      switch (op) {
        case XE_LOAD_L: op = XE_PUSH_L; break;
        case XE_LOAD_K: op = XE_PUSH_K; break;
        case XE_IDX_L: op = XE_PUSH_IDX_L; break;
        case XE_IDX_K: op = XE_PUSH_IDX_K; break;
        default: break;
      }
      push = false;
    }
    LuaExprOp o;
    o.op = op;
    o.a = a;
    o.b = b;
    o.k = k;
    out.push_back(o);
  };
  std::function<void(int)> gen = [&](int id) {
    const ExprNode& e = nodes[size_t(id)];
    switch (e.kind) {
      case ExprNode::Local: emit(XE_LOAD_L, e.a, 0, 0); break;
      case ExprNode::Const: emit(XE_LOAD_K, 0, 0, p.constants[size_t(e.a)].number()); break;
      case ExprNode::Index: {
        const ExprNode& key = nodes[size_t(e.r)];
        if (key.kind == ExprNode::Local) {
          emit(XE_IDX_L, e.a, key.a, 0);
        } else if (key.kind == ExprNode::Const) {
          emit(XE_IDX_K, e.a, key.a, 0);
        } else {
          gen(e.r);
          emit(XE_IDX_A, e.a, 0, 0);
        }
        break;
      }
      case ExprNode::Bin: {
        const ExprNode& l = nodes[size_t(e.l)];
        const ExprNode& r = nodes[size_t(e.r)];
        auto leaf = [](const ExprNode& v) { return v.kind == ExprNode::Local || v.kind == ExprNode::Const; };
        auto with_leaf = [&](const ExprNode& v, LuaExprForm local_form, LuaExprForm const_form) {
          if (v.kind == ExprNode::Local) {
            emit(uint8_t(lua_expr_op(e.op, local_form)), v.a, 0, 0);
            return;
          }
          const double k = p.constants[size_t(v.a)].number();
          if (const_form == XF_K && e.op == XO_MOD && k >= 1 && k < 2147483648.0 && k == double(int64_t(k))) {
            emit(XE_MOD_KR, 0, 0, k);
            out.back().r = 1.0 / k;
          } else {
            emit(uint8_t(lua_expr_op(e.op, const_form)), 0, 0, k);
          }
        };
        auto pushed = [&](int first, int second, LuaExprForm form) {
          gen(first);
          push = true;
          max_depth = std::max(max_depth, ++depth);
          gen(second);
          --depth;
          emit(uint8_t(lua_expr_op(e.op, form)), 0, 0, 0);
        };
        // The operand that holds the stored local goes last, so that the value a
        // loop carries from pass to pass never waits on the pending stack.
        if (leaf(r)) {
          gen(e.l);
          with_leaf(r, XF_L, XF_K);
        } else if (leaf(l)) {
          gen(e.r);
          with_leaf(l, XF_RL, XF_RK);
        } else if (holds(e.l, target) && !holds(e.r, target)) {
          pushed(e.r, e.l, XF_RS);
        } else {
          pushed(e.l, e.r, XF_S);
        }
        break;
      }
    }
  };
  gen(root);
  if (max_depth > LUA_EXPR_STACK) return false;
  emit(XE_END, 0, 0, 0);
  x = LuaXInstr();
  x.op = X_EXPR;
  x.count = uint8_t(count);
  x.a = int32_t(p.xexpr.size());
  x.d = store ? code[size_t(end + 1)].a : -1;
  x.e = -1;
  x.line = code[size_t(i)].line;
  x.hint = 0;  // the times its operands were not numbers
  p.xexpr.insert(p.xexpr.end(), out.begin(), out.end());
  return true;
}
