#pragma once

#include <QString>
#include <cstdint>
#include <string>

// Token kinds, numbered in this order; the parser refers to them by name.
enum LuaTokenKind : uint8_t {
  TK_EOF, TK_NAME, TK_NUMBER, TK_STRING,
  TK_LOCAL, TK_FUNCTION, TK_END, TK_IF, TK_THEN, TK_ELSEIF, TK_ELSE, TK_WHILE, TK_DO, TK_FOR,
  TK_IN, TK_RETURN, TK_BREAK, TK_NIL, TK_TRUE, TK_FALSE, TK_AND, TK_OR, TK_NOT,
  TK_PLUS, TK_MINUS, TK_STAR, TK_SLASH, TK_PERCENT, TK_CARET, TK_DOTDOT,
  TK_EQ, TK_NE, TK_LT, TK_GT, TK_LE, TK_GE, TK_ASSIGN,
  TK_LPAREN, TK_RPAREN, TK_LBRACE, TK_RBRACE, TK_LBRACKET, TK_RBRACKET,
  TK_COMMA, TK_DOT, TK_COLON, TK_SEMI, TK_HASH,
  TK_COUNT
};

// One token: kind, value and the line it ends on.
struct LuaToken {
  LuaTokenKind type = TK_EOF;
  int line = 1;
  bool is_int = false;  // TK_NUMBER: integer or real
  int64_t ival = 0;
  double rval = 0.0;
  std::string text;  // TK_NAME: the name; TK_STRING: the decoded text (UTF-8)

  // The fixed text of keywords, operators and punctuation ("" for the others).
  static const char* kind_text(LuaTokenKind kind);
  // The value as error messages show it ("<null>" at the end of the text).
  QString value_text() const;
};
