#pragma once

#include <QString>

// The first error of a script's whole text: lexing, then parsing, then
// compiling. A compiler error has no line and reports 0.
struct ScriptCheck {
  bool ok = true;
  int line = 0;
  QString message;

  // "line <n>: <message>".
  QString panel_text() const { return QStringLiteral("line %1: %2").arg(line).arg(message); }
};

ScriptCheck check_script(const QString& source);
