// The Studio's output console at its cap: 10,000 lines logged in one frame
// into a console that already holds 2,000. Times the logging up to the end
// of that frame against its target and checks the view then shows exactly
// the last 2,000 lines.

#include "support/private_home.h"
#include "editor_model/project_signals.h"
#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/windows.h"
#include "shell/bootstrap.h"
#include "studio/editor_ui_builder.h"
#include "studio/output_console.h"
#include "studio/tabs_and_windows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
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

// One frame, with the drawing of the window that follows it.
void frame(engine::SceneTree& tree) {
  QApplication::processEvents();
  tree.step(1.0 / 60.0);
  QApplication::processEvents();
}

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
  PrivateHome home;
  qputenv("ALSOFT_DRIVERS", "null");
  if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  engine::Console::set_echo(false);
  engine::SceneTree tree;
  tree.set_headless(true);
  auto* signals = new ProjectSignals();
  tree.root()->add_child(signals);

  QMainWindow window;
  window.resize(1152, 640);
  window.show();
  engine::ui::Windows::set_main_window(&window);
  tree.register_scene(QString::fromLatin1(Bootstrap::STUDIO_SCENE), [] { return new EditorUIBuilder(); });
  tree.register_scene(QString::fromLatin1(EditorUIBuilder::WORLD_SCENE), []() -> engine::Node* { return nullptr; });
  tree.change_scene(QString::fromLatin1(Bootstrap::STUDIO_SCENE));
  for (int i = 0; i < 3; ++i) frame(tree);
  auto* studio = qobject_cast<EditorUIBuilder*>(tree.current_scene());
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
    frame(tree);
    QElapsedTimer t;
    t.start();
    const int first = next;
    for (int i = 0; i < BURST; ++i) studio->_console_log(QStringLiteral("line %1").arg(next++));
    const double logged = ms_since(t);
    frame(tree);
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
  tree.change_scene_to_node(nullptr);
  frame(tree);
  engine::ui::Windows::set_main_window(nullptr);
  return exact ? 0 : 1;
}
