/*
 * Assembles the game's node tree in one call: a root with its world and sun nodes and a HUD. The
 * HUD gets its panels as factories, so they are made when it asks for them. Without a QMainWindow
 * the same tree is returned with no view attached.
 */
#include "game/game_scene.h"

#include "client/chat_panel.h"
#include "client/game_menu.h"
#include "client/player_list_panel.h"
#include "engine/render/viewport3d.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/node3d.h"
#include "engine/ui/windows.h"
#include "game/dev_console.h"
#include "game/game_root.h"
#include "game/hud.h"

#include <QMainWindow>

GameRoot* GameScene::create(const GameServices& services) {
  auto* root = new GameRoot(services);
  root->add_child(new engine::Node3D(QString::fromLatin1(GameRoot::WORLD_NODE)));
  root->add_child(new engine::DirectionalLight(QString::fromLatin1(GameRoot::SUN_NODE)));
  Hud::Overlays overlays;
  overlays.game_menu = [] { return new GameMenu(); };
  overlays.chat_panel = [] { return new ChatPanel(); };
  overlays.players_panel = [] { return new PlayerListPanel(); };
  overlays.dev_console = [root, services] {
    return new DevConsole(DevConsole::Services{root, services.session, services.transport, {}});
  };
  auto* hud = new Hud(QString::fromLatin1(Hud::NODE_NAME), std::move(overlays));
  hud->set_transport(services.transport);
  root->add_child(hud);
  // Root and HUD must share this one view. setCentralWidget gives its ownership to the window and
  // deletes the central widget that was there before.
  if (auto* window = qobject_cast<QMainWindow*>(engine::ui::Windows::main_window())) {
    auto* view = new engine::Viewport3D();
    view->setObjectName(QStringLiteral("GameView"));
    window->setCentralWidget(view);
    root->set_view(view);
    hud->set_host(view);
  }
  return root;
}
