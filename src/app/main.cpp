// main() of both executables: the Studio build and the Client build
// (ZOLVAR_CLIENT_BUILD). Creates the tree, the process-wide nodes and the
// start scene.

#include "app/dev_harness.h"
#include "client/client_menu.h"
#include "client/client_session.h"
#include "client/client_updater.h"
#include "client/editor_updater.h"
#include "editor_model/project_signals.h"
#include "engine/core/console.h"
#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_filter.h"
#include "engine/platform/os.h"
#include "engine/ui/windows.h"
#include "game/game_root.h"
#include "game/game_scene.h"
#include "game/mobile_controls.h"
#include "shell/bootstrap.h"
#include "shell/crash_guard.h"
#include "shell/discord_presence.h"
#include "shell/network_manager.h"
#include "shell/settings.h"
#include "studio/editor_ui_builder.h"
#include "studio/viewport/connector.h"
#include "world/asset_loader.h"
#include "world/atmosphere.h"
#include "world/block_script_services.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <cstring>

namespace {

bool has_arg(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], flag) == 0) return true;
  }
  return false;
}

// The process-wide services, made by main() and handed to the scenes that use
// them, so that no scene has to look one up by name.
struct Services {
  ClientSession* session = nullptr;
  NetworkManager* network = nullptr;
  ProjectSignals* project_signals = nullptr;
  DiscordPresence* presence = nullptr;
  // Installed under the root and started by the start scene.
  QPointer<CrashGuard> crash_guard;
  // Key and mouse events of the window reach the tree before the controls.
  engine::InputFilter* input = nullptr;
};

void register_scenes(engine::SceneTree& tree, const Services& services) {
  tree.register_scene(QString::fromLatin1(Bootstrap::START_SCENE),
                      [services] { return new Bootstrap(services.session, services.crash_guard); });
  tree.register_scene(QString::fromLatin1(Bootstrap::GAME_SCENE), [services] {
    // A world's uploaded images and sounds come from the site the Client uses.
    if (services.session) AssetLoader::set_base_url(services.session->site_url);
    const QPointer<DiscordPresence> presence = services.presence;
    auto set_playing = [presence](const QString& title, const QString& mode, int players) {
      if (presence) presence->set_playing(title, mode, players);
    };
    auto apply_presence = [presence] {
      if (presence) presence->apply_settings();
    };
    return GameScene::create(GameServices{services.session, services.network, set_playing, engine::Os::all_args(),
                                         services.input, apply_presence});
  });
  tree.register_scene(QString::fromLatin1(Bootstrap::STUDIO_SCENE), [services] {
    auto* studio = new EditorUIBuilder();
    studio->set_input_filter(services.input);
    studio->set_crash_guard(services.crash_guard);
    studio->set_network(services.network);
    return studio;
  });
  tree.register_scene(QString::fromLatin1(EditorUIBuilder::WORLD_SCENE), [] { return new Connector(); });
  tree.register_scene(QString::fromLatin1(Bootstrap::CLIENT_MENU_SCENE),
                      [services] { return new Client(services.session, services.presence); });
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
  StartSession::set_client_build(true);
#endif

  engine::SceneTree tree;
  tree.set_headless(headless);
  if (!harness.isEmpty()) {
    register_scenes(tree, Services());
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
  Services services;
  services.session = new ClientSession();
  services.network = new NetworkManager();
  services.session->set_transport(services.network);
  services.project_signals = new ProjectSignals();
  services.presence = new DiscordPresence();
  services.crash_guard = new CrashGuard();
  tree.root()->add_child(services.session);
  // Both updaters read the session's mode and forwarding as they start; only one acts.
  tree.root()->add_child(new ClientUpdater(services.session));
  tree.root()->add_child(new EditorUpdater(services.session));
  // Relaunched through the Linux wrapper: nothing more happens in this process.
  if (tree.quit_requested()) {
    delete services.network;
    delete services.project_signals;
    delete services.presence;
    delete services.crash_guard;
    return 0;
  }
  tree.root()->add_child(services.network);
  tree.root()->add_child(services.project_signals);
  tree.root()->add_child(services.presence);
  // Touch controls follow whichever scene has a player; built only when wanted.
  tree.root()->add_child(new MobileControls(MobileControls::wanted(engine::Os::cmdline_args()), window.get()));

  engine::InputFilter input(&tree);
  input.install();
  services.input = &input;

  register_scenes(tree, services);
  tree.change_scene(QString::fromLatin1(Bootstrap::START_SCENE));
  tree.start();
  const int rc = app.exec();
  // A start that never got as far as the guard (a link handed over) leaves it unowned.
  if (services.crash_guard && !services.crash_guard->parent_node()) delete services.crash_guard;
  return rc;
}
