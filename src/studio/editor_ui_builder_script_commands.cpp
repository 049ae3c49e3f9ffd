// Script commands of the explorer and the Add Element popup, and the block
// object a script's test run sees.

#include "studio/editor_ui_builder.h"

#include "editor_model/game_main.h"
#include "engine/core/console.h"
#include "studio/edit/edit_step.h"
#include "studio/edit/edits.h"
#include "studio/viewport/connector.h"
#include "zollua/objects/zollua_api.h"

#include <QPointer>

using engine::print;

// The new script goes through Edits::add_script, so no EditStep is opened here, unlike in the
// delete, cut, paste and duplicate commands below. The script tab is opened last, after the editor
// has been given the script.
void EditorUIBuilder::_on_script_new(const QString& parent_id) {
  if (view_only.refuses()) return;
  GameMain* gm = _get_game_main();
  if (!gm) {
    print(QStringLiteral("❌ GameMain not found for script creation"));
    return;
  }
  const QString id = edits ? edits->add_script(QStringLiteral("New Script"), parent_id) : QString();
  if (ScriptEditorView* editor = script_editor.get()) editor->open_script(id);
  _open_script_tab();
}

namespace {

// What a script command tells, so the explorer changes that row alone.
EditChange script_came_or_went(const QString& added, const QString& removed) {
  // An empty id leaves its list untouched, so one helper serves both directions: ("s1", "") gives
  // added = {s1}, and ("", "s1") gives removed = {s1}. The Scripts part is set in both cases.
  EditChange change;
  if (!added.isEmpty()) change.added = {added};
  if (!removed.isEmpty()) change.removed = {removed};
  change.parts = EditChange::Scripts;
  return change;
}

// After a script went: the editor must not go on editing it.
void forget_script(EditorUIBuilder& b, const QString& script_id) {
  // Only the script that is open right now is dropped. When another one is being edited, the
  // editor and its tab stay as they are.
  ScriptEditorView* editor = b.script_editor.get();
  if (editor && editor->current_script_id() == script_id) {
    editor->clear();
    b._close_script_tab();
  }
}

}  // namespace

// The view-only check comes first, so a refused command neither changes the world nor closes the
// editor's tab.
void EditorUIBuilder::_on_script_delete(const QString& script_id) {
  if (view_only.refuses()) return;
  GameMain* gm = _get_game_main();
  if (gm && edits) {
    // The step lives just for this block and is told of the removal only when remove_script
    // reports success. It has ended before the script editor is cleared below.
    EditStep step(*edits, QStringLiteral("delete script"));
    if (gm->remove_script(script_id)) step.told(script_came_or_went({}, script_id));
  }
  forget_script(*this, script_id);
}

// Works like deletion, except that the script's removal and its copy to the clipboard are one
// call, and the step carries its own name.
void EditorUIBuilder::_on_script_cut(const QString& script_id) {
  if (view_only.refuses()) return;
  GameMain* gm = _get_game_main();
  if (gm && edits) {
    EditStep step(*edits, QStringLiteral("cut script"));
    if (gm->cut_script_to_clipboard(script_id)) step.told(script_came_or_went({}, script_id));
  }
  forget_script(*this, script_id);
}

// Copying opens no edit step and has no view-only check, so it also works while editing is
// refused.
void EditorUIBuilder::_on_script_copy(const QString& script_id) {
  if (GameMain* gm = _get_game_main()) gm->copy_script_to_clipboard(script_id);
}

namespace {

// An empty id means that no script was made; the explorer's focus then stays where it was.
void show_new_script(EditorUIBuilder& b, const QString& id) {
  ExplorerView* ex = b.my_explorer.get();
  if (ex && !id.isEmpty()) ex->focus_object(id);
}

}  // namespace

void EditorUIBuilder::_on_script_paste(const QString& parent_id) {
  if (view_only.refuses()) return;
  GameMain* gm = _get_game_main();
  if (!gm || !edits) return;
  // Declared outside the braces because it must outlive the edit step: the step ends at the
  // closing brace, and only then is the explorer asked to focus the new row.
  QString id;
  {
    EditStep step(*edits, QStringLiteral("paste script"));
    id = gm->paste_script_from_clipboard(parent_id);
    step.told(script_came_or_went(id, {}));
  }
  show_new_script(*this, id);
}

// Follows the same order as pasting: the step is told of the new id and closed, then the copy is
// focused in the explorer.
void EditorUIBuilder::_on_script_duplicate(const QString& script_id) {
  if (view_only.refuses()) return;
  GameMain* gm = _get_game_main();
  if (!gm || !edits) return;
  QString id;
  {
    EditStep step(*edits, QStringLiteral("duplicate script"));
    id = gm->duplicate_script(script_id);
    step.told(script_came_or_went(id, {}));
  }
  show_new_script(*this, id);
}

// --- the block object of a test run

ZolValue EditorUIBuilder::_get_block_for_script(const QString& parent_id) {
  // An empty ZolValue is the answer for a missing world, an empty id or an id that belongs to no
  // block.
  GameMain* gm = _get_game_main();
  if (!gm || parent_id.isEmpty()) return {};
  engine::MeshNode* node = gm->get_block_by_id(parent_id);
  if (!node) return {};
  // The callbacks below are handed on with the block object and may be called later. The guarded
  // pointers turn null when the world, this controller or the block is destroyed, and each
  // callback checks them before use.
  QPointer<GameMain> world(gm);
  QPointer<EditorUIBuilder> self(this);
  QPointer<engine::MeshNode> block(node);
  auto changed = [world, self, block] {
    if (world && block) world->refresh_block_from_meta(block.data());
    if (self) self->_refresh_properties_panel();
  };
  // Each component field looks its entity up when the script reads it.
  auto find = [world, parent_id](const QString& type) -> ZolValue {
    // The id is searched at each call and not kept, so a component added or removed during the run
    // is seen at the next read. If the parent has none of that type, the script gets an empty
    // value.
    if (!world) return {};
    const QString id = world->component_under(type, parent_id);
    return id.isEmpty() ? ZolValue() : ZolLuaAPI::create_component_target(type, world.data(), id);
  };
  return ZolLuaAPI::create_block_target(node, gm->get_block_metadata(node), changed,
                                        BlockComponentProviders::by_type(find));
}

ZolValue EditorUIBuilder::_get_selected_block_target() {
  // With no hub or no selection the result is an empty value, the same as for an unknown block.
  Connector* hub = _ensure_connector();
  if (!hub || hub->get_selected_id().isEmpty()) return {};
  return _get_block_for_script(hub->get_selected_id());
}
