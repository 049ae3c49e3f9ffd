// Script commands of the explorer and the Add Element popup, and the block
// object a script's test run sees.

#include "studio/editor_ui_builder.h"

#include "editor_model/game_main.h"
#include "engine/core/console.h"
#include "studio/viewport/connector.h"
#include "zollua/objects/zollua_api.h"

#include <QPointer>

using engine::print;

namespace {

const QString S_ID = QStringLiteral("Id");

}  // namespace

void EditorUIBuilder::_on_script_new(const QString& parent_id) {
  if (_refuses_edit()) return;
  GameMain* gm = _get_game_main();
  if (!gm) {
    print(QStringLiteral("❌ GameMain not found for script creation"));
    return;
  }
  _push_undo(QStringLiteral("new script"));
  const QString id = gm->add_script(QStringLiteral("New Script"), parent_id).value(S_ID).toString();
  _finish_undo();
  _refresh_scripts_in_explorer();
  if (ScriptEditorView* editor = script_editor.get()) editor->open_script(id);
  _open_script_tab();
}

namespace {

// After a script went: the editor must not go on editing it.
void forget_script(EditorUIBuilder& b, const QString& script_id) {
  b._refresh_scripts_in_explorer();
  ScriptEditorView* editor = b.script_editor.get();
  if (editor && editor->current_script_id() == script_id) {
    editor->clear();
    b._close_script_tab();
  }
}

}  // namespace

void EditorUIBuilder::_on_script_delete(const QString& script_id) {
  if (_refuses_edit()) return;
  if (GameMain* gm = _get_game_main()) {
    _push_undo(QStringLiteral("delete script"));
    gm->remove_script(script_id);
    _finish_undo();
  }
  forget_script(*this, script_id);
}

void EditorUIBuilder::_on_script_cut(const QString& script_id) {
  if (_refuses_edit()) return;
  if (GameMain* gm = _get_game_main()) {
    _push_undo(QStringLiteral("cut script"));
    gm->cut_script_to_clipboard(script_id);
    _finish_undo();
  }
  forget_script(*this, script_id);
}

void EditorUIBuilder::_on_script_copy(const QString& script_id) {
  if (GameMain* gm = _get_game_main()) gm->copy_script_to_clipboard(script_id);
}

namespace {

void show_new_script(EditorUIBuilder& b, const QString& id) {
  b._refresh_scripts_in_explorer();
  ExplorerView* ex = b.my_explorer.get();
  if (ex && !id.isEmpty()) ex->focus_object(id);
}

}  // namespace

void EditorUIBuilder::_on_script_paste(const QString& parent_id) {
  if (_refuses_edit()) return;
  GameMain* gm = _get_game_main();
  if (!gm) return;
  _push_undo(QStringLiteral("paste script"));
  const QString id = gm->paste_script_from_clipboard(parent_id);
  _finish_undo();
  show_new_script(*this, id);
}

void EditorUIBuilder::_on_script_duplicate(const QString& script_id) {
  if (_refuses_edit()) return;
  GameMain* gm = _get_game_main();
  if (!gm) return;
  _push_undo(QStringLiteral("duplicate script"));
  const QString id = gm->duplicate_script(script_id);
  _finish_undo();
  show_new_script(*this, id);
}

// --- the block object of a test run

ZolValue EditorUIBuilder::_get_block_for_script(const QString& parent_id) {
  GameMain* gm = _get_game_main();
  if (!gm || parent_id.isEmpty()) return {};
  engine::MeshNode* node = gm->get_block_by_id(parent_id);
  if (!node) return {};
  QPointer<GameMain> world(gm);
  QPointer<EditorUIBuilder> self(this);
  QPointer<engine::MeshNode> block(node);
  auto changed = [world, self, block] {
    if (world && block) world->refresh_block_from_meta(block.data());
    if (self) self->_refresh_properties_panel();
  };
  // Each component field looks its entity up when the script reads it.
  auto find = [world, parent_id](const QString& type) -> ZolValue {
    if (!world) return {};
    const QString id = world->component_under(type, parent_id);
    return id.isEmpty() ? ZolValue() : ZolLuaAPI::create_component_target(type, world.data(), id);
  };
  return ZolLuaAPI::create_block_target(node, gm->get_block_metadata(node), changed,
                                        BlockComponentProviders::by_type(find));
}

ZolValue EditorUIBuilder::_get_selected_block_target() {
  Connector* hub = _ensure_connector();
  if (!hub || hub->get_selected_id().isEmpty()) return {};
  return _get_block_for_script(hub->get_selected_id());
}
