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
        gen(e.l);
        const ExprNode& r = nodes[size_t(e.r)];
        if (r.kind == ExprNode::Local) {
          emit(uint8_t(lua_expr_op(e.op, XF_L)), r.a, 0, 0);
        } else if (r.kind == ExprNode::Const) {
          const double k = p.constants[size_t(r.a)].number();
          if (e.op == XO_MOD && k >= 1 && k < 2147483648.0 && k == double(int64_t(k))) {
            emit(XE_MOD_KR, 0, 0, k);
            out.back().r = 1.0 / k;
          } else {
            emit(uint8_t(lua_expr_op(e.op, XF_K)), 0, 0, k);
          }
        } else {
          push = true;
          max_depth = std::max(max_depth, ++depth);
          gen(e.r);
          --depth;
          emit(uint8_t(lua_expr_op(e.op, XF_S)), 0, 0, 0);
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
