/*
 * Runs a tree of nodes frame by frame, together with its timers, waiting coroutines, deferred
 * calls, frees and scene changes. The loop timer fires _tick(), which measures the time passed,
 * calls step() and arms the timer again. step() runs the physics frames, one process frame and
 * then the queues, so scene changes and queued frees wait until the nodes' own calls have
 * returned. The lists of nodes to call are cached and rebuilt after something marks them dirty.
 * Callbacks may remove or delete nodes, so the loops walk copies of guarded pointers.
 */
#include "engine/core/scene_tree.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <cmath>

namespace engine {

namespace {
SceneTree* g_instance = nullptr;

// Parents are listed before their children and siblings in child order; the input passes walk
// their list backwards, so children come first there. A false processes_in_subtree() skips the
// whole branch.
void collect(Node* n, std::vector<QPointer<Node>>& proc, std::vector<QPointer<Node>>& phys,
             std::vector<QPointer<Node>>& input) {
  if (!n->processes_in_subtree()) return;
  if (n->is_processing()) proc.emplace_back(n);
  if (n->is_physics_processing()) phys.emplace_back(n);
  if (n->is_processing_input() || n->is_processing_unhandled_input()) input.emplace_back(n);
  for (Node* c : n->children()) collect(c, proc, phys, input);
}
}  // namespace

// This also revives a timer that has run out: _run_timers() keeps a stopped one listed as long as
// somebody holds its handle.
void TreeTimer::restart(double seconds) {
  if (seconds >= 0.0) _wait = seconds;
  _left = _wait;
  _active = true;
}

SceneTree::SceneTree(QObject* parent) : QObject(parent) {
  if (!g_instance) g_instance = this;
  _root = new Node(QStringLiteral("root"));
  _root->_propagate_enter(this);
  _root->_propagate_ready();
  _loop_timer.setTimerType(Qt::PreciseTimer);
  // Single shot, because _tick() picks a new wait after each frame.
  _loop_timer.setSingleShot(true);
  connect(&_loop_timer, &QTimer::timeout, this, &SceneTree::_tick);
}

SceneTree::~SceneTree() {
  _running = false;
  _loop_timer.stop();
  // Waiting coroutines will never resume: destroy them so their frames are freed.
  auto drop = [](std::vector<Waiter>& v) {
    // The list is emptied before the first destroy(), since destructors of a coroutine's locals
    // may call back into the tree.
    auto copy = std::move(v);
    v.clear();
    for (auto& w : copy) w.handle.destroy();
  };
  drop(_frame_waiters);
  drop(_physics_waiters);
  _timers.clear();
  _deferred.clear();
  Node* r = _root;
  _root = nullptr;
  // Exit the whole tree first so hooks run on whole objects, then delete.
  while (r->child_count() > 0) {
    Node* c = r->child(-1);
    r->remove_child(c);
    delete c;
  }
  r->_propagate_exit();
  delete r;
  if (g_instance == this) g_instance = nullptr;
}

SceneTree* SceneTree::instance() { return g_instance; }

void SceneTree::register_scene(const QString& name, SceneFactory factory) { _factories.insert(name, std::move(factory)); }

// Only records the request; a later one in the same frame replaces it.
bool SceneTree::change_scene(const QString& name) {
  if (!_factories.contains(name)) return false;
  _scene_change_pending = true;
  _pending_scene_name = name;
  _pending_scene_node = nullptr;
  return true;
}

void SceneTree::change_scene_to_node(Node* scene) {
  _scene_change_pending = true;
  _pending_scene_name = scene ? scene->name() : QString();
  _pending_scene_node = scene;
}

void SceneTree::_apply_scene_change() {
  if (!_scene_change_pending) return;
  _scene_change_pending = false;
  Node* old = _current_scene;
  _current_scene = nullptr;
  if (old) {
    _root->remove_child(old);
    delete old;
  }
  Node* next = nullptr;
  if (_pending_scene_node) {
    next = _pending_scene_node.data();
  } else if (auto f = _factories.value(_pending_scene_name)) {
    next = f();
  }
  // Cleared before add_child(), so that a scene change asked for while the new scene enters
  // survives and is applied at the end of the next frame.
  _pending_scene_node = nullptr;
  _current_scene_name = _pending_scene_name;
  if (next) {
    _current_scene = next;
    _root->add_child(next);
  }
  Q_EMIT scene_changed(next);
}

// A guarded pointer is null both when no context was given and when it has died; the extra flag
// tells the two apart.
void SceneTree::call_deferred(std::function<void()> fn, QObject* context) {
  _deferred.push_back(Deferred{std::move(fn), QPointer<QObject>(context), context != nullptr});
}

// The tree holds the timer as well, so a caller may drop the handle and the callback still comes.
TimerHandle SceneTree::create_timer(double seconds, std::function<void()> callback, QObject* context, bool repeat,
                                    bool ignore_pause) {
  auto t = std::make_shared<TreeTimer>();
  t->_wait = seconds;
  t->_left = seconds;
  t->_repeat = repeat;
  t->_active = true;
  t->_ignore_pause = ignore_pause;
  t->_context = context;
  t->_had_context = context != nullptr;
  t->_callback = std::move(callback);
  _timers.push_back(t);
  return t;
}

void SceneTree::FrameAwaiter::await_suspend(std::coroutine_handle<> h) {
  auto& list = physics ? tree->_physics_waiters : tree->_frame_waiters;
  list.push_back(Waiter{h, frames, context, had_context});
}

void SceneTree::SecondsAwaiter::await_suspend(std::coroutine_handle<> h) {
  QPointer<QObject> ctx = context;
  bool had = had_context;
  // The timer itself gets no context: with one, _run_timers() would drop the callback once the
  // context died, and the coroutine would be neither resumed nor destroyed. resume_or_drop() makes
  // that choice instead.
  tree->create_timer(std::max(0.0, seconds), [h, ctx, had]() { resume_or_drop(h, ctx, had); }, nullptr);
}

QList<Node*> SceneTree::get_nodes_in_group(const QString& group) const {
  QList<Node*> out;
  auto it = _groups.constFind(group);
  if (it == _groups.constEnd()) return out;
  for (const auto& p : *it) {
    if (p) out.append(p.data());
  }
  return out;
}

void SceneTree::call_group(const QString& group, const std::function<void(Node*)>& fn) {
  const QList<Node*> nodes = get_nodes_in_group(group);
  // The callback may delete other members of the group, so each is checked again just before its
  // turn.
  QList<QPointer<Node>> guarded;
  for (Node* n : nodes) guarded.append(n);
  for (auto& p : guarded) {
    if (p) fn(p.data());
  }
}

void SceneTree::set_paused(bool paused) { _paused = paused; }

void SceneTree::_node_entered(Node* n) {
  for (const QString& g : n->groups()) _groups[g].append(QPointer<Node>(n));
  _lists_dirty = true;
  Q_EMIT node_added(n);
}

void SceneTree::_node_exiting(Node* n) {
  for (const QString& g : n->groups()) {
    auto it = _groups.find(g);
    if (it != _groups.end()) {
      it->removeAll(QPointer<Node>(n));
      if (it->isEmpty()) _groups.erase(it);
    }
  }
  if (n == _current_scene) _current_scene = nullptr;
  _lists_dirty = true;
  Q_EMIT node_removed(n);
}

void SceneTree::_queue_free(Node* n) { _free_queue.emplace_back(n); }

void SceneTree::flush_frees() {
  // Destructors may queue more nodes, hence the loop. A node queued twice, or already deleted
  // along with its parent, reads as null the second time.
  while (!_free_queue.empty()) {
    auto batch = std::move(_free_queue);
    _free_queue.clear();
    // Last queued first: freeing a whole list of siblings (clearing a world)
    // then removes each from the end of its parent's list, not the front.
    for (auto it = batch.rbegin(); it != batch.rend(); ++it) {
      Node* n = it->data();
      if (!n) continue;
      if (Node* parent = n->parent_node()) parent->remove_child(n);
      delete n;
    }
  }
}

void SceneTree::_rebuild_lists() {
  if (!_lists_dirty) return;
  // Cleared before the walk; however many changes came since the last rebuild, they cost one walk.
  _lists_dirty = false;
  _process_list.clear();
  _physics_list.clear();
  _input_list.clear();
  collect(_root, _process_list, _physics_list, _input_list);
}

void SceneTree::_resume_waiters(bool physics) {
  auto& list = physics ? _physics_waiters : _frame_waiters;
  if (list.empty()) return;
  // Waiters added while resuming wait for the next frame.
  std::vector<Waiter> current = std::move(list);
  list.clear();
  std::vector<Waiter> keep;
  for (auto& w : current) {
    // Counts passes: a waiter with 2 frames drops to 1 and is kept, then reaches 0 in the next
    // pass and resumes.
    if (--w.frames > 0) {
      keep.push_back(w);
      continue;
    }
    resume_or_drop(w.handle, w.context, w.had_context);
  }
  // Those still waiting go ahead of the ones added meanwhile, which keeps the order of arrival.
  list.insert(list.begin(), keep.begin(), keep.end());
}

void SceneTree::_physics_frame(double dt) {
  ++_physics_frames;
  Q_EMIT physics_frame();
  _resume_waiters(true);
  _rebuild_lists();
  const auto list = _physics_list;
  for (const auto& p : list) {
    // Checked again at call time, as an earlier node in this pass may have deleted, removed or
    // switched off this one.
    if (p && p->is_inside_tree() && p->is_physics_processing() && p->can_process()) p->physics_process(dt);
  }
  Q_EMIT physics_step(dt);
}

void SceneTree::_run_timers(double dt) {
  if (_timers.empty()) return;
  const auto timers = _timers;  // callbacks may add timers
  for (const auto& t : timers) {
    if (!t->_active) continue;
    if (t->_had_context && t->_context.isNull()) {
      t->_active = false;
      continue;
    }
    if (_paused && !t->_ignore_pause) continue;
    t->_left -= dt;
    // The small tolerance keeps rounding in the summed deltas from delaying a timer by a whole
    // frame.
    if (t->_left > 1e-9) continue;
    if (t->_repeat) {
      // Carries the overshoot over to keep the average rate: with a wait of 0.1 and -0.03 left,
      // the next wait is 0.07. After a frame longer than the wait, the missed repeats are lost and
      // a full wait starts.
      t->_left += t->_wait;
      if (t->_left <= 0.0) t->_left = t->_wait;
    } else {
      // Set before the callback runs, so the callback can call restart() on its own timer.
      t->_active = false;
    }
    if (t->_callback) t->_callback();
  }
  // A timer nobody holds any more and that has stopped is dropped.
  _timers.erase(std::remove_if(_timers.begin(), _timers.end(),
                               [](const TimerHandle& t) { return !t->_active && t.use_count() == 1; }),
                _timers.end());
}

void SceneTree::_process_frame(double dt) {
  ++_process_frames;
  _process_time += dt;
  Q_EMIT process_frame();
  _resume_waiters(false);
  _run_timers(dt);
  _rebuild_lists();
  const auto list = _process_list;
  for (const auto& p : list) {
    if (p && p->is_inside_tree() && p->is_processing() && p->can_process()) p->process(dt);
  }
}

void SceneTree::_flush_deferred() {
  // Calls queued by deferred calls run in the same flush, after the earlier ones.
  size_t guard = 0;
  // At most 64 rounds, so calls that keep queuing themselves cannot hang the frame; what is left
  // waits for the next flush.
  while (!_deferred.empty() && guard++ < 64) {
    auto batch = std::move(_deferred);
    _deferred.clear();
    for (auto& d : batch) {
      if (d.had_context && d.context.isNull()) continue;
      if (d.fn) d.fn();
    }
  }
}

void SceneTree::step(double delta) {
  // A callback that calls step() during a frame gets no nested frame.
  if (_in_frame) return;
  _in_frame = true;
  const double pdt = 1.0 / PHYSICS_HZ;
  _physics_acc += std::max(0.0, delta);
  int steps = 0;
  // A delta of 0.04 s on an empty accumulator gives two steps and leaves about 0.0067 s for later
  // frames. The tolerance lets a delta of exactly one step count as one despite rounding.
  while (_physics_acc + 1e-9 >= pdt && steps < MAX_PHYSICS_STEPS) {
    _physics_acc -= pdt;
    ++steps;
    _physics_frame(pdt);  // paused nodes are filtered by can_process()
  }
  // At the step limit the whole steps still owed are dropped: 0.24 s runs 8 steps, leaves about
  // 0.107 s and keeps only 0.0067 s of it.
  if (steps == MAX_PHYSICS_STEPS && _physics_acc > pdt) _physics_acc = std::fmod(_physics_acc, pdt);
  _process_frame(delta);
  _flush_deferred();
  flush_frees();
  _apply_scene_change();
  // The scene change may have queued calls and frees of its own; they run before the draw request.
  _flush_deferred();
  flush_frees();
  if (!_headless) Q_EMIT draw_requested();
  _in_frame = false;
  if (_quit_requested) {
    _running = false;
    _loop_timer.stop();
    Q_EMIT quitting(_exit_code);
    if (QCoreApplication::instance()) QCoreApplication::exit(_exit_code);
  }
}

void SceneTree::step_frames(int n) {
  for (int i = 0; i < n; ++i) step(1.0 / PHYSICS_HZ);
}

void SceneTree::start() {
  if (_running) return;
  _running = true;
  _clock.start();
  // Zero marks the first tick, which has no earlier one to measure from and takes 1/60 s.
  _last_tick_ns = 0;
  _loop_timer.start(0);
}

void SceneTree::stop() {
  _running = false;
  _loop_timer.stop();
}

void SceneTree::quit(int exit_code) {
  _quit_requested = true;
  _exit_code = exit_code;
  // With no loop running and no frame under way, nothing would come to act on the request, so it
  // is carried out here. Otherwise step() does it at the end of a frame.
  if (!_running && !_in_frame) {
    Q_EMIT quitting(exit_code);
    if (QCoreApplication::instance()) QCoreApplication::exit(exit_code);
  }
}

void SceneTree::_tick() {
  if (!_running) return;
  const qint64 now = _clock.nsecsElapsed();
  double delta = double(now - _last_tick_ns) / 1e9;
  if (_last_tick_ns == 0) delta = 1.0 / PHYSICS_HZ;
  _last_tick_ns = now;
  // A stall (debugger, a blocking dialog) must not turn into a burst of catch-up work.
  delta = std::min(delta, 0.25);
  step(delta);
  // The frame may have ended the loop through quit() or stop().
  if (!_running) return;
  double frame = _max_fps > 0 ? 1.0 / _max_fps : 0.0;
  // The longer frame wins: at 180 fps and an idle rate of 10, an idle frame lasts 100 ms, so after
  // 2 ms of work the wait is about 98 ms.
  if (is_idle()) frame = std::max(frame, 1.0 / _idle_fps);
  const double spent = double(_clock.nsecsElapsed() - now) / 1e9;
  const int wait_ms = int(std::max(0.0, (frame - spent) * 1000.0));
  _loop_timer.start(wait_ms);
}

void SceneTree::note_activity() {
  // The clock is invalid until start(), so a tree driven by step() alone never counts as idle.
  if (!_clock.isValid()) return;
  _last_activity_ns = _clock.nsecsElapsed();
}

bool SceneTree::is_idle() const {
  if (_idle_fps <= 0 || !_clock.isValid()) return false;
  // Work due in the next frames keeps the full rate. Timers are not looked at, so a coroutine
  // waiting on seconds() does not prevent idling.
  if (!_frame_waiters.empty() || !_physics_waiters.empty() || !_deferred.empty() || _scene_change_pending)
    return false;
  return double(_clock.nsecsElapsed() - _last_activity_ns) / 1e9 > IDLE_AFTER_S;
}

void SceneTree::push_input(QEvent* event) {
  if (!propagate_input(event)) propagate_unhandled_input(event);
}

bool SceneTree::propagate_input(QEvent* event) {
  // An idle loop waits long between frames: input starts the next one now.
  const bool was_idle = is_idle();
  // Must come after the is_idle() check above, which it would turn false.
  note_activity();
  if (was_idle && _running && !_in_frame) _loop_timer.start(0);
  _rebuild_lists();
  InputEvent ev{event, false};
  const auto list = _input_list;
  for (auto it = list.rbegin(); it != list.rend() && !ev.handled; ++it) {
    Node* n = it->data();
    if (n && n->is_inside_tree() && n->is_processing_input() && n->can_process()) n->input(ev);
  }
  return ev.handled;
}

// Starts with a fresh handled flag; push_input() is what skips this pass for an event already
// handled.
bool SceneTree::propagate_unhandled_input(QEvent* event) {
  _rebuild_lists();
  InputEvent ev{event, false};
  const auto list = _input_list;
  for (auto it = list.rbegin(); it != list.rend() && !ev.handled; ++it) {
    Node* n = it->data();
    if (n && n->is_inside_tree() && n->is_processing_unhandled_input() && n->can_process()) n->unhandled_input(ev);
  }
  return ev.handled;
}

}  // namespace engine
