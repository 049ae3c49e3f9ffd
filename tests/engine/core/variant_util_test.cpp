#include "engine/core/variant_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

// Numbers as records and files hold them: a real is read as it stands (its
// sign too), and what is no number gives the fallback and says so.
TEST(VariantUtil, ToDoubleReadsNumbersAndRefusesTheRest) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    const char* what;
    QVariant value;
    double expected;
    bool ok;
  } rows[] = {
      {"real", 2.5, 2.5, true},
      {"negative zero", -0.0, -0.0, true},
      {"infinity", inf, inf, true},
      {"not a number", nan, 7.0, false},
      {"integer", 3, 3.0, true},
      {"long", qint64(1) << 40, double(qint64(1) << 40), true},
      {"float", 1.5f, 1.5, true},
      {"true", true, 1.0, true},
      {"text", QStringLiteral(" 4.5 "), 4.5, true},
      {"other text", QStringLiteral("abc"), 7.0, false},
      {"nothing", QVariant(), 7.0, false},
      {"list", QVariantList{1.0}, 7.0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    bool ok = !row.ok;
    const double d = engine::to_double(row.value, 7.0, &ok);
    EXPECT_EQ(ok, row.ok);
    EXPECT_EQ(std::memcmp(&d, &row.expected, sizeof d), 0) << d;
  }
}
