// The three ways out of the game scene: a fresh offline copy of itself, the
// Client menu, or the Studio.

#include "engine/core/console.h"
#include "engine/core/variant_util.h"
#include "engine/scene/node3d.h"
#include "game/game_root.h"
#include "game/hud.h"
#include "shell/bootstrap.h"
#include "shell/crash_guard.h"
#include "world/world_builder.h"

#include <QGuiApplication>
#include <QWidget>

void GameRoot::disconnect_to_offline() {
  // The fresh scene plays on the world as it stands here.
  _hand_over_world();
  _stop_transport();
  ClientSession* session = _services.session;
  if (session) session->stop_session(true);
  is_online = false;
  remove_all_remote_players();
  if (session) {
    session->mode = QStringLiteral("offline");
    session->world_path.clear();
    session->save_config();
  }
  _switch_scene(QString::fromLatin1(Bootstrap::GAME_SCENE));
}

void GameRoot::leave_to_menu(bool clear_pending) {
  _stop_transport();
  ClientSession* session = _services.session;
  if (session) session->stop_session(true);
  // A play-test ends here: its Studio is still open behind it.
  if (session && session->playtest) {
    _release_mouse();
    CrashGuard::expect_exit(QStringLiteral("play-test left"));
    if (_services.quit) _services.quit();
    else if (tree()) tree()->quit();
    return;
  }
  // The lighting hand-over stays: only a new play from the Studio replaces it.
  WorldBuilder::pending_world_blocks.clear();
  WorldBuilder::pending_world_scripts.clear();
  WorldBuilder::pending_world_entities.clear();
  WorldBuilder::pending_editor_snapshot.clear();
  WorldBuilder::pending_project_path.clear();
  if (session) {
    session->mode = QStringLiteral("offline");
    session->world_path.clear();
    if (clear_pending) {
      session->pending_game_id.clear();
      session->pending_code.clear();
      session->pending_join_code.clear();
    }
    session->save_config();
  }
  _switch_scene(QString::fromLatin1(Bootstrap::CLIENT_MENU_SCENE));
}

void GameRoot::back_to_editor() {
  _stop_transport();
  QVariantMap& snapshot = WorldBuilder::pending_editor_snapshot;
  if (!snapshot.isEmpty()) {
    // What the Studio had before play, not the blocks as they moved since.
    const auto take = [&snapshot](const char* key, QVariantList& into) {
      const QVariant v = snapshot.value(QString::fromLatin1(key));
      if (engine::is_list(v)) into = engine::deep_copy(v).toList();
    };
    take("blocks", WorldBuilder::pending_world_blocks);
    take("scripts", WorldBuilder::pending_world_scripts);
    take("entities", WorldBuilder::pending_world_entities);
    snapshot.clear();
    engine::print(QStringLiteral("🎮 Returning pre-play snapshot: %1 blocks").arg(WorldBuilder::pending_world_blocks.size()));
  } else {
    _hand_over_world();
  }
  engine::print(QStringLiteral("🎮 Returning %1 blocks, %2 scripts, %3 entities to editor")
                    .arg(WorldBuilder::pending_world_blocks.size())
                    .arg(WorldBuilder::pending_world_scripts.size())
                    .arg(WorldBuilder::pending_world_entities.size()));
  _switch_scene(QString::fromLatin1(Bootstrap::STUDIO_SCENE));
}

void GameRoot::_hand_over_world() {
  WorldBuilder::pending_world_blocks = WorldBuilder::collect_blocks_from_nodes(world_root());
  WorldBuilder::pending_world_scripts = engine::deep_copy(QVariant(_world_scripts)).toList();
  WorldBuilder::pending_world_entities = engine::deep_copy(QVariant(_world_entities)).toList();
}

void GameRoot::_stop_transport() {
  if (_services.transport) _services.transport->stop();
}

void GameRoot::_release_mouse() {
  _pointer->release();
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
}

// Every exit ends alike: the pointer free, the crash guard told, the HUD hidden.
void GameRoot::_switch_scene(const QString& scene) {
  _release_mouse();
  CrashGuard::begin_scene_switch();
  if (Hud* h = hud()) h->set_visible(false);
  if (tree()) tree()->change_scene(scene);
}
