/*
 * Turns what the editor hotkeys ask for into calls on the functions the root handed in. Commands
 * of the root go through run(), which skips an unset one, while model and clipboard commands fetch
 * EditorModelOps first and do nothing without it. Queries fetch the hub, explorer, world or model
 * commands anew at each call and give an empty or false answer when there is none, so the hotkeys
 * can be made before those objects exist. make() ties the host's life to the hotkeys object that
 * uses it.
 */
#include "studio/studio_hotkeys_host.h"

#include "studio/edit/editor_model_ops.h"
#include "editor_model/game_main.h"
#include "studio/editor_hotkeys.h"
#include "studio/viewport/connector.h"
#include "studio/viewport/explorer_view.h"

#include <memory>

namespace {

// The hotkeys with the host they answer to; both die with their parent.
class OwnedHotkeys : public EditorHotkeys {
public:
  // The base class is built before _host, so the host cannot be passed to a base constructor. It
  // is handed over by init() in the body, when the member exists.
  OwnedHotkeys(StudioHotkeysHost::Services services, QObject* parent)
      : _host(std::make_unique<StudioHotkeysHost>(std::move(services))) {
    setParent(parent);
    init(_host.get());
  }

private:
  // Destroyed before the EditorHotkeys part of the object, so the base destructor must not call
  // the host.
  std::unique_ptr<StudioHotkeysHost> _host;
};

// Runs a handed-in command when it was handed in.
template <class Fn, class... Args> void run(const Fn& fn, Args&&... args) {
  // Calling an empty std::function throws std::bad_function_call, so the test is what makes an
  // unset command a no-op.
  if (fn) fn(std::forward<Args>(args)...);
}

}  // namespace

// The caller gets a plain pointer that the parent deletes. With a null parent nobody else does,
// and the caller has to.
EditorHotkeys* StudioHotkeysHost::make(Services services, QObject* parent) {
  return new OwnedHotkeys(std::move(services), parent);
}

bool StudioHotkeysHost::cancel_picks() {
  // The result tells whether there was a command to run, not whether a pick was under way: true
  // comes back even if nothing was being picked.
  if (!_s.cancel_picks) return false;
  _s.cancel_picks();
  return true;
}

void StudioHotkeysHost::lock_camera_wasd() { run(_s.lock_camera_wasd); }
void StudioHotkeysHost::undo_last() { run(_s.undo_last); }
void StudioHotkeysHost::redo_last() { run(_s.redo_last); }
void StudioHotkeysHost::on_script_copy(const QString& id) { run(_s.script_copy, id); }
void StudioHotkeysHost::on_script_cut(const QString& id) { run(_s.script_cut, id); }
void StudioHotkeysHost::on_script_duplicate(const QString& id) { run(_s.script_duplicate, id); }
void StudioHotkeysHost::on_script_paste(const QString& parent_id) { run(_s.script_paste, parent_id); }
void StudioHotkeysHost::on_block_paste() { run(_s.block_paste); }
void StudioHotkeysHost::on_group_to_folder() { run(_s.group_to_folder); }
void StudioHotkeysHost::on_group_pressed() { run(_s.group); }
void StudioHotkeysHost::on_ungroup_pressed() { run(_s.ungroup); }
void StudioHotkeysHost::focus_camera_on_selection() { run(_s.focus_camera_on_selection); }
void StudioHotkeysHost::show_rename_dialog(const QString& id) { run(_s.rename, id); }
// False covers both an unset command and one that ran and reported false; the caller cannot tell
// them apart.
bool StudioHotkeysHost::delete_from_explorer() { return _s.delete_from_explorer && _s.delete_from_explorer(); }

void StudioHotkeysHost::rotate_selection_by(const QStringList& ids, double x, double y, double z) {
  run(_s.rotate_selection_by, ids, x, y, z);
}

bool StudioHotkeysHost::has_hub() { return _hub() != nullptr; }

QString StudioHotkeysHost::selected_id() {
  Connector* hub = _hub();
  return hub ? hub->get_selected_id() : QString();
}

QString StudioHotkeysHost::selected_script_id() {
  // Two things may be missing here, the getter itself and the view it returns, and both end in an
  // empty id.
  ExplorerView* explorer = _s.explorer ? _s.explorer() : nullptr;
  return explorer ? explorer->get_selected_script_id() : QString();
}

bool StudioHotkeysHost::has_script_clipboard() {
  GameMain* gm = _gm();
  return gm && gm->has_script_clipboard();
}

QString StudioHotkeysHost::script_parent_id(const QString& script_id) {
  // The map is looked up in the world and only read here. An empty result can mean no world, no
  // script with this id, or a script without a "ParentId" entry, since QVariantMap::value() then
  // gives an invalid QVariant that turns into an empty string.
  GameMain* gm = _gm();
  const QVariantMap* script = gm ? gm->get_script_by_id(script_id) : nullptr;
  return script ? script->value(QStringLiteral("ParentId")).toString() : QString();
}

QStringList StudioHotkeysHost::selected_block_ids() {
  // Fetched once into a local, so the pointer that was tested is the one that is used; a second
  // call of the getter could give another answer. The methods below do the same.
  EditorModelOps* ops = _ops();
  return ops ? ops->selected_block_ids() : QStringList();
}

QString StudioHotkeysHost::selected_entity_id() {
  EditorModelOps* ops = _ops();
  return ops ? ops->selected_entity_id() : QString();
}

QStringList StudioHotkeysHost::selected_entity_ids() {
  EditorModelOps* ops = _ops();
  return ops ? ops->selected_entity_ids() : QStringList();
}

void StudioHotkeysHost::selected_mixed_targets(QStringList& entities, QStringList& blocks) {
  EditorModelOps* ops = _ops();
  // Without model commands both lists keep what the caller had in them, so the caller should pass
  // them in empty.
  if (!ops) return;
  // Both lists come from a single call and so describe the same selection. They replace the
  // caller's contents and are not appended to them.
  const EditorModelOps::MixedTargets mixed = ops->selected_mixed_targets();
  entities = mixed.entities;
  blocks = mixed.blocks;
}

QStringList StudioHotkeysHost::selection_ids(const QString& primary_id) {
  EditorModelOps* ops = _ops();
  return ops ? ops->selection_ids(primary_id) : QStringList();
}

bool StudioHotkeysHost::has_model_in_clipboard() {
  EditorModelOps* ops = _ops();
  return ops && ops->has_model_in_clipboard();
}

bool StudioHotkeysHost::has_block_in_clipboard() {
  EditorModelOps* ops = _ops();
  return ops && ops->has_block_in_clipboard();
}

void StudioHotkeysHost::copy_selection(const QString& primary_id, const QStringList& ids) {
  // The ids are passed on as given. An empty list is not filtered out here; what it means is up to
  // EditorModelOps.
  if (EditorModelOps* ops = _ops()) ops->copy_selection(primary_id, ids);
}

void StudioHotkeysHost::cut_selection(const QString& primary_id, const QStringList& ids) {
  if (EditorModelOps* ops = _ops()) ops->cut_selection(primary_id, ids);
}

void StudioHotkeysHost::duplicate_selection(const QString& primary_id, const QStringList& ids) {
  if (EditorModelOps* ops = _ops()) ops->duplicate_selection(primary_id, ids);
}

void StudioHotkeysHost::copy_model(const QString& id) {
  if (EditorModelOps* ops = _ops()) ops->copy_model(id);
}

void StudioHotkeysHost::cut_model(const QString& id) {
  if (EditorModelOps* ops = _ops()) ops->cut_model(id);
}

void StudioHotkeysHost::paste_model() {
  if (EditorModelOps* ops = _ops()) ops->paste_model();
}

void StudioHotkeysHost::delete_model(const QString& id) {
  if (EditorModelOps* ops = _ops()) ops->delete_model(id);
}

void StudioHotkeysHost::remove_selection(const QString& primary_id) {
  if (EditorModelOps* ops = _ops()) ops->remove_selection(primary_id);
}

void StudioHotkeysHost::duplicate_models(const QStringList& ids) {
  if (EditorModelOps* ops = _ops()) ops->duplicate_models(ids);
}

void StudioHotkeysHost::duplicate_mixed(const QStringList& entity_ids, const QStringList& block_ids) {
  if (EditorModelOps* ops = _ops()) ops->duplicate_mixed(entity_ids, block_ids);
}
