/*
 * Shows a scene's name as the main window's central widget and sets the matching rich presence.
 * Presence comes first in ready, so it is set even when there is no main window.
 */
#include "shell/placeholder_scene.h"

#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/windows.h"
#include "shell/bootstrap.h"
#include "shell/discord_presence.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

namespace {
QMainWindow* main_window() { return qobject_cast<QMainWindow*>(engine::ui::Windows::main_window()); }
}  // namespace

PlaceholderScene::PlaceholderScene(const QString& scene_name, DiscordPresence* presence)
    : engine::Node(QStringLiteral("Placeholder")), _scene_name(scene_name), _presence(presence) {}

// The window owns the label once it is the central widget; if the window has already deleted it,
// the QPointer is null and this does nothing.
PlaceholderScene::~PlaceholderScene() { delete _label.data(); }

void PlaceholderScene::ready() {
  engine::print(QStringLiteral("🧩 Placeholder scene: ") + _scene_name);
  _show_presence();
  QMainWindow* window = main_window();
  if (!window) return;
  _label = new QLabel(_scene_name);
  // Markup in a scene name is shown as written instead of being rendered.
  _label->setTextFormat(Qt::PlainText);
  _label->setAlignment(Qt::AlignCenter);
  _label->setObjectName(QStringLiteral("PlaceholderLabel"));
  window->setCentralWidget(_label);
}

void PlaceholderScene::_show_presence() {
  if (!_presence) return;
  if (_scene_name == QLatin1String(Bootstrap::CLIENT_MENU_SCENE)) {
    _presence->start();
    _presence->set_menu();
  } else if (_scene_name == QLatin1String(Bootstrap::STUDIO_SCENE)) {
    _presence->start_studio();
    _presence->set_studio();
  }
}
