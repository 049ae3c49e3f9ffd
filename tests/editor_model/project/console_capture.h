/*
 * Gathers console lines through a listener that is added on construction and removed by its id on
 * destruction. The queries match case-sensitive substrings; a line holding the text twice still
 * counts once.
 */
#pragma once

#include "engine/core/console.h"

#include <QStringList>

// Collects console lines for the lifetime of the object.
class ConsoleCapture {
public:
  ConsoleCapture() {
    _id = engine::Console::add_listener([this](const QString& l, engine::LogLevel) { lines << l; });
  }
  ~ConsoleCapture() { engine::Console::remove_listener(_id); }
  bool has(const QString& text) const {
    for (const QString& l : lines) {
      if (l.contains(text)) return true;
    }
    return false;
  }
  int count(const QString& text) const {
    int n = 0;
    for (const QString& l : lines) n += l.contains(text) ? 1 : 0;
    return n;
  }
  QStringList lines;

private:
  int _id = 0;
};
