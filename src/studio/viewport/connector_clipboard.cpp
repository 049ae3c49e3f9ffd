// The hub's block clipboard commands over the edits door's clipboard, for
// callers that hold their own undo step: the hub keeps the explorer and the
// selection in step.

#include "engine/core/console.h"
#include "studio/viewport/connector.h"

void Connector::copy_blocks_params(const QStringList& ids) {
  if (game_main) edits().clipboard().copy(*game_main, ids);
}

void Connector::copy_block_params(const QString& id) { copy_blocks_params({id}); }

void Connector::cut_blocks(const QStringList& ids) {
  copy_blocks_params(ids);
  for (const QString& id : ids) remove_block(id);
}

void Connector::cut_block(const QString& id) { cut_blocks({id}); }

engine::MeshNode* Connector::paste_block_from_clipboard(const std::optional<engine::vec3>& target) {
  if (!game_main) {
    engine::print(QStringLiteral("📋 Clipboard has no block params"));
    return nullptr;
  }
  const QStringList made = edits().clipboard().paste(*game_main, target);
  if (made.isEmpty()) return nullptr;
  _update_explorer();
  set_multi_selection(made);
  refresh_tool_handles();
  return game_main->get_block_by_id(made.first());
}
