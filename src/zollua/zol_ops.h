#pragma once

#include "zollua/lua_ast_node.h"
#include "zollua/zol_value.h"

#include <QString>
#include <cmath>
#include <cstdint>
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
  // The remainder of truncating division (sign of the dividend); NaN for a zero divisor.
  static inline double mod(double a, double b) {
    // Whole operands inside 32 bits, by far the commonest: range compares
    // instead of magnitudes, and the conversions are defined for what passes.
    constexpr double LIM = 2147483648.0;
    if (a > 0 && a < LIM && b >= 1 && b < LIM && double(int32_t(a)) == a && double(int32_t(b)) == b)
      return mod_positive(a, b, 1.0 / b);
    if (a > -LIM && a < LIM && b > -LIM && b < LIM) {
      const int32_t x = int32_t(a), y = int32_t(b);
      if (double(x) == a && double(y) == b && y != 0 && y != -1) {
        const int32_t r = x % y;
        return r == 0 && a < 0 ? -0.0 : double(r);
      }
    }
    if (b == 0) return std::nan("");
    // Whole operands (the common case) take the integer remainder, which is
    // exact and much cheaper than fmod.
    if (std::fabs(a) < 9.0e15 && std::fabs(b) < 9.0e15) {
      const int64_t x = int64_t(a), y = int64_t(b);
      if (double(x) == a && double(y) == b) {
        // 32-bit division where the operands allow it: it is several times cheaper.
        const int64_t r = (x == int32_t(x) && y == int32_t(y) && y != -1)
                              ? int64_t(int32_t(x) % int32_t(y))
                              : x % y;
        return r == 0 && a < 0 ? -0.0 : double(r);
      }
    }
    return std::fmod(a, b);
  }
  // a % b for whole a and b from 1 to 2^31 - 1, r = 1 / b. The quotient through the
  // reciprocal is exact here or one too small (then only for a multiple of b), and
  // all of it stays in the floating point unit: moving a value to the integer unit
  // and back costs more than the division. Adding and taking away 1.5 * 2^52 rounds
  // to a whole number.
  static inline double mod_positive(double a, double b, double r) {
    constexpr double ROUND = 6755399441055744.0;
    const double q = ((a * r - 0.5) + ROUND) - ROUND;
    double rem = a - q * b;
    if (__builtin_expect(rem >= b, 0)) rem -= b;
    return rem;
  }
  // Division; a zero divisor gives 0 for a zero dividend, else +inf.
  static inline double div(double a, double b) {
    if (b == 0) return a == 0 ? 0.0 : HUGE_VAL;
    return a / b;
  }
};
