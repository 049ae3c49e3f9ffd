// The Studio's output console at its cap: 10,000 lines logged in one frame
// into a console that already holds 2,000. Times the logging up to the end
// of that frame against its target and checks the view then shows exactly
// the last 2,000 lines.

#include "support/studio_window.h"
#include "studio/output_console.h"
#include "studio/tabs_and_windows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int BURST = 10000;
constexpr double FRAME_TARGET_MS = 100.0;

double ms_since(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// The view shows exactly the held entries, the oldest first.
bool view_matches(ZolLuaConsole* c, const QString& first, const QString& last) {
  const QTextDocument* doc = c->view()->document();
  if (c->entries().size() != ZolLuaConsole::MAX_LINES) return false;
  // Each line ends with a break, so one empty block follows the last.
  if (doc->blockCount() != ZolLuaConsole::MAX_LINES + 1) return false;
  return doc->firstBlock().text().endsWith(QStringLiteral("] ") + first) &&
         doc->lastBlock().previous().text().endsWith(QStringLiteral("] ") + last);
}

}  // namespace

int main(int argc, char** argv) {
  StudioBenchEnvironment env;
  QApplication app(argc, argv);
  StudioWindow w([]() -> engine::Node* { return nullptr; });
  EditorUIBuilder* studio = w.studio;
  auto* tabs = studio ? qobject_cast<EditorTabsAndWindows*>(studio->tabs_and_windows.object()) : nullptr;
  ZolLuaConsole* console = tabs ? tabs->console.data() : nullptr;
  if (!console || !console->is_built()) {
    std::printf("output console: the Studio built no console\n");
    return 1;
  }
  studio->_open_console();  // docked and shown, so the frame also draws it

  constexpr int RUNS = 5;
  std::vector<double> ms;
  bool exact = true;
  int next = 0;
  for (int run = 0; run < RUNS; ++run) {
    while (console->entries().size() < ZolLuaConsole::MAX_LINES) {
      studio->_console_log(QStringLiteral("line %1").arg(next++));
    }
    w.frame();
    QElapsedTimer t;
    t.start();
    const int first = next;
    for (int i = 0; i < BURST; ++i) studio->_console_log(QStringLiteral("line %1").arg(next++));
    const double logged = ms_since(t);
    w.frame();
    ms.push_back(ms_since(t));
    if (run == 0 && qEnvironmentVariableIsSet("ZV_BENCH_DETAIL")) {
      std::printf("logging %.2f ms, the frame after it %.2f ms\n", logged, ms.back() - logged);
    }
    exact = exact && view_matches(console, QStringLiteral("line %1").arg(first + BURST - ZolLuaConsole::MAX_LINES),
                                  QStringLiteral("line %1").arg(next - 1));
  }
  std::sort(ms.begin(), ms.end());
  const double median = ms[ms.size() / 2];
  std::printf("output console: %d lines in one frame into a full console of %d; median of %d runs\n", BURST,
              ZolLuaConsole::MAX_LINES, RUNS);
  std::printf("%-34s %8.2f ms  target %6.1f ms  ratio %.2f (under 1 meets it)\n", "logging up to the frame's end", median,
              FRAME_TARGET_MS, median / FRAME_TARGET_MS);
  std::printf("view holds exactly the last %d lines: %s\n", ZolLuaConsole::MAX_LINES, exact ? "yes" : "NO");
  return exact ? 0 : 1;
}
