// The undo bracket of the hub's own edits door, over the shared undo
// history, for a hub the Studio has handed no door (its drags are still one
// step each). The Studio's door opens its steps through the Studio shell.

#include "editor_model/undo_history.h"
#include "engine/core/console.h"
#include "studio/viewport/block_lookup.h"
#include "studio/viewport/connector.h"

using engine::print;

namespace {

// The world model re-fits the labels and decals on a block once the
// component nodes offer it.
template <class Model> void refit_components(Model* model, const QString& block_id) {
  if constexpr (requires(Model& m) { m.refresh_component_fit_for_block(block_id); }) {
    if (model) model->refresh_component_fit_for_block(block_id);
  }
}

}  // namespace

bool Connector::_push_undo(const QString& label) {
  if (!game_main) return false;
  UndoHistory::begin(label, *game_main->undo_journal());
  print(QStringLiteral("↩️ Undo begin: ") + label);
  return UndoHistory::has_pending();
}

void Connector::_commit_undo() {
  if (!game_main) return;
  if (UndoHistory::pending_is_recorded()) UndoHistory::end_recorded();
  else UndoHistory::end(game_main->get_world_snapshot());
}

void Connector::refresh_components_for_block(engine::MeshNode* block) {
  if (!game_main || !game_main->is_alive(block) || block->is_queued_for_deletion()) return;
  refit_components(game_main.data(), block_lookup::block_id(block));
}
