#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

enum class LuaNodeKind : uint8_t {
  // statements
  Local, LocalFunc, Function, If, While, For, ForIn, Return, Break, Assign, AssignField,
  AssignIndex, CallStmt,
  // expressions
  Num, Str, Bool, Nil, Var, Get, Call, CallMethod, Table, Bin, Un, AnFunc,
};

enum class LuaBinOp : uint8_t {
  Or, And, Eq, Ne, Lt, Gt, Le, Ge, Add, Sub, Concat, Mul, Div, Mod, Pow,
};
enum class LuaUnOp : uint8_t { Not, Neg, Len };

const char* lua_node_kind_name(LuaNodeKind k);
const char* lua_binop_text(LuaBinOp op);
const char* lua_unop_text(LuaUnOp op);

struct LuaAstNode;
using LuaNodePtr = std::unique_ptr<LuaAstNode>;
using LuaBlock = std::vector<LuaNodePtr>;

struct LuaTableField {
  enum class Key : uint8_t { Positional, Named, Bracket } key_kind = Key::Positional;
  std::string name;   // Named
  LuaNodePtr key;     // Bracket
  LuaNodePtr value;
};

// One node of the syntax tree. Which members a kind uses:
//   Local: name, a = init (may be null)     LocalFunc / Function / AnFunc: name, params, body
//   If: a = cond, body = then, elseifs, els While: a = cond, body
//   For: name = var, a = start, b = end, c = step (may be null), body
//   ForIn: vars, a = iter, body            Return: a = value (may be null)
//   Assign: name, a = value                 AssignField: a = obj, name = field, c = value
//   AssignIndex: a = obj, b = index, c = value   CallStmt: a = the call
//   Num: is_int, ival, rval                 Str: name = text     Bool: bval    Var: name
//   Get: a = obj, key_is_text ? name : b    Call: a = fn, args   CallMethod: a = obj, name, args
//   Table: fields                           Bin: binop, a = l, b = r     Un: unop, a = x
struct LuaAstNode {
  LuaNodeKind k;
  int line = 0;
  int depth = 1;  // height of the subtree, bounded by the parser
  bool is_int = false;
  bool bval = false;
  bool key_is_text = false;
  LuaBinOp binop = LuaBinOp::Add;
  LuaUnOp unop = LuaUnOp::Neg;
  int64_t ival = 0;
  double rval = 0.0;
  std::string name;
  std::vector<std::string> params;  // also the loop names of ForIn
  LuaNodePtr a, b, c;
  LuaBlock body, els;
  std::vector<std::pair<LuaNodePtr, LuaBlock>> elseifs;
  std::vector<LuaNodePtr> args;
  std::vector<LuaTableField> fields;

  LuaAstNode(LuaNodeKind kind, int at_line) : k(kind), line(at_line) {}
};
