#pragma once

#include "zollua/lua_ast_node.h"
#include "zollua/lua_token.h"

#include <QString>
#include <vector>

struct LuaParseResult {
  LuaBlock program;
  QString error;  // empty on success
  int line = 0;
  bool ok() const { return error.isEmpty(); }
};

// Recursive-descent parser from tokens to the syntax tree; one object per token list.
class ZolLuaParser {
public:
  // Deeper nesting than this is refused with an error instead of overflowing the stack.
  static constexpr int MAX_NESTING = 200;
  static constexpr int MAX_TREE_DEPTH = 1000;

  LuaParseResult parse(const std::vector<LuaToken>& tokens);

private:
  struct Failure {};
  enum class BlockEnd { Eof, End, EndOrElse };

  const LuaToken& peek() const { return (*_tokens)[_pos]; }
  const LuaToken& peek2() const;
  LuaTokenKind kind() const { return peek().type; }
  const LuaToken& advance();
  bool accept(LuaTokenKind k);
  const LuaToken& expect(LuaTokenKind k, const char* what);
  [[noreturn]] void fail(const QString& message, int line);
  void enter();
  void leave() { --_nesting; }
  LuaNodePtr node(LuaNodeKind k, int line) { return std::make_unique<LuaAstNode>(k, line); }
  void grow(LuaAstNode& parent, const LuaAstNode* child);
  void grow_block(LuaAstNode& parent, const LuaBlock& block);

  LuaBlock block(BlockEnd until);
  LuaNodePtr statement();
  void params(LuaAstNode& fn);
  void function_body(LuaAstNode& fn);
  void call_args(LuaAstNode& call);
  LuaNodePtr expr();
  LuaNodePtr or_expr();
  LuaNodePtr and_expr();
  LuaNodePtr not_expr();
  LuaNodePtr cmp_expr();
  LuaNodePtr add_expr();
  LuaNodePtr mul_expr();
  LuaNodePtr unary_expr();
  LuaNodePtr postfix_expr();
  LuaNodePtr primary();
  LuaNodePtr table();
  LuaNodePtr bin(LuaBinOp op, int line, LuaNodePtr l, LuaNodePtr r);
  // One left-associative level: operands from `operand`, joined by the
  // operators `op_of` recognises.
  LuaNodePtr left_assoc(LuaNodePtr (ZolLuaParser::*operand)(), bool (*op_of)(LuaTokenKind, LuaBinOp&));

  const std::vector<LuaToken>* _tokens = nullptr;
  size_t _pos = 0;
  int _nesting = 0;
  QString _error;
  int _error_line = 0;
};
