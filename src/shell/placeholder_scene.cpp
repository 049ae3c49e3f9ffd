#include "shell/placeholder_scene.h"

#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/windows.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

namespace {
QMainWindow* main_window() { return qobject_cast<QMainWindow*>(engine::ui::Windows::main_window()); }
}  // namespace

PlaceholderScene::PlaceholderScene(const QString& scene_name)
    : engine::Node(QStringLiteral("Placeholder")), _scene_name(scene_name) {}

PlaceholderScene::~PlaceholderScene() { delete _label.data(); }

void PlaceholderScene::ready() {
  engine::print(QStringLiteral("🧩 Placeholder scene: ") + _scene_name);
  QMainWindow* window = main_window();
  if (!window) return;
  _label = new QLabel(_scene_name);
  _label->setTextFormat(Qt::PlainText);
  _label->setAlignment(Qt::AlignCenter);
  _label->setObjectName(QStringLiteral("PlaceholderLabel"));
  window->setCentralWidget(_label);
}
