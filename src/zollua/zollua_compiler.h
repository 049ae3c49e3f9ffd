#pragma once

#include "zollua/lua_ast_node.h"
#include "zollua/lua_function_proto.h"

#include <QString>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct LuaCompileResult {
  std::shared_ptr<LuaFunctionProto> program;  // the main chunk; null on failure
  QString error;                              // compile errors carry no line
  bool ok() const { return error.isEmpty(); }
};

// Turns the syntax tree into flat instruction lists, one prototype per function
// body; names are resolved to slots, upvalues or globals here. One object per program.
class ZolLuaCompiler {
public:
  LuaCompileResult compile(const LuaBlock& program);

private:
  struct Failure {
    std::string message;
  };
  struct Loop {
    std::vector<int> breaks;
  };
  struct Function {
    LuaFunctionProto* proto = nullptr;
    std::vector<std::unordered_map<std::string, int>> scopes;
    int next_slot = 0;
    std::vector<Loop> loops;
    std::unordered_map<std::string, int> upval_index;
    std::unordered_map<int, int> decl_pos;  // slot -> position of its OP_DECL
    std::unordered_map<std::string, int> text_constants;
    std::map<std::pair<int, int64_t>, int> number_constants;
    int nil_k = -1, true_k = -1, false_k = -1;
  };

  int emit(LuaOpcode op, int32_t a, int line, int32_t b = -1);
  void patch(int pos, int32_t target);
  int here() const;
  int k_text(const std::string& s);
  int k_int(int64_t v);
  int k_real(double v);
  int k_nil();
  int k_bool(bool b);
  int declare(const std::string& name, int line);
  void open_scope();
  void close_scope();
  void mark_captured(Function& owner, int slot);
  enum class NameKind { Local, Upval, Global };
  NameKind resolve(const std::string& name, int& index);
  int upvalue_in(size_t fn_level, const std::string& name);

  void block(const LuaBlock& b);
  void statement(const LuaAstNode& s);
  void expr(const LuaAstNode& e);
  void store_name(const std::string& name, int line);
  std::shared_ptr<LuaFunctionProto> function(const LuaAstNode& fn, const std::string& name);

  std::vector<Function> _fns;  // enclosing functions, current last
  // One string object per text across the program's functions: a table built in
  // one function and read in another then meets its own key, not a copy of it.
  std::unordered_map<std::string, ZolValue> _texts;
};
