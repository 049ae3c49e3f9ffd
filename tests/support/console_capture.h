#pragma once

#include "engine/core/console.h"

#include <QStringList>

namespace zvtest {

// Collects console lines for the lifetime of the object.
class ConsoleCapture {
public:
  ConsoleCapture() {
    _id = engine::Console::add_listener([this](const QString& l, engine::LogLevel) { lines << l; });
  }
  ~ConsoleCapture() { engine::Console::remove_listener(_id); }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  bool has(const QString& text) const { return !first(text).isNull(); }
  int count(const QString& text) const {
    int n = 0;
    for (const QString& l : lines) n += l.contains(text) ? 1 : 0;
    return n;
  }
  // The first line holding text, or a null text.
  QString first(const QString& text) const {
    for (const QString& l : lines) {
      if (l.contains(text)) return l;
    }
    return QString();
  }
  QStringList lines;

private:
  int _id = 0;
};

}  // namespace zvtest
