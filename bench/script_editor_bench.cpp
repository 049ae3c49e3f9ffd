// One keystroke in a 5,000-line script open in the Studio's script editor:
// the key's handling, which holds the write-back into the world model, the
// live check of the whole text and the recolouring. Prints the median against
// the 16 ms of one frame, and the frame that draws it for comparison.

#include "support/studio_window.h"
#include "editor_model/game_main.h"
#include "studio/code_field.h"
#include "studio/script_check.h"
#include "studio/script_editor.h"
#include "studio/viewport/connector.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextCursor>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int LINES = 5000;
constexpr double TARGET_MS = 16.0;

double ms_since(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// A script of the usual mix: locals, calls, strings, comments, loops.
QString big_script() {
  QStringList lines;
  for (int i = 0; lines.size() < LINES; ++i) {
    // Each pass adds four lines, so 5,000 lines take 1,250 passes. arg() fills every %1 at once:
    // pass 7 starts with "local v7 = 7 * 2 -- value 7".
    lines << QStringLiteral("local v%1 = %1 * 2 -- value %1").arg(i)
          << QStringLiteral("if v%1 > 10 then output.print(\"big \" .. v%1) end").arg(i)
          << QStringLiteral("for k = 1, 3 do apperance.col('red') end")
          << QStringLiteral("function f%1(a, b) return a + b end").arg(i);
  }
  // Cuts the surplus when LINES is no multiple of four; the join leaves no line break after the
  // last line.
  return lines.mid(0, LINES).join(QLatin1Char('\n'));
}

}  // namespace

int main(int argc, char** argv) {
  StudioBenchEnvironment env;
  QApplication app(argc, argv);
  StudioWindow w([]() -> engine::Node* { return new Connector(); });
  EditorUIBuilder* studio = w.studio;
  // Null both when there is no studio and when the object is of another type, so one test of
  // editor covers both cases.
  auto* editor = studio ? qobject_cast<ZolLuaScriptEditor*>(studio->script_editor.object()) : nullptr;
  GameMain* gm = studio ? studio->_get_game_main() : nullptr;
  if (!editor || !gm) {
    std::printf("script editor: the Studio built no editor or world model\n");
    return 1;
  }
  // The id returned here opens the script in the editor and later finds its record again among all
  // the scripts.
  const QString id = gm->add_script(QStringLiteral("Big"), QString(), big_script()).value(QStringLiteral("Id")).toString();
  studio->_on_script_selected(id);
  for (int i = 0; i < 3; ++i) w.frame();
  CodeField* code = editor->code();
  code->setFocus();
  QTextCursor c = code->textCursor();
  // Block numbers start at 0, so this is the start of the 2,501st line, with about half the text
  // after it. textCursor() hands out a copy, so the move takes effect only through setTextCursor.
  c.setPosition(code->document()->findBlockByNumber(LINES / 2).position());
  code->setTextCursor(c);

  constexpr int RUNS = 15;
  std::vector<double> ms, frames;
  for (int run = 0; run < RUNS; ++run) {
    QElapsedTimer t;
    t.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    // sendEvent returns only after the key has been handled, so the time holds all the work done
    // inside that call; work put off to a later turn of the event loop falls outside it.
    QApplication::sendEvent(code, &press);
    ms.push_back(ms_since(t));
    t.restart();
    w.frame();
    frames.push_back(ms_since(t));
  }
  if (qEnvironmentVariableIsSet("ZV_BENCH_DETAIL")) {
    const QString text = code->toPlainText();
    QElapsedTimer t;
    t.start();
    check_script(text);
    const double check = ms_since(t);
    t.restart();
    gm->update_script(id, {{QStringLiteral("Source"), text}});
    const double write = ms_since(t);
    t.restart();
    (void)code->toPlainText();
    // ms_since(t) is evaluated before printf runs, so the printing is not counted.
    std::printf("live check %.2f ms, write-back %.2f ms, reading the text %.2f ms\n", check, write, ms_since(t));
  }
  // Stays false when no record carries the id, which ends in exit code 1.
  bool written = false;
  for (const QVariantMap& r : gm->get_scripts()) {
    if (r.value(QStringLiteral("Id")).toString() == id) {
      written = r.value(QStringLiteral("Source")).toString() == code->toPlainText();
    }
  }
  std::sort(ms.begin(), ms.end());
  std::sort(frames.begin(), frames.end());
  // With 15 sorted runs this is index 7, the middle one.
  const double median = ms[ms.size() / 2];
  std::printf("script editor: one keystroke in a %d-line script; median of %d runs\n", LINES, RUNS);
  std::printf("%-34s %8.2f ms  target %6.1f ms  ratio %.2f (under 1 meets it)\n", "keystroke handled", median,
              TARGET_MS, median / TARGET_MS);
  std::printf("%-34s %8.2f ms  (the window's own frame, not part of the target)\n", "the frame that draws it",
              frames[frames.size() / 2]);
  std::printf("record holds the typed text: %s\n", written ? "yes" : "NO");
  // A median over the target shows only in the printed ratio and leaves the exit code alone.
  return written ? 0 : 1;
}
