#include "zollua/zol_table.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The table against a plain list of (key, value) pairs, under inserts in many
// orders: runs of whole-number keys, interleaved runs, gaps, reals and integers.
TEST(ZolTable, MatchesAReferenceUnderMixedKeys) {
  std::mt19937 rng(7);
  for (int round = 0; round < 40; ++round) {
    ZolValue tv = ZolValue::new_table();
    ZolTable* t = tv.table();
    std::vector<std::pair<ZolValue, int>> ref;
    auto ref_find = [&](const ZolValue& k) -> int {
      for (size_t i = 0; i < ref.size(); ++i)
        if (ZolTable::key_equal(ref[i].first, k)) return int(i);
      return -1;
    };
    for (int step = 0; step < 300; ++step) {
      ZolValue key;
      const int pick = int(rng() % 7);
      const int64_t n = int64_t(rng() % 40) - 5;
      switch (pick) {
        case 0: key = ZolValue::integer(step / 2); break;          // a growing run
        case 1: key = ZolValue::real(double(step / 3)); break;     // a run of reals
        case 2: key = ZolValue::integer(n); break;                 // anywhere
        case 3: key = ZolValue::real(double(n) + 0.5); break;      // not whole
        case 4: key = ZolValue::text(std::to_string(n)); break;
        case 5: key = ZolValue::real(double(n)); break;
        default: key = ZolValue::boolean(n % 2 == 0); break;
      }
      const int value = step;
      ASSERT_TRUE(t->set(key, ZolValue::integer(value)));
      int at = ref_find(key);
      if (at < 0) ref.emplace_back(key, value);
      else ref[size_t(at)].second = value;
    }
    ASSERT_EQ(t->size(), int64_t(ref.size()));
    for (size_t i = 0; i < ref.size(); ++i) {
      // Insertion order is kept and every key finds its own value.
      ASSERT_TRUE(ZolTable::key_equal(t->entry(int64_t(i)).key, ref[i].first));
      ASSERT_EQ(t->find(ref[i].first), int64_t(i));
      ASSERT_EQ(t->get(ref[i].first).as_int(), ref[i].second);
    }
    EXPECT_LT(t->find(ZolValue::integer(100000)), 0);
    EXPECT_LT(t->find(ZolValue::real(-100000.0)), 0);
  }
}

TEST(ZolTable, IntegerAndRealKeysStayApart) {
  ZolValue tv = ZolValue::new_table();
  ZolTable* t = tv.table();
  t->set(ZolValue::integer(1), ZolValue::text("i1"));
  for (int i = 2; i <= 5; ++i) t->set(ZolValue::real(i), ZolValue::integer(i));
  t->set(ZolValue::real(-0.0), ZolValue::text("zero"));
  EXPECT_EQ(t->size(), 6);
  EXPECT_LT(t->find(ZolValue::real(1.0)), 0);
  EXPECT_LT(t->find(ZolValue::integer(2)), 0);
  EXPECT_EQ(t->get(ZolValue::real(0.0)).text_view(), "zero");
  EXPECT_EQ(t->get(ZolValue::real(3.0)).as_int(), 3);
  t->set(ZolValue::real(std::nan("")), ZolValue::integer(1));
  EXPECT_LT(t->find(ZolValue::real(std::nan(""))), 0);
}

}  // namespace
