#include "engine/core/console.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <cstdio>
#include <vector>

namespace engine {

namespace {
struct Entry {
  int id;
  Console::Listener fn;
  QPointer<QObject> context;
  bool had_context;
};
struct State {
  std::vector<Entry> listeners;
  std::function<QString(const QString&)> filter;
  int next_id = 1;
  bool echo = true;
  int depth = 0;
};
State& state() {
  static State s;
  return s;
}
}  // namespace

int Console::add_listener(Listener fn, QObject* context) {
  State& s = state();
  const int id = s.next_id++;
  s.listeners.push_back(Entry{id, std::move(fn), QPointer<QObject>(context), context != nullptr});
  return id;
}

void Console::remove_listener(int id) {
  auto& v = state().listeners;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (it->id == id) {
      v.erase(it);
      return;
    }
  }
}

void Console::set_filter(std::function<QString(const QString&)> filter) { state().filter = std::move(filter); }
void Console::set_echo(bool on) { state().echo = on; }

void Console::write(const QString& raw, LogLevel level) {
  // Listeners are widgets and capture lists of the main thread, and the state
  // here is unguarded: a line written on a worker is handed over to be
  // printed and heard there.
  if (QCoreApplication* app = QCoreApplication::instance(); app && QThread::currentThread() != app->thread()) {
    QMetaObject::invokeMethod(app, [raw, level] { write(raw, level); }, Qt::QueuedConnection);
    return;
  }
  State& s = state();
  const QString line = s.filter ? s.filter(raw) : raw;
  if (s.echo) {
    const QByteArray utf8 = line.toUtf8();
    FILE* out = level == LogLevel::Error ? stderr : stdout;
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), out);
    std::fputc('\n', out);
    std::fflush(out);
  }
  // A listener that prints must not recurse for ever.
  if (s.depth > 2) return;
  ++s.depth;
  const auto listeners = s.listeners;
  for (const auto& e : listeners) {
    if (e.had_context && e.context.isNull()) continue;
    if (e.fn) e.fn(line, level);
  }
  --s.depth;
  auto& v = s.listeners;
  v.erase(std::remove_if(v.begin(), v.end(), [](const Entry& e) { return e.had_context && e.context.isNull(); }),
          v.end());
}

}  // namespace engine
