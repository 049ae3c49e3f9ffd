/*
 * Drives a DayCycle with hand-made frames and records the hours it hands to its target. The clock
 * moves by delta * 24 / day length, and pushes are throttled separately, so the tests check the
 * hour and the number of pushes apart from each other. setup and set_hour push at once, whereas
 * running frames push once enough time has gathered. Because setup has already pushed once in the
 * fixture, tests count from a starting number rather than from zero.
 */
#include "support/console_capture.h"
#include "support/test_util.h"
#include "world/day_cycle.h"
#include "world/day_cycle_target.h"
#include "zollua/objects/day_cycle_ref.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {

// A host node that records what it is handed.
class RecordingTarget : public Node, public DayCycleTarget {
public:
  // The two flags decide which operations the target claims to offer. Both still record when
  // called, so a call to an operation that was not offered would be seen.
  RecordingTarget(bool silent, bool time_of_day) : _silent(silent), _time_of_day(time_of_day) {}
  bool offers_apply_time_silent() const override { return _silent; }
  void apply_time_silent(double hour) override { silent_hours.push_back(hour); }
  bool offers_set_time_of_day() const override { return _time_of_day; }
  void set_time_of_day(double hour) override { time_of_day_hours.push_back(hour); }
  size_t pushes() const { return silent_hours.size() + time_of_day_hours.size(); }
  // Needs at least one earlier push, since back() on an empty vector is undefined. Silent hours
  // win if both lists have entries, regardless of which came later.
  double last() const { return silent_hours.empty() ? time_of_day_hours.back() : silent_hours.back(); }

  std::vector<double> silent_hours, time_of_day_hours;

private:
  bool _silent, _time_of_day;
};

// Gives each test its own target and a cycle with default settings: 240 s a day, starting at 8.
class DayCycleTest : public ::testing::Test {
protected:
  void SetUp() override {
    target = new RecordingTarget(false, true);
    cycle = new DayCycle();
    zvtest::tree().root()->add_child(target);
    zvtest::tree().root()->add_child(cycle);
    cycle->setup(target);
  }
  // A test may have deleted the cycle itself, in which case its QPointer is null and is skipped.
  // The pumped frame lets the queued deletions happen before the next test.
  void TearDown() override {
    if (cycle) cycle->queue_free();
    if (target) target->queue_free();
    zvtest::pump_frames(1);
  }
  void frames(int n, double delta) {
    for (int i = 0; i < n; ++i) zvtest::tree().step(delta);
  }

  QPointer<RecordingTarget> target;
  QPointer<DayCycle> cycle;
};

}  // namespace

// Uses its own cycle, created with a length and a pause state, under a console capture that starts
// before it. Even a paused cycle hands over its start hour.
TEST_F(DayCycleTest, SetupPushesTheStartHourAndSays) {
  zvtest::ConsoleCapture console;
  auto* other = new DayCycle(120.0, true);
  zvtest::tree().root()->add_child(other);
  auto* t = new RecordingTarget(false, true);
  zvtest::tree().root()->add_child(t);
  other->setup(t);
  ASSERT_EQ(t->pushes(), 1u);
  EXPECT_DOUBLE_EQ(t->last(), 8.0);
  EXPECT_EQ(console.first(QStringLiteral("DayCycle ready")), QStringLiteral("🌅 DayCycle ready: 8h, day length 120s"));
  // Length and pause state given at creation are not announced.
  EXPECT_FALSE(console.has(QStringLiteral("Day length")));
  EXPECT_FALSE(console.has(QStringLiteral("paused")));
  EXPECT_TRUE(other->paused());
  EXPECT_EQ(other->connector(), t);

  // A negative length is stored as 0, and the message reports the stored value, not the one given.
  other->set_day_length(-5);
  other->set_paused(false);
  EXPECT_TRUE(console.has(QStringLiteral("🌅 Day length: 0s")));
  EXPECT_TRUE(console.has(QStringLiteral("🌅 DayCycle paused: false")));
  other->set_paused(true);
  EXPECT_TRUE(console.has(QStringLiteral("🌅 DayCycle paused: true")));
  EXPECT_EQ(t->pushes(), 1u) << "length and pause do not push";
  other->queue_free();
  t->queue_free();
}

// The hour must follow elapsed time exactly, while the target is only told at intervals to spare
// it work on short frames.
TEST_F(DayCycleTest, RunningClockAndPushCadence) {
  // 0.1 h per second of frames at 240 s a day, however the second is cut.
  const size_t before = target->pushes();
  frames(50, 0.02);
  EXPECT_NEAR(cycle->hour(), 8.1, 1e-9);
  // Frames of 0.02 s: a push on every third frame.
  EXPECT_EQ(target->pushes() - before, 16u);

  cycle->set_hour(10.0);
  std::vector<int> pushed_on;
  for (int f = 1; f <= 7; ++f) {
    // Taken after set_hour, so its own immediate push is not counted as one made by a frame.
    const size_t n = target->pushes();
    frames(1, 0.02);
    if (target->pushes() > n) pushed_on.push_back(f);
  }
  // set_hour fills the interval: the next frame pushes again.
  EXPECT_EQ(pushed_on, (std::vector<int>{1, 4, 7}));
  EXPECT_NEAR(target->last(), 10.0 + 7 * 0.02 * 0.1, 1e-9);

  // Frames of 0.05 s or longer: every frame.
  for (double delta : {0.05, 0.2}) {
    const size_t n = target->pushes();
    frames(5, delta);
    EXPECT_EQ(target->pushes() - n, 5u) << delta;
  }

  // A running cycle wraps to just above 0, not to 24.
  cycle->set_hour(23.99);
  // Half a second adds 0.05 h, so 23.99 becomes 24.04 and wraps to 0.04. The excess is kept;
  // resetting to 0 would lose time at each midnight.
  frames(1, 0.5);
  EXPECT_GT(cycle->hour(), 0.0);
  EXPECT_NEAR(cycle->hour(), 0.04, 1e-9);
  EXPECT_NEAR(target->last(), 0.04, 1e-9);
  EXPECT_NEAR(cycle->day_fraction(), 0.04 / 24.0, 1e-12);
}

// Setting an hour clamps where running wraps: 30 becomes 24 and not 6, so 24 is a valid hour when
// set by hand.
TEST_F(DayCycleTest, SetHourClampsAndPushesEvenWhenStill) {
  cycle->set_paused(true);
  frames(10, 0.1);
  const size_t n = target->pushes();
  EXPECT_DOUBLE_EQ(cycle->hour(), 8.0);
  cycle->set_hour(30);
  EXPECT_DOUBLE_EQ(cycle->hour(), 24.0);
  EXPECT_DOUBLE_EQ(target->last(), 24.0);
  cycle->set_hour(-2);
  EXPECT_DOUBLE_EQ(cycle->hour(), 0.0);
  EXPECT_DOUBLE_EQ(target->last(), 0.0);
  EXPECT_EQ(target->pushes(), n + 2);
  frames(10, 0.1);
  EXPECT_EQ(target->pushes(), n + 2) << "a paused cycle pushes only on set_hour";

  // A length of 0 holds the clock too.
  cycle->set_paused(false);
  // A length of 0 has to be handled apart, as the rate of 24 / length would divide by zero. Such a
  // clock neither moves nor pushes.
  cycle->set_day_length(-5);
  EXPECT_DOUBLE_EQ(cycle->day_length, 0.0);
  frames(10, 0.1);
  EXPECT_DOUBLE_EQ(cycle->hour(), 0.0);
  EXPECT_EQ(target->pushes(), n + 2);
  // At 24 s a day one second is one hour, so the single half-second frame gives 0.5. The clock
  // resumes from where it was held.
  cycle->set_day_length(24.0);
  frames(1, 0.5);
  EXPECT_NEAR(cycle->hour(), 0.5, 1e-9);
}

// A factor of 2 halves the 240 s day to 120 s. Zero and negative factors leave the length as it
// is, since dividing by them would give no usable day.
TEST_F(DayCycleTest, SpeedMultiplier) {
  cycle->speed_multiplier(2);
  EXPECT_DOUBLE_EQ(cycle->day_length, 120.0);
  for (double m : {0.0, -3.0}) {
    cycle->speed_multiplier(m);
    EXPECT_DOUBLE_EQ(cycle->day_length, 120.0) << m;
  }
}

TEST_F(DayCycleTest, WhichOperationTheTargetGets) {
  struct Case {
    bool silent, time_of_day;
    size_t want_silent, want_time_of_day;
  };
  // The silent operation is preferred when both are offered, and at most one is called per push. A
  // target that offers neither is accepted and gets no call.
  const Case cases[] = {{true, true, 1, 0}, {true, false, 1, 0}, {false, true, 0, 1}, {false, false, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.silent << c.time_of_day);
    auto* t = new RecordingTarget(c.silent, c.time_of_day);
    zvtest::tree().root()->add_child(t);
    cycle->setup(t);
    EXPECT_EQ(t->silent_hours.size(), c.want_silent);
    EXPECT_EQ(t->time_of_day_hours.size(), c.want_time_of_day);
    t->queue_free();
    // The target must really be gone before the next round, and after the last round this leaves
    // the cycle with a freed target.
    zvtest::pump_frames(1);
  }
  // A freed target, or a node that is no target at all, gets nothing.
  EXPECT_EQ(cycle->connector(), nullptr);
  cycle->set_hour(3.0);
  frames(3, 0.1);
  auto* plain = new Node();
  zvtest::tree().root()->add_child(plain);
  cycle->setup(plain);
  cycle->set_hour(4.0);
  frames(3, 0.1);
  // The clock keeps running without a usable target: three frames of 0.1 s take it from 4.0 to
  // 4.03.
  EXPECT_GT(cycle->hour(), 4.0);
  plain->queue_free();
}

// The script object forwards to the cycle without owning it, and its setters return whether the
// cycle was there to take the value.
TEST_F(DayCycleTest, ScriptGlobalDrivesTheCycle) {
  DayCycleRef ref(cycle);
  EXPECT_TRUE(ref.set_hour(5.5));
  EXPECT_DOUBLE_EQ(target->last(), 5.5);
  EXPECT_DOUBLE_EQ(ref.get_hour(), 5.5);
  EXPECT_TRUE(ref.set_length(60.0));
  EXPECT_DOUBLE_EQ(cycle->day_length, 60.0);
  EXPECT_TRUE(ref.set_paused(true));
  EXPECT_TRUE(ref.is_paused());
  EXPECT_TRUE(cycle->paused());
  // Once the cycle is gone the script object falls back instead of reaching freed memory.
  delete cycle.data();
  EXPECT_FALSE(ref.set_hour(3.0));
  EXPECT_DOUBLE_EQ(ref.get_hour(), 0.0);
  EXPECT_TRUE(ref.is_paused());
}
