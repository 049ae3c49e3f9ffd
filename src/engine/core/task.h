#pragma once

// A small eager coroutine type for the "await" sequences that span frames.
//
//   engine::Task Foo::run() {
//     co_await tree()->next_frame(this);   // resumes next frame, or never if `this` is gone
//     co_await tree()->seconds(0.5, this);
//     int n = co_await other_task();       // awaiting another Task<int>
//   }
//
// A Task starts at once and runs until its first suspension. Dropping the Task
// object does not cancel it. When an awaited context object is destroyed, the
// coroutine is destroyed instead of resumed, and so is whatever awaits it.

#include <QObject>
#include <QPointer>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace engine {

namespace detail {

struct TaskStateBase {
  bool done = false;
  std::coroutine_handle<> continuation;
};

template <class T> struct TaskState : TaskStateBase {
  std::optional<T> value;
};
template <> struct TaskState<void> : TaskStateBase {};

template <class T> struct PromiseBase {
  std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();

  std::suspend_never initial_suspend() noexcept { return {}; }

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <class P> void await_suspend(std::coroutine_handle<P> h) noexcept {
      auto state = h.promise().state;  // keep alive past destroy()
      state->done = true;
      auto cont = std::exchange(state->continuation, {});
      h.destroy();
      if (cont) cont.resume();
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { std::terminate(); }

  ~PromiseBase() {
    // Destroyed before finishing (cancelled): whoever awaited us can never resume.
    if (state && !state->done) {
      if (auto cont = std::exchange(state->continuation, {})) cont.destroy();
    }
  }
};

}  // namespace detail

template <class T = void> class Task {
public:
  struct promise_type : detail::PromiseBase<T> {
    Task get_return_object() { return Task(this->state); }
    template <class U> void return_value(U&& v) { this->state->value = std::forward<U>(v); }
  };

  bool done() const { return _state && _state->done; }

  bool await_ready() const noexcept { return !_state || _state->done; }
  void await_suspend(std::coroutine_handle<> h) { _state->continuation = h; }
  T await_resume() { return std::move(*_state->value); }

private:
  explicit Task(std::shared_ptr<detail::TaskState<T>> s) : _state(std::move(s)) {}
  std::shared_ptr<detail::TaskState<T>> _state;
};

template <> class Task<void> {
public:
  struct promise_type : detail::PromiseBase<void> {
    Task get_return_object() { return Task(this->state); }
    void return_void() {}
  };

  bool done() const { return _state && _state->done; }

  bool await_ready() const noexcept { return !_state || _state->done; }
  void await_suspend(std::coroutine_handle<> h) { _state->continuation = h; }
  void await_resume() {}

private:
  explicit Task(std::shared_ptr<detail::TaskState<void>> s) : _state(std::move(s)) {}
  std::shared_ptr<detail::TaskState<void>> _state;
};

// Resumes `h` unless `context` was set and has been destroyed; then destroys it.
inline void resume_or_drop(std::coroutine_handle<> h, const QPointer<QObject>& context, bool had_context) {
  if (had_context && context.isNull()) {
    h.destroy();
  } else {
    h.resume();
  }
}

// Awaits one emission of a Qt signal; yields its arguments as a tuple.
//   auto [code] = co_await engine::wait_signal(proc, &Proc::finished, this);
template <class Obj, class... Args>
auto wait_signal(const Obj* sender, void (Obj::*signal)(Args...), QObject* context = nullptr) {
  using Tuple = std::tuple<std::decay_t<Args>...>;
  struct Awaiter {
    const Obj* sender;
    void (Obj::*signal)(Args...);
    QPointer<QObject> context;
    bool had_context;
    std::shared_ptr<std::optional<Tuple>> result = std::make_shared<std::optional<Tuple>>();
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
      auto conn = std::make_shared<QMetaObject::Connection>();
      auto gone = std::make_shared<QMetaObject::Connection>();
      auto res = result;
      auto ctx = context;
      bool had = had_context;
      *conn = QObject::connect(sender, signal, sender, [conn, gone, res, h, ctx, had](Args... args) mutable {
        QObject::disconnect(*conn);
        QObject::disconnect(*gone);
        res->emplace(std::decay_t<Args>(args)...);
        resume_or_drop(h, ctx, had);
      }, Qt::DirectConnection);
      // A sender that dies before emitting never will: drop the waiting coroutine.
      *gone = QObject::connect(sender, &QObject::destroyed, [conn, gone, h]() {
        QObject::disconnect(*conn);
        QObject::disconnect(*gone);
        h.destroy();
      });
    }
    Tuple await_resume() { return result->has_value() ? std::move(**result) : Tuple{}; }
  };
  return Awaiter{sender, signal, QPointer<QObject>(context), context != nullptr};
}

}  // namespace engine
