// main() of both executables: the Studio build and the Client build
// (ZOLVAR_CLIENT_BUILD). Creates the tree, the process-wide nodes and the
// start scene.

#include "app/dev_harness.h"
#include "client/client_session.h"
#include "editor_model/project_signals.h"
#include "engine/core/console.h"
#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "engine/platform/os.h"
#include "engine/ui/windows.h"
#include "game/game_root.h"
#include "game/game_scene.h"
#include "shell/bootstrap.h"
#include "shell/discord_presence.h"
#include "shell/network_manager.h"
#include "shell/placeholder_scene.h"
#include "shell/settings.h"
#include "world/atmosphere.h"
#include "world/block_script_services.h"

#include <QApplication>
#include <QMainWindow>
#include <cstring>

namespace {

bool has_arg(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], flag) == 0) return true;
  }
  return false;
}

void register_scenes(engine::SceneTree& tree) {
  tree.register_scene(QString::fromLatin1(Bootstrap::START_SCENE), [] { return new Bootstrap(); });
  tree.register_scene(QString::fromLatin1(Bootstrap::GAME_SCENE), [&tree] {
    return GameScene::create(GameServices{ClientSession::find(&tree), NetworkManager::instance(), {}, engine::Os::all_args()});
  });
  // The faces' scenes not built yet stand in with their names.
  for (const char* name : {Bootstrap::STUDIO_SCENE, Bootstrap::CLIENT_MENU_SCENE}) {
    const QString scene = QString::fromLatin1(name);
    if (!tree.has_scene(scene)) tree.register_scene(scene, [scene] { return new PlaceholderScene(scene); });
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A developer harness runs headless, before any window or process-wide node.
  const QString harness = DevHarness::requested(argc, argv);
  const bool headless = has_arg(argc, argv, "--headless") || !harness.isEmpty();
  if (headless) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zolvar"));
  QApplication::setQuitOnLastWindowClosed(false);
#ifdef ZOLVAR_CLIENT_BUILD
  ClientSession::set_client_build(true);
#endif

  engine::SceneTree tree;
  tree.set_headless(headless);
  if (!harness.isEmpty()) {
    register_scenes(tree);
    return DevHarness::run(harness, tree);
  }

  // The one main window; scenes put their content into it.
  std::unique_ptr<QMainWindow> window;
  if (!headless) {
    window = std::make_unique<QMainWindow>();
    window->setWindowTitle(QStringLiteral("Zolvar"));
    window->resize(1280, 720);
    // Shown by the start scene, so a Client that only hands a link over never opens one.
    engine::ui::Windows::set_main_window(window.get());
    QObject::connect(&app, &QApplication::lastWindowClosed, &tree, [&tree] { tree.quit(0); });
  }

  // World scripts' block objects reach the materials and block physics.
  BlockScriptServices::install();
  // Sky and sun follow the user's shadows preference.
  Atmosphere::set_shadows_preference(&Settings::get_shadows);

  // Process-wide nodes, before any scene.
  tree.root()->add_child(new ClientSession());
  tree.root()->add_child(new NetworkManager());
  tree.root()->add_child(new ProjectSignals());
  tree.root()->add_child(new DiscordPresence());

  register_scenes(tree);
  tree.change_scene(QString::fromLatin1(Bootstrap::START_SCENE));
  tree.start();
  const int rc = app.exec();
  return rc;
}
