// One keystroke in a 5,000-line script open in the Studio's script editor:
// the key's handling, which holds the write-back into the world model, the
// live check of the whole text and the recolouring. Prints the median against
// the 16 ms of one frame, and the frame that draws it for comparison.

#include "support/private_home.h"
#include "editor_model/game_main.h"
#include "editor_model/project_signals.h"
#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/windows.h"
#include "shell/bootstrap.h"
#include "studio/code_field.h"
#include "studio/editor_ui_builder.h"
#include "studio/script_check.h"
#include "studio/script_editor.h"
#include "studio/viewport/connector.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMainWindow>
#include <QTextCursor>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int LINES = 5000;
constexpr double TARGET_MS = 16.0;

double ms_since(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

void frame(engine::SceneTree& tree) {
  QApplication::processEvents();
  tree.step(1.0 / 60.0);
  QApplication::processEvents();
}

// A script of the usual mix: locals, calls, strings, comments, loops.
QString big_script() {
  QStringList lines;
  for (int i = 0; lines.size() < LINES; ++i) {
    lines << QStringLiteral("local v%1 = %1 * 2 -- value %1").arg(i)
          << QStringLiteral("if v%1 > 10 then output.print(\"big \" .. v%1) end").arg(i)
          << QStringLiteral("for k = 1, 3 do apperance.col('red') end")
          << QStringLiteral("function f%1(a, b) return a + b end").arg(i);
  }
  return lines.mid(0, LINES).join(QLatin1Char('\n'));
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
  tree.register_scene(QString::fromLatin1(EditorUIBuilder::WORLD_SCENE), []() -> engine::Node* { return new Connector(); });
  tree.change_scene(QString::fromLatin1(Bootstrap::STUDIO_SCENE));
  for (int i = 0; i < 3; ++i) frame(tree);
  auto* studio = qobject_cast<EditorUIBuilder*>(tree.current_scene());
  auto* editor = studio ? qobject_cast<ZolLuaScriptEditor*>(studio->script_editor.object()) : nullptr;
  GameMain* gm = studio ? studio->_get_game_main() : nullptr;
  if (!editor || !gm) {
    std::printf("script editor: the Studio built no editor or world model\n");
    return 1;
  }
  const QString id = gm->add_script(QStringLiteral("Big"), QString(), big_script()).value(QStringLiteral("Id")).toString();
  studio->_on_script_selected(id);
  for (int i = 0; i < 3; ++i) frame(tree);
  CodeField* code = editor->code();
  code->setFocus();
  QTextCursor c = code->textCursor();
  c.setPosition(code->document()->findBlockByNumber(LINES / 2).position());
  code->setTextCursor(c);

  constexpr int RUNS = 15;
  std::vector<double> ms, frames;
  for (int run = 0; run < RUNS; ++run) {
    QElapsedTimer t;
    t.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(code, &press);
    ms.push_back(ms_since(t));
    t.restart();
    frame(tree);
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
    std::printf("live check %.2f ms, write-back %.2f ms, reading the text %.2f ms\n", check, write, ms_since(t));
  }
  bool written = false;
  for (const QVariantMap& r : gm->get_scripts()) {
    if (r.value(QStringLiteral("Id")).toString() == id) {
      written = r.value(QStringLiteral("Source")).toString() == code->toPlainText();
    }
  }
  std::sort(ms.begin(), ms.end());
  std::sort(frames.begin(), frames.end());
  const double median = ms[ms.size() / 2];
  std::printf("script editor: one keystroke in a %d-line script; median of %d runs\n", LINES, RUNS);
  std::printf("%-34s %8.2f ms  target %6.1f ms  ratio %.2f (under 1 meets it)\n", "keystroke handled", median,
              TARGET_MS, median / TARGET_MS);
  std::printf("%-34s %8.2f ms  (the window's own frame, not part of the target)\n", "the frame that draws it",
              frames[frames.size() / 2]);
  std::printf("record holds the typed text: %s\n", written ? "yes" : "NO");
  tree.change_scene_to_node(nullptr);
  frame(tree);
  engine::ui::Windows::set_main_window(nullptr);
  return written ? 0 : 1;
}
