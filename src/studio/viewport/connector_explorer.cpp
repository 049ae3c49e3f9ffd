// The hub's refreshes of the scene explorer: at once, or once at the end of
// the frame however often they are asked for.

#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "studio/viewport/connector.h"

using engine::print;

// Reads entities, scripts and blocks and hands them to the view through the broadest update it
// offers: chunked, then whole, then list by list. Without a world model the entity and script
// lists go out empty. Queued requests end in the same rebuild, with one flag merging those made
// before the deferred call runs.
void Connector::_update_explorer() {
  ExplorerView* view = explorer();
  if (!view) {
    print(QStringLiteral("❌ No explorer reference!"));
    return;
  }
  QVariantList entities;
  QVariantList scripts;
  if (game_main) {
    entities = game_main->get_entities();
    for (const QVariantMap& script : game_main->get_scripts()) scripts.append(script);
  }
  const BlockList& blocks = get_blocks();
  if (view->offers("update_all_chunked")) {
    view->update_all_chunked(entities, scripts, blocks, nullptr);
  } else if (view->offers("update_all")) {
    view->update_all(entities, scripts, blocks);
  } else {
    if (view->offers("update_entities")) view->update_entities(entities);
    if (view->offers("update_scripts")) view->update_scripts(scripts);
    view->update_blocks(blocks);
  }
  print(QStringLiteral("Explorer updated: %1 blocks, %2 entities, %3 scripts")
            .arg(blocks.size())
            .arg(entities.size())
            .arg(scripts.size()));
}

void Connector::_queue_explorer_update() {
  if (_explorer_update_queued) return;
  _explorer_update_queued = true;
  engine::SceneTree* t = tree() ? tree() : engine::SceneTree::instance();
  // With no tree there is nothing to defer to, so the rebuild runs right away.
  if (!t) {
    _explorer_update_queued = false;
    _update_explorer();
    return;
  }
  t->call_deferred(
      [this] {
        // Cleared before the rebuild, so a request made while it runs queues another pass.
        _explorer_update_queued = false;
        _update_explorer();
      },
      this);
}
