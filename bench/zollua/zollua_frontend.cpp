// Lexes, parses and compiles a 2,000-line script; prints microseconds per 1,000 lines.
// The Studio runs the three stages on every change of a script, so 2,000 lines
// must stay under 5 ms.
#include "zollua/zollua_compiler.h"
#include "zollua/zollua_lexer.h"
#include "zollua/zollua_parser.h"

#include <QElapsedTimer>
#include <QString>
#include <algorithm>
#include <cstdio>

namespace {

// Repeats the 20 lines below in order, so 2,000 lines are 100 whole copies. A count that is not a
// multiple of 20 can cut a block open: 2,003 lines would end just after "local function step(a,
// b)", which does not parse.
QString make_script(int lines) {
  static const char* const chunk[] = {
    "local count = 0",
    "local names = {\"alpha\", \"beta\", gamma = 3, [5] = \"five\"}",
    "local function step(a, b)",
    "  local s = a * 2 + b / 3 - (a % 5) .. \"x\"",
    "  if a < b and not (a == 3) then",
    "    count = count + 1",
    "  elseif a > 10 or b >= 2 then",
    "    output.print(\"big \" .. tostring(a))",
    "  else",
    "    s = string.sub(s, 1, 3)",
    "  end",
    "  return s",
    "end",
    "for i = 1, 10 do step(i, i * 2) end",
    "for k, v in pairs(names) do names[k] = v end",
    "function OnClick() script.parent:col(\"red\") wait(0.5) end",
    "while count > 100 do count = count - 1 end",
    "local obj = world:FindFirstChild(\"Door\", true)",
    "if obj then obj.Transparency = 0.5 end",
    "-- a comment line",
  };
  const int n = int(sizeof chunk / sizeof chunk[0]);
  QString s;
  for (int i = 0; i < lines; ++i) {
    s += QString::fromLatin1(chunk[i % n]);
    s += QLatin1Char('\n');
  }
  return s;
}

}  // namespace

int main() {
  const int lines = 2000;
  const QString src = make_script(lines);
  // Larger than any real time, so the first round always replaces it.
  double best_us = 1e30;
  for (int round = 0; round < 50; ++round) {
    QElapsedTimer t;
    t.start();
    LuaLexResult lex = ZolLuaLexer().tokenize(src);
    LuaParseResult tree = ZolLuaParser().parse(lex.tokens);
    LuaCompileResult code = ZolLuaCompiler().compile(tree.program);
    const double us = double(t.nsecsElapsed()) / 1000.0;
    // Checked after the clock is read, so the checks cost nothing in the figure. One failed stage
    // ends the whole bench.
    if (!lex.ok() || !tree.ok() || !code.ok()) {
      std::printf("script failed: %s %s\n", qPrintable(tree.error), qPrintable(code.error));
      return 1;
    }
    // The minimum drops rounds slowed by other work on the machine.
    best_us = std::min(best_us, us);
  }
  // A best of 4,000 us prints 2,000 us per 1,000 lines and "ok". Going over the budget changes
  // only the text; the exit status stays 0.
  std::printf("zollua_frontend: %d lines in %.0f us (best of 50); %.0f us per 1000 lines; "
              "budget 5000 us for 2000 lines: %s\n",
              lines, best_us, best_us * 1000.0 / lines, best_us < 5000 ? "ok" : "OVER");
  return 0;
}
