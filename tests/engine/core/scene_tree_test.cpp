/*
 * Steps a scene tree through frames and checks which deferred calls, callbacks, timers and
 * coroutines run in each one. Most tests share the tree from zvtest::tree(), so a node, paused
 * state or repeating timer left behind would carry over into the next test. That is why many end
 * with queue_free and one more pumped frame, in which the nodes are deleted. Time is moved by hand
 * there, through step or pump_frames; the idle test instead starts a tree of its own on the real
 * event loop.
 */
#include "engine/core/scene_tree.h"
#include "engine/core/task.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using engine::Node;
using engine::SceneTree;

namespace {

class Counter : public Node {
public:
  explicit Counter(const QString& n) : Node(n) {
    set_process(true);
    set_physics_process(true);
  }
  void process(double) override { ++processed; }
  void physics_process(double) override { ++physics; }
  int processed = 0;
  int physics = 0;
};

// The stage shows how far the body got: 1 is written during the call itself, before the first
// wait, 2 after one frame and 3 after three in all. Both waits are tied to ctx, so deleting that
// object keeps the body from being resumed.
engine::Task<> wait_frames(SceneTree* tree, QObject* ctx, int* stage) {
  *stage = 1;
  co_await tree->next_frame(ctx);
  *stage = 2;
  co_await tree->next_frame(ctx, 2);
  *stage = 3;
}

engine::Task<int> answer(SceneTree* tree) {
  co_await tree->next_frame();
  co_return 42;
}

engine::Task<> outer(SceneTree* tree, int* out) { *out = co_await answer(tree); }

}  // namespace

TEST(SceneTree, DeferredCallsRunInQueueOrderIncludingNestedOnes) {
  auto& tree = zvtest::tree();
  QStringList order;
  tree.call_deferred([&] {
    order << "a";
    // Queued while a runs, when b is already waiting, so it lands behind b yet still runs in the
    // same frame.
    tree.call_deferred([&] { order << "c"; });
  });
  tree.call_deferred([&] { order << "b"; });
  QObject* gone = new QObject();
  tree.call_deferred([&] { order << "never"; }, gone);
  delete gone;
  zvtest::pump_frames(1);
  EXPECT_EQ(order, (QStringList{"a", "b", "c"}));
}

TEST(SceneTree, PhysicsRunsAtFixedRateWithCatchUpCap) {
  auto& tree = zvtest::tree();
  auto* c = new Counter("C");
  tree.root()->add_child(c);
  tree.step(1.0 / 30.0);  // two physics frames in one process frame
  EXPECT_EQ(c->physics, 2);
  EXPECT_EQ(c->processed, 1);
  // At 60 physics frames a second this step would be worth 60; the cap lets 8 through, so the
  // count goes from 2 to 10.
  tree.step(1.0);  // a long stall runs at most 8 physics frames
  EXPECT_EQ(c->physics, 10);
  c->queue_free();
  zvtest::pump_frames(1);
}

TEST(SceneTree, TimersFireOnceRepeatAndRestart) {
  auto& tree = zvtest::tree();
  int once = 0, rep = 0;
  auto t1 = tree.create_timer(0.1, [&] { ++once; });
  auto t2 = tree.create_timer(0.05, [&] { ++rep; }, nullptr, true);
  // The repeating timer is due at 0.05 s and 0.10 s, then at 0.15 s. Stopping at 0.12 s keeps
  // clear of those times, so rounding in the summed steps can't change the counts.
  for (int i = 0; i < 12; ++i) tree.step(0.01);  // 0.12 s
  EXPECT_EQ(once, 1);
  EXPECT_EQ(rep, 2);
  EXPECT_FALSE(t1->is_active());
  t1->restart();
  for (int i = 0; i < 5; ++i) tree.step(0.01);
  EXPECT_EQ(once, 1);  // restarted with the full wait: not yet
  t1->restart();       // restarting again pushes it back
  // After these steps 0.13 s have passed since the first restart but only 0.08 s since the second,
  // so a timer that ignored the second would have fired.
  for (int i = 0; i < 8; ++i) tree.step(0.01);
  EXPECT_EQ(once, 1);
  for (int i = 0; i < 3; ++i) tree.step(0.01);
  EXPECT_EQ(once, 2);
  // It repeats until stopped, and its callback refers to the local rep, which is gone once this
  // test returns.
  t2->stop();
}

TEST(SceneTree, CoroutineResumesOnTheRightFrames) {
  auto& tree = zvtest::tree();
  int stage = 0;
  QObject ctx;
  wait_frames(&tree, &ctx, &stage);
  EXPECT_EQ(stage, 1);
  zvtest::pump_frames(1);
  EXPECT_EQ(stage, 2);
  zvtest::pump_frames(1);
  EXPECT_EQ(stage, 2);
  zvtest::pump_frames(1);
  EXPECT_EQ(stage, 3);
}

TEST(SceneTree, CoroutineWithDeadContextIsDroppedAndNestedTasksReturnValues) {
  auto& tree = zvtest::tree();
  int stage = 0;
  auto* ctx = new QObject();
  wait_frames(&tree, ctx, &stage);
  delete ctx;
  // Four frames are more than the three the body needs, so a stage still at 1 means dropped, not
  // late.
  zvtest::pump_frames(4);
  EXPECT_EQ(stage, 1);

  int out = 0;
  outer(&tree, &out);
  EXPECT_EQ(out, 0);
  zvtest::pump_frames(1);
  EXPECT_EQ(out, 42);
}

TEST(SceneTree, SecondsAwaitAndSignalAwait) {
  auto& tree = zvtest::tree();
  bool done = false;
  // The pointers come in as parameters, not captures: the lambda object is a temporary that dies
  // with this statement, while parameters are copied into the coroutine's frame and outlive it.
  [](SceneTree* t, bool* d) -> engine::Task<> {
    co_await t->seconds(0.1);
    *d = true;
  }(&tree, &done);
  for (int i = 0; i < 5; ++i) tree.step(0.01);
  EXPECT_FALSE(done);
  for (int i = 0; i < 6; ++i) tree.step(0.01);
  EXPECT_TRUE(done);

  Node emitter("E");
  QString got;
  [](Node* e, QString* g) -> engine::Task<> {
    co_await engine::wait_signal(e, &Node::renamed);
    *g = e->name();
  }(&emitter, &got);
  // No frame is pumped: the waiting coroutine resumes inside set_name, when name() already gives
  // the new text.
  emitter.set_name("Renamed");
  EXPECT_EQ(got, "Renamed");
}

TEST(SceneTree, SceneChangeKeepsOtherRootChildren) {
  auto& tree = zvtest::tree();
  auto* service = new Node("Service");
  tree.root()->add_child(service);
  tree.register_scene("One", [] { return new Node("One"); });
  tree.register_scene("Two", [] { return new Node("Two"); });
  EXPECT_FALSE(tree.change_scene("Unknown"));
  ASSERT_TRUE(tree.change_scene("One"));
  zvtest::pump_frames(1);
  ASSERT_NE(tree.current_scene(), nullptr);
  EXPECT_EQ(tree.current_scene()->name(), "One");
  QPointer<Node> one = tree.current_scene();
  tree.change_scene("Two");
  zvtest::pump_frames(1);
  EXPECT_TRUE(one.isNull());
  EXPECT_EQ(tree.current_scene()->name(), "Two");
  EXPECT_EQ(tree.root()->find_child("Service", false), service);
  service->queue_free();
  zvtest::pump_frames(1);
}

TEST(SceneTree, PauseStopsPausableNodesOnly) {
  auto& tree = zvtest::tree();
  auto* a = new Counter("Pausable");
  auto* b = new Counter("Always");
  b->set_process_mode(Node::ProcessMode::Always);
  tree.root()->add_child(a);
  tree.root()->add_child(b);
  tree.set_paused(true);
  zvtest::pump_frames(2);
  // Cleared before the cleanup, as the shared tree would otherwise stay paused for later tests.
  tree.set_paused(false);
  EXPECT_EQ(a->processed, 0);
  EXPECT_EQ(b->processed, 2);
  a->queue_free();
  b->queue_free();
  zvtest::pump_frames(1);
}

// The frame lists skip subtrees where nothing processes; a node that starts
// or stops processing deep down, or a subtree moved, freed or built before it
// joins the tree, must still be run exactly when it processes.
TEST(SceneTree, ProcessingDeepInsideQuietSubtreesIsFoundAfterEveryChange) {
  auto& tree = zvtest::tree();
  auto* quiet = new Node("Quiet");
  auto* mid = new Node("Mid");
  quiet->add_child(mid);
  auto* deep = new Counter("Deep");
  deep->set_process(false);
  deep->set_physics_process(false);
  mid->add_child(deep);
  tree.root()->add_child(quiet);
  zvtest::pump_frames(1);
  EXPECT_EQ(deep->processed, 0);

  deep->set_process(true);
  zvtest::pump_frames(1);
  EXPECT_EQ(deep->processed, 1);

  // A subtree built apart, with a processing node inside, joins the quiet one.
  auto* built = new Node("Built");
  auto* inner = new Counter("Inner");
  built->add_child(inner);
  mid->add_child(built);
  zvtest::pump_frames(1);
  EXPECT_EQ(inner->processed, 1);
  EXPECT_EQ(deep->processed, 2);

  // Moved out of the tree and back under another parent.
  auto* other = new Node("Other");
  tree.root()->add_child(other);
  mid->remove_child(built);
  zvtest::pump_frames(1);
  EXPECT_EQ(inner->processed, 1);
  other->add_child(built);
  zvtest::pump_frames(1);
  EXPECT_EQ(inner->processed, 2);

  // Only physics left on, then nothing: the quiet subtree is skipped again.
  deep->set_process(false);
  deep->set_physics_process(true);
  const int processed = deep->processed;
  zvtest::pump_frames(1);
  EXPECT_EQ(deep->processed, processed);
  // Physics frames follow elapsed time, not the number of process frames, so no exact count is
  // asked for.
  EXPECT_GT(deep->physics, 0);
  deep->set_physics_process(false);
  const int physics = deep->physics;
  zvtest::pump_frames(1);
  EXPECT_EQ(deep->physics, physics);
  EXPECT_FALSE(quiet->processes_in_subtree());

  // Freeing a processing node leaves its ancestors quiet.
  EXPECT_TRUE(other->processes_in_subtree());
  inner->queue_free();
  zvtest::pump_frames(1);
  EXPECT_FALSE(other->processes_in_subtree());
  quiet->queue_free();
  other->queue_free();
  zvtest::pump_frames(1);
}

// Nothing seen or done for a while: the loop slows to its idle rate, and
// anything that waits for frames or any input keeps it at full speed.
TEST(SceneTree, IdleLoopSlowsDownUntilSomethingHappens) {
  SceneTree tree;
  tree.set_max_fps(200);
  tree.set_idle_fps(20);
  auto* counter = new Counter("C");
  tree.root()->add_child(counter);
  tree.start();
  auto run_for = [&](int ms) {
    const int before = counter->processed;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return counter->processed - before;
  };
  EXPECT_FALSE(tree.is_idle()) << "idle before any time passed";
  run_for(int(SceneTree::IDLE_AFTER_S * 1000) + 150);
  EXPECT_TRUE(tree.is_idle());
  // Half a second at 20 fps is 10 frames, with 4 more allowed for timing jitter; at the full 200
  // fps it would be about 100.
  EXPECT_LE(run_for(500), 0.5 * 20 + 4) << "an idle loop ran at full rate";

  int stage = 0;
  wait_frames(&tree, counter, &stage);
  EXPECT_FALSE(tree.is_idle()) << "a coroutine waits for frames";
  tree.note_activity();
  EXPECT_FALSE(tree.is_idle());
  tree.stop();
}
