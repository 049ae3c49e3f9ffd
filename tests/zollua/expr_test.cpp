#include "zollua/zol_ops.h"
#include "zollua/zollua_vm_expr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// The remainder of truncating division the long way: integers where the operands
// are whole, else the library's.
double remainder_reference(double a, double b) {
  if (a == std::trunc(a) && std::fabs(a) < 9.0e15) {
    const int64_t r = int64_t(a) % int64_t(b);
    return r == 0 && a < 0 ? -0.0 : double(r);
  }
  return std::fmod(a, b);
}

bool same_number(double x, double y) {
  return (std::isnan(x) && std::isnan(y)) || std::memcmp(&x, &y, sizeof(double)) == 0;
}

// The remainder through the reciprocal, where the divisor is a constant and in
// the general operator, in every build of the evaluator and in ZolOps, against the long way, bit for bit (a zero's sign
// included), where they could part: multiples of the divisor and their
// neighbours, the 31-bit edge, large quotients, fractions, infinities.
TEST(ZolLuaExpr, RemainderThroughTheReciprocalMatchesTheLongWay) {
  const double divisors[] = {1, 2, 3, 7, 10, 13, 65521, 1000003, 1 << 30, 2147483646, 2147483647};
  std::mt19937_64 rng(7);
  for (double k : divisors) {
    std::vector<double> dividends = {0, -0.0, 0.5, 1, 2, k - 1, k, k + 1, 2147483646, 2147483647, 2147483648.0,
                                     -1, -k, 1e300, -2147483647, 12.25, HUGE_VAL};
    for (double m = 1; m * k < 2147483648.0; m = m * 3 + 1) {
      for (double d : {-1.0, 0.0, 1.0}) dividends.push_back(m * k + d);
    }
    for (int n = 0; n < 2000; ++n) dividends.push_back(double(rng() % 2147483648ull));
    LuaExprOp ops[3];
    ops[0].op = XE_LOAD_L;
    ops[0].a = 0;
    ops[1].op = XE_MOD_KR;
    ops[1].k = k;
    ops[1].r = 1.0 / k;
    ops[2].op = XE_END;
    for (double a : dividends) {
      const double want = remainder_reference(a, k);
      ZolValue slot = ZolValue::real(a);
      // The build the processor picks and the one for any processor.
      for (const ZolExprResult got : {zol_eval_expr(ops, &slot, nullptr), zol_eval_expr_baseline(ops, &slot, nullptr)}) {
        ASSERT_TRUE(got.ok);
        EXPECT_TRUE(same_number(got.value, want)) << a << " % " << k << ": " << got.value << " against " << want;
      }
      ops[1].op = uint8_t(lua_expr_op(XO_MOD, XF_K));
      for (const ZolExprResult got : {zol_eval_expr(ops, &slot, nullptr), zol_eval_expr_baseline(ops, &slot, nullptr)}) {
        EXPECT_TRUE(same_number(got.value, want)) << a << " % " << k << ": " << got.value << " against " << want;
      }
      ops[1].op = XE_MOD_KR;
      const double general = ZolOps::mod(a, k);
      EXPECT_TRUE(same_number(general, want)) << a << " % " << k << ": " << general << " against " << want;
    }
  }
}

}  // namespace
