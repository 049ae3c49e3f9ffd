#include "zollua/zol_ops.h"
#include "zollua/zollua_vm_expr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// The remainder by a whole constant through its reciprocal against the general
// remainder, bit for bit (a zero's sign included), where the two could part:
// multiples of the divisor and their neighbours, the 31-bit edge, large quotients.
TEST(ZolLuaExpr, RemainderByAConstantMatchesTheGeneralRemainder) {
  const double divisors[] = {1, 2, 3, 7, 10, 13, 65521, 1000003, 1 << 30, 2147483646, 2147483647};
  std::mt19937_64 rng(7);
  for (double k : divisors) {
    std::vector<double> dividends = {0, -0.0, 0.5, 1, 2, k - 1, k, k + 1, 2147483646, 2147483647, 2147483648.0,
                                     -1, -k, 1e300, -2147483647, 12.25};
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
      const ZolValue slot = ZolValue::real(a);
      const ZolExprResult got = zol_eval_expr(ops, &slot, nullptr);
      ASSERT_TRUE(got.ok);
      const double want = ZolOps::mod(a, k);
      EXPECT_EQ(std::memcmp(&got.value, &want, sizeof(double)), 0) << a << " % " << k << ": " << got.value
                                                                   << " against " << want;
    }
  }
}

}  // namespace
