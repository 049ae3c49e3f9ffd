// Play and its return, carried out by PlayLauncher over the hub's world
// model; the root's own part is the explorer's refresh after a return.

#include "studio/editor_ui_builder.h"

#include "editor_model/game_main.h"
#include "engine/core/console.h"
#include "engine/platform/os.h"
#include "studio/client_finder.h"
#include "studio/play_launcher.h"
#include "studio/project_controller.h"
#include "studio/viewport/connector.h"

#include <QPointer>

using engine::print;

// Connects the root to PlayLauncher, which starts the game and brings the world back afterwards.
// _make_play_launcher must run before play_game or _restore_pending_world, since both use _play
// without a test. After a return the launcher calls after_return, which waits for the explorer and
// then fills it from the world model.
QString EditorUIBuilder::_find_client_binary() {
  return ClientFinder::find(engine::Os::executable_path(), engine::Os::get_environment(QStringLiteral("HOME")));
}

void EditorUIBuilder::play_game() { _play->play_game(); }

// ---------------------------------------------------------------- return

void EditorUIBuilder::_restore_pending_world() { _play->restore_pending_world(); }

void EditorUIBuilder::_make_play_launcher() {
  PlayLauncher::Services s;
  // Asked anew at each call, so the launcher works on the world the hub holds at that moment.
  s.world = [this]() -> GameMain* {
    Connector* hub = _ensure_connector();
    return hub ? hub->get_game_main() : nullptr;
  };
  // An empty optional means there is no hub, which keeps that case apart from a real time of 0.0,
  // midnight.
  s.time_of_day = [this]() -> std::optional<double> {
    Connector* hub = _ensure_connector();
    if (!hub) return std::nullopt;
    return hub->get_time_of_day();
  };
  s.find_client = [this] { return _find_client_binary(); };
  s.log = [this](const QString& text) { _console_log(text); };
  s.toast = [this](const QString& text) { _show_toast(text); };
  s.before_return = [this] { _project->expect_play_return(); };
  s.after_return = [this] { _refresh_explorer_after_restore_later(); };
  _play = std::make_unique<PlayLauncher>(std::move(s));
}

// A coroutine, so waiting for the explorer does not block the editor. Without a scene tree there
// are no frames to wait for and it ends at once.
engine::Task<> EditorUIBuilder::_refresh_explorer_after_restore_later() {
  engine::SceneTree* t = tree();
  if (!t) co_return;
  // The explorer is built a frame after start-up.
  while (!my_explorer.get()) {
    co_await t->next_frame(this);
  }
  _refresh_explorer_after_restore();
  // The second refresh one frame later takes in whatever reached the world model after the first.
  co_await t->next_frame(this);
  _refresh_explorer_after_restore();
}

void EditorUIBuilder::_refresh_explorer_after_restore() {
  ExplorerView* ex = my_explorer.get();
  GameMain* gm = _get_game_main();
  if (!ex || !gm) return;
  // The list is built anew because update_all takes the explorer's own list type.
  ExplorerView::BlockList blocks;
  for (engine::MeshNode* b : gm->get_blocks()) blocks.append(b);
  // When the world model has no blocks the hub's are used instead, so the tree still shows what
  // the scene holds.
  if (blocks.isEmpty()) {
    if (Connector* hub = _ensure_connector()) blocks = hub->get_blocks();
  }
  const QVariantList entities = gm->get_entities();
  const QVariantList scripts = gm->script_entries();
  print(QStringLiteral("🌳 Explorer restore refresh: blocks=%1 entities=%2 scripts=%3")
            .arg(blocks.size())
            .arg(entities.size())
            .arg(scripts.size()));
  ex->update_all(entities, scripts, blocks);
}
