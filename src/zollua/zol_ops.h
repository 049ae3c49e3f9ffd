#pragma once

#include "zollua/lua_ast_node.h"
#include "zollua/zol_value.h"

#include <QString>
#include <string>

// The language's operator rules, text forms and type names.
class ZolOps {
public:
  static const char* type_name(const ZolValue& v);
  // The text form of a value (what "..", tostring and printing show).
  static void append_text(std::string& out, const ZolValue& v);
  static std::string text_of(const ZolValue& v);
  static QString qtext_of(const ZolValue& v);
  // The platform's plain text of a value: reals keep a fraction ("5.0").
  static void append_plain(std::string& out, const ZolValue& v);
  static std::string plain_of(const ZolValue& v);

  static bool equals(const ZolValue& a, const ZolValue& b);
  // The length operator: characters of a text, entries of a table; else 0.
  static double length(const ZolValue& v);
  // A two-operand operator other than "and"/"or". On failure returns false and
  // sets error to the message.
  static bool binop(LuaBinOp op, const ZolValue& l, const ZolValue& r, ZolValue& out, QString& error);
  static ZolValue unop(LuaUnOp op, const ZolValue& v);
  static double mod(double a, double b);
  static double div(double a, double b);
};
