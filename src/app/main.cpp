// main() of both executables: the Studio build and the Client build
// (ZOLVAR_CLIENT_BUILD). Creates the tree and opens the start scene.

#include "engine/core/console.h"
#include "engine/core/node.h"
#include "engine/core/scene_tree.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <cstring>

namespace {

bool has_arg(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], flag) == 0) return true;
  }
  return false;
}

// Shown until the faces' own scenes exist.
class PlaceholderScene : public engine::Node {
public:
  PlaceholderScene() : engine::Node(QStringLiteral("Placeholder")) {}
  void ready() override {
    if (tree()->is_headless()) return;
    _window = new QMainWindow();
    _window->setWindowTitle(QStringLiteral("Zolvar"));
    auto* label = new QLabel(QStringLiteral("Zolvar"), _window);
    label->setAlignment(Qt::AlignCenter);
    _window->setCentralWidget(label);
    _window->resize(1280, 720);
    _window->show();
    QObject::connect(qApp, &QApplication::lastWindowClosed, this, [this] { tree()->quit(0); });
  }
  ~PlaceholderScene() override { delete _window; }

private:
  QMainWindow* _window = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  const bool headless = has_arg(argc, argv, "--headless");
  if (headless) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zolvar"));
  QApplication::setQuitOnLastWindowClosed(false);

  engine::SceneTree tree;
  tree.set_headless(headless);
  tree.register_scene(QStringLiteral("Placeholder"), [] { return new PlaceholderScene(); });
  tree.change_scene(QStringLiteral("Placeholder"));
  tree.start();
  return app.exec();
}
