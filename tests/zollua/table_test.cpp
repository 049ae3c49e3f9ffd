#include "zollua/zol_table.h"

#include "zollua/zol_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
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

// Arrays filled in order keep their values apart from the keyed entries; order,
// keys and lookups must stay those of one list of (key, value) pairs whatever
// comes before, between and after: other runs, a run continued after other keys,
// -0.0, text keys and heap values.
TEST(ZolTable, ArraysKeepOrderAndKeysAmongOtherEntries) {
  using Step = std::function<void(std::vector<ZolValue>&)>;
  auto ints = [](int64_t from, int64_t to) {
    return [=](std::vector<ZolValue>& keys) { for (int64_t i = from; i <= to; ++i) keys.push_back(ZolValue::integer(i)); };
  };
  auto reals = [](int64_t from, int64_t to) {
    return [=](std::vector<ZolValue>& keys) { for (int64_t i = from; i <= to; ++i) keys.push_back(ZolValue::real(double(i))); };
  };
  auto one = [](ZolValue k) { return [=](std::vector<ZolValue>& keys) { keys.push_back(k); }; };
  const std::vector<std::vector<Step>> orders = {
      {ints(1, 40)},
      {one(ZolValue::integer(1)), reals(2, 40)},  // how a for loop fills: 1, then 2.0, 3.0 ...
      {one(ZolValue::text("n")), ints(1, 20), one(ZolValue::text("m")), ints(21, 30), ints(1, 5)},
      {reals(5, 9), ints(5, 9), reals(10, 12), one(ZolValue::real(4.0)), ints(10, 11)},
      {reals(-3, -1), one(ZolValue::real(-0.0)), reals(1, 6), one(ZolValue::real(0.0))},
      {one(ZolValue::real(-0.0)), reals(1, 4)},
      {ints(0, 0), one(ZolValue::boolean(true)), ints(1, 8), one(ZolValue::real(2.5)), ints(9, 9)},
      {ints(3, 3), ints(3, 3), ints(4, 6), reals(4, 6)},
      {ints((int64_t(1) << 53) - 4, (int64_t(1) << 53) + 1), reals((int64_t(1) << 53) - 2, (int64_t(1) << 53))},
  };
  for (size_t o = 0; o < orders.size(); ++o) {
    std::vector<ZolValue> keys;
    for (const Step& step : orders[o]) step(keys);
    ZolValue tv = ZolValue::new_table();
    ZolTable* t = tv.table();
    std::vector<std::pair<ZolValue, ZolValue>> ref;
    for (size_t i = 0; i < keys.size(); ++i) {
      // Texts every third store: heap values on both sides of the array part.
      const ZolValue value = i % 3 == 0 ? ZolValue::text(std::to_string(i)) : ZolValue::integer(int64_t(i));
      ASSERT_TRUE(t->set(keys[i], value));
      auto at = std::find_if(ref.begin(), ref.end(), [&](const auto& p) { return ZolTable::key_equal(p.first, keys[i]); });
      if (at == ref.end()) ref.emplace_back(keys[i], value);
      else at->second = value;
    }
    ASSERT_EQ(t->size(), int64_t(ref.size())) << "order " << o;
    for (size_t i = 0; i < ref.size(); ++i) {
      const ZolTable::Entry e = t->entry(int64_t(i));
      ASSERT_EQ(e.key.kind(), ref[i].first.kind()) << "order " << o << " entry " << i;
      ASSERT_TRUE(ZolTable::key_equal(e.key, ref[i].first)) << "order " << o << " entry " << i;
      if (e.key.kind() == ZolKind::Real) {
        ASSERT_EQ(std::signbit(e.key.as_real()), std::signbit(ref[i].first.as_real())) << "order " << o << " entry " << i;
      }
      ASSERT_TRUE(ZolTable::key_equal(e.value, ref[i].second)) << "order " << o << " entry " << i;
      ASSERT_EQ(t->find(ref[i].first), int64_t(i)) << "order " << o << " entry " << i;
    }
    // Storing into every key again, nil included, keeps every key where it was.
    for (size_t i = 0; i < ref.size(); ++i) ASSERT_TRUE(t->set(ref[i].first, ZolValue()));
    ASSERT_EQ(t->size(), int64_t(ref.size()));
    for (size_t i = 0; i < ref.size(); ++i) {
      ASSERT_TRUE(ZolTable::key_equal(t->entry(int64_t(i)).key, ref[i].first)) << "order " << o;
      ASSERT_TRUE(t->entry(int64_t(i)).value.is_nil());
    }
    EXPECT_LT(t->find(ZolValue::integer(1000)), 0);
    EXPECT_LT(t->find(ZolValue::real(41.0)), 0);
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

// The array part answers reads and stores only for its own keys: a loop's keys
// (the integer 1, then reals from 2) keep the integers 2.. and fractional or
// outlying reals out of it, and a read just past its end finds nothing.
TEST(ZolTable, ArrayPartAnswersOnlyItsOwnKeys) {
  ZolValue tv = ZolValue::new_table();
  ZolTable* t = tv.table();
  int32_t hint = -1;
  ASSERT_TRUE(t->set(ZolValue::integer(1), ZolValue::integer(10)));
  for (int i = 2; i <= 9; ++i) ASSERT_TRUE(t->set_hinted(ZolValue::real(i), ZolValue::integer(i * 10), hint));
  for (double k : {10.0, 1.5, 0.5, -1.0, 1e300, std::nan(""), 9.5, -9223372036854775808.0, 9007199254740992.0,
                   9007199254740994.0, 1e19, -1e19, HUGE_VAL, -HUGE_VAL})
    EXPECT_EQ(t->lookup_hinted(ZolValue::real(k), hint), nullptr) << k;
  for (int64_t k : {int64_t(2), int64_t(9), int64_t(10), INT64_MIN, INT64_MAX})
    EXPECT_EQ(t->lookup_hinted(ZolValue::integer(k), hint), nullptr) << k;
  ASSERT_NE(t->lookup_hinted(ZolValue::real(9.0), hint), nullptr);
  EXPECT_EQ(t->lookup_hinted(ZolValue::real(9.0), hint)->as_int(), 90);
  EXPECT_EQ(t->lookup_hinted(ZolValue::integer(1), hint)->as_int(), 10);
  // The integer 3 is a key of its own beside the real 3.0.
  ASSERT_TRUE(t->set_hinted(ZolValue::integer(3), ZolValue::text("i3"), hint));
  EXPECT_EQ(t->size(), 10);
  EXPECT_EQ(t->get(ZolValue::real(3.0)).as_int(), 30);
  EXPECT_EQ(t->get(ZolValue::integer(3)).text_view(), "i3");
  // An existing real key is stored over in place; the next one after a keyed entry
  // still joins its run.
  ASSERT_TRUE(t->set_hinted(ZolValue::real(4.0), ZolValue::text("four"), hint));
  ASSERT_TRUE(t->set_hinted(ZolValue::real(10.0), ZolValue::integer(100), hint));
  EXPECT_EQ(t->size(), 11);
  EXPECT_EQ(t->get(ZolValue::real(4.0)).text_view(), "four");
  EXPECT_EQ(t->lookup_hinted(ZolValue::real(10.0), hint)->as_int(), 100);
  EXPECT_EQ(t->key_at(10).kind(), ZolKind::Real);
  EXPECT_EQ(t->key_at(9).kind(), ZolKind::Int);
}

// Tables made with room for their fields, then dropped and made again from the
// same blocks: each starts empty, keeps order and keys past its room (the fields
// move out of the block), and gives back every entry and text it counted.
TEST(ZolTable, TablesMadeAgainFromFreedBlocksStartFresh) {
  ZolHeap* heap = new ZolHeap;
  heap->retain();
  {
    ZolHeap::Scope scope(heap);
    const int64_t entries0 = heap->live_entries();
    const int64_t text0 = heap->live_text_bytes();
    for (int round = 0; round < 3; ++round) {
      std::vector<ZolValue> kept;
      for (size_t room : {size_t(0), size_t(1), size_t(4), size_t(5), size_t(8), size_t(9), size_t(20)}) {
        for (int copy = 0; copy < 3; ++copy) {
          ZolValue tv = ZolValue::new_table(room);
          ZolTable* t = tv.table();
          ASSERT_EQ(t->size(), 0) << "room " << room;
          ASSERT_LT(t->find(ZolValue::text("f0")), 0);
          const int fields = int(room) + 3;
          for (int f = 0; f < fields; ++f)
            ASSERT_TRUE(t->set(ZolValue::text("f" + std::to_string(f)), ZolValue::text("v" + std::to_string(f + round))));
          ASSERT_TRUE(t->set(ZolValue::integer(1), ZolValue::new_table(2)));
          ASSERT_TRUE(t->set(ZolValue::integer(2), ZolValue::integer(round)));
          ASSERT_EQ(t->size(), fields + 2);
          for (int f = 0; f < fields; ++f) {
            const std::string k = "f" + std::to_string(f);
            ASSERT_TRUE(ZolTable::key_equal(t->key_at(f), ZolValue::text(k))) << "room " << room << " field " << f;
            ASSERT_EQ(t->get(ZolValue::text(k)).text_view(), "v" + std::to_string(f + round)) << "room " << room;
          }
          EXPECT_EQ(t->get(ZolValue::integer(1)).kind(), ZolKind::Table);
          EXPECT_EQ(t->get(ZolValue::integer(2)).as_int(), round);
          if (copy == 0) kept.push_back(tv);
        }
      }
      ASSERT_GT(heap->live_entries(), entries0);
    }
    EXPECT_EQ(heap->live_entries(), entries0);
    EXPECT_EQ(heap->live_text_bytes(), text0);
  }
  heap->release();
}

}  // namespace
