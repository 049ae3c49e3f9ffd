#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace engine {

enum class LogLevel { Info, Warning, Error };

// Console output of the program. Every line goes to stdout (errors to stderr)
// and to each listener (the Studio's output console, the client log).
class Console {
public:
  using Listener = std::function<void(const QString& line, LogLevel level)>;
  // Returns an id for remove_listener. A listener with a context goes when it dies.
  static int add_listener(Listener fn, QObject* context = nullptr);
  static void remove_listener(int id);
  // Rewrites every line before it is printed or heard (masking of secrets).
  static void set_filter(std::function<QString(const QString&)> filter);
  // Off: lines reach listeners only (quiet test runs).
  static void set_echo(bool on);
  static void write(const QString& line, LogLevel level = LogLevel::Info);
};

inline void print(const QString& line) { Console::write(line, LogLevel::Info); }
inline void print_warning(const QString& line) { Console::write(line, LogLevel::Warning); }
inline void print_error(const QString& line) { Console::write(line, LogLevel::Error); }

}  // namespace engine
