#pragma once

#include "engine/core/node.h"
#include "engine/core/task.h"
#include "engine/core/work_progress.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace engine {

class SceneTree;

// A timer that counts in the tree's frames (process time), not wall-clock events.
class TreeTimer {
public:
  void stop() { _active = false; }
  // Starts again with the full wait (or a new one when seconds >= 0).
  void restart(double seconds = -1.0);
  bool is_active() const { return _active; }
  double time_left() const { return _active ? _left : 0.0; }
  double wait_time() const { return _wait; }

private:
  friend class SceneTree;
  double _wait = 0.0;
  double _left = 0.0;
  bool _repeat = false;
  bool _active = false;
  bool _ignore_pause = false;
  QPointer<QObject> _context;
  bool _had_context = false;
  std::function<void()> _callback;
};
using TimerHandle = std::shared_ptr<TreeTimer>;

// The scene tree and its main loop: physics frames at a fixed 60 Hz, then the
// process frame, then deferred calls in the order queued, then frees, then a
// draw request.
class SceneTree : public QObject {
  Q_OBJECT
  friend class Node;

public:
  static constexpr int PHYSICS_HZ = 60;
  static constexpr int MAX_PHYSICS_STEPS = 8;

  explicit SceneTree(QObject* parent = nullptr);
  ~SceneTree() override;

  // The tree of the process (the first one created that still lives).
  static SceneTree* instance();

  Node* root() const { return _root; }
  Node* current_scene() const { return _current_scene; }

  // --- scenes
  using SceneFactory = std::function<Node*()>;
  void register_scene(const QString& name, SceneFactory factory);
  bool has_scene(const QString& name) const { return _factories.contains(name); }
  // A new node of the named scene, in no tree and owned by the caller; null for an unknown name.
  Node* instantiate_scene(const QString& name) const {
    const SceneFactory f = _factories.value(name);
    return f ? f() : nullptr;
  }
  // Frees the current scene and adds the named one under the root at the end of
  // the frame. Other children of the root stay. False for an unknown name.
  bool change_scene(const QString& name);
  // Adopts an already built node as the current scene (at the end of the frame).
  void change_scene_to_node(Node* scene);
  QString current_scene_name() const { return _current_scene_name; }

  // --- deferred calls; skipped when the context object is gone by then
  void call_deferred(std::function<void()> fn, QObject* context = nullptr);

  // --- timers (process time; pausable unless ignore_pause)
  TimerHandle create_timer(double seconds, std::function<void()> callback, QObject* context = nullptr,
                           bool repeat = false, bool ignore_pause = false);

  // --- awaitables
  struct FrameAwaiter {
    SceneTree* tree;
    int frames;
    bool physics;
    QPointer<QObject> context;
    bool had_context;
    bool await_ready() const noexcept { return frames <= 0; }
    void await_suspend(std::coroutine_handle<> h);
    void await_resume() const noexcept {}
  };
  struct SecondsAwaiter {
    SceneTree* tree;
    double seconds;
    QPointer<QObject> context;
    bool had_context;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h);
    void await_resume() const noexcept {}
  };
  // Resumes at the start of the next process frame (n frames later).
  FrameAwaiter next_frame(QObject* context = nullptr, int n = 1) {
    return FrameAwaiter{this, n, false, QPointer<QObject>(context), context != nullptr};
  }
  // Resumes at the start of the next physics frame.
  FrameAwaiter next_physics_frame(QObject* context = nullptr, int n = 1) {
    return FrameAwaiter{this, n, true, QPointer<QObject>(context), context != nullptr};
  }
  SecondsAwaiter seconds(double s, QObject* context = nullptr) {
    return SecondsAwaiter{this, s, QPointer<QObject>(context), context != nullptr};
  }

  // --- groups
  QList<Node*> get_nodes_in_group(const QString& group) const;
  void call_group(const QString& group, const std::function<void(Node*)>& fn);

  // --- pause
  bool is_paused() const { return _paused; }
  void set_paused(bool paused);

  // --- the loop
  // Runs frames on the Qt event loop until quit().
  void start();
  void stop();
  bool is_running() const { return _running; }
  // One whole frame with the given process delta (tests drive the tree with this).
  void step(double delta);
  // Exactly one physics frame then one process frame of 1/60 s each.
  void step_frames(int n);
  void set_max_fps(int fps) { _max_fps = fps; }
  int max_fps() const { return _max_fps; }
  // While nothing happens (no input, nothing drawn, no coroutine waiting for
  // frames, for IDLE_AFTER_S), the loop runs at most this many frames a
  // second; 0 keeps max_fps always. Input brings the full rate back at once.
  static constexpr double IDLE_AFTER_S = 0.5;
  void set_idle_fps(int fps) { _idle_fps = fps; }
  int idle_fps() const { return _idle_fps; }
  // How far the long work running on this tree is (shown by its views).
  WorkProgress& progress() { return _progress; }

  // Something the user sees or does happened (a view drew, input came).
  void note_activity();
  bool is_idle() const;
  void set_headless(bool h) { _headless = h; }
  bool is_headless() const { return _headless; }
  // Ends the loop and the application with the code (at the end of the frame).
  void quit(int exit_code = 0);
  bool quit_requested() const { return _quit_requested; }
  // For a tree that outlives one run of the program's start-up (the tests' tree).
  void clear_quit_request() { _quit_requested = false; }

  quint64 process_frames() const { return _process_frames; }
  quint64 physics_frames() const { return _physics_frames; }
  double physics_delta() const { return 1.0 / PHYSICS_HZ; }
  double process_time() const { return _process_time; }

  // Input: reverse tree order for input(), then unhandled_input(), until handled.
  void push_input(QEvent* event);
  // The two passes on their own (the input filter runs input() before the
  // controls and unhandled_input() after them); true when a node handled it.
  bool propagate_input(QEvent* event);
  bool propagate_unhandled_input(QEvent* event);

  // Frees nodes queued this frame right now (end-of-frame work).
  void flush_frees();

  // Called by Node when structure or processing switches change.
  void _structure_changed() { _lists_dirty = true; }
  void _node_entered(Node* n);
  void _node_exiting(Node* n);
  void _queue_free(Node* n);

Q_SIGNALS:
  void process_frame();   // start of each process frame, before nodes' process()
  void physics_frame();   // start of each physics frame, before nodes' physics_process()
  // After nodes' physics_process(): physics worlds step here.
  void physics_step(double delta);
  void node_added(engine::Node* node);
  void node_removed(engine::Node* node);
  void scene_changed(engine::Node* scene);
  void draw_requested();
  void quitting(int exit_code);

private:
  void _tick();
  void _physics_frame(double dt);
  void _process_frame(double dt);
  void _flush_deferred();
  void _apply_scene_change();
  void _rebuild_lists();
  void _run_timers(double dt);
  void _resume_waiters(bool physics);

  Node* _root = nullptr;
  Node* _current_scene = nullptr;
  QString _current_scene_name;
  QHash<QString, SceneFactory> _factories;
  bool _scene_change_pending = false;
  QString _pending_scene_name;
  QPointer<Node> _pending_scene_node;

  struct Deferred {
    std::function<void()> fn;
    QPointer<QObject> context;
    bool had_context;
  };
  std::vector<Deferred> _deferred;
  std::vector<QPointer<Node>> _free_queue;
  std::vector<TimerHandle> _timers;

  struct Waiter {
    std::coroutine_handle<> handle;
    int frames;
    QPointer<QObject> context;
    bool had_context;
  };
  std::vector<Waiter> _frame_waiters;
  std::vector<Waiter> _physics_waiters;

  QHash<QString, QList<QPointer<Node>>> _groups;

  std::vector<QPointer<Node>> _process_list;
  std::vector<QPointer<Node>> _physics_list;
  std::vector<QPointer<Node>> _input_list;
  bool _lists_dirty = true;

  QTimer _loop_timer;
  QElapsedTimer _clock;
  qint64 _last_tick_ns = 0;
  double _physics_acc = 0.0;
  int _max_fps = 180;
  int _idle_fps = 0;
  WorkProgress _progress;
  qint64 _last_activity_ns = 0;
  bool _running = false;
  bool _headless = false;
  bool _paused = false;
  bool _quit_requested = false;
  int _exit_code = 0;
  bool _in_frame = false;
  quint64 _process_frames = 0;
  quint64 _physics_frames = 0;
  double _process_time = 0.0;
};

}  // namespace engine
