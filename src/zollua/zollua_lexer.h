#pragma once

#include "zollua/lua_token.h"

#include <QString>
#include <string_view>
#include <vector>

struct LuaLexResult {
  std::vector<LuaToken> tokens;  // ends with one TK_EOF; empty on failure
  QString error;                 // empty on success
  int line = 0;
  bool ok() const { return error.isEmpty(); }
};

// Turns a script's source text into tokens, or reports the first character
// it cannot use. Keeps nothing between calls.
class ZolLuaLexer {
public:
  LuaLexResult tokenize(const QString& source);
  LuaLexResult tokenize_utf8(std::string_view source);
};
