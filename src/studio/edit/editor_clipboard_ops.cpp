/*
 * Turns clipboard, grouping and pick commands into calls on the edits door, the world model or the
 * root's EditorModelOps, and works out where a paste lands. A pick spans several calls: a start
 * method stores which object is asking, a later finish method joins it with the clicked id, and
 * cancel_picks drops it. The picking strings hold that state, and _mirror hands them to the root
 * after they change. The helpers that fetch the hub, the model and the model commands ask builder
 * anew on each call and can return null, so their results are tested before use.
 */
#include "studio/edit/editor_clipboard_ops.h"

#include "studio/edit/editor_model_ops.h"
#include "studio/edit/edits.h"
#include "editor_model/game_main.h"
#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_object.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/world3d.h"
#include "world/block_keys.h"

#include <QPointer>

using engine::print;
using engine::vec2;
using engine::vec3;

CommandHub* EditorClipboardOps::_hub() { return builder ? builder->_ensure_connector() : nullptr; }
GameMain* EditorClipboardOps::_gm() { return builder ? builder->_get_game_main() : nullptr; }
EditorModelOps* EditorClipboardOps::_ops() { return builder ? builder->model_ops() : nullptr; }

// All four values are strings passed by position, so swapping two would still compile. Call this
// after every change to them, or the root keeps working with the old pick.
void EditorClipboardOps::_mirror() {
  if (builder) builder->_mirror_picks({picking_parent_for, picking_primary_for, picking_weld_for, picking_weld_field});
}

// Without a scene tree the function runs at once, inside the caller; otherwise it is deferred.
// What is passed in must therefore be fit for both, and must not rely on references to the
// caller's locals.
void EditorClipboardOps::_later(std::function<void()> fn) {
  engine::SceneTree* tree = engine::SceneTree::instance();
  if (!tree) {
    fn();
    return;
  }
  tree->call_deferred(std::move(fn), this);
}

// ---------------------------------------------------------------- one block

void EditorClipboardOps::on_block_copy(const QString& block_id) {
  if (edits) edits->copy_blocks({block_id});
}

void EditorClipboardOps::on_block_cut(const QString& block_id) {
  if (edits && !block_id.isEmpty()) edits->cut_blocks({block_id});
}

void EditorClipboardOps::on_block_paste() {
  if (edits) edits->paste_blocks(paste_target());
}

// Casts a ray from the camera through the mouse, or through the middle of the viewport panel when
// the mouse is elsewhere, and returns a point on top of the block it meets. Without a camera, a
// world or a physics space the answer is the origin.
vec3 EditorClipboardOps::paste_target() {
  engine::Camera3D* cam = builder ? builder->camera_ref() : nullptr;
  CommandHub* hub = _hub();
  engine::World3D* world = hub ? hub->get_world_3d() : nullptr;
  if (!cam || !world) return vec3(0.0f);
  vec2 screen(0.0f);
  const std::optional<vec2> mouse = builder->_mouse_window_pos();
  if (mouse && builder->_is_over_viewport()) {
    screen = builder->_viewport_mouse_pos(*mouse);
  } else if (const std::optional<QRectF> panel = builder->viewport_panel_rect()) {
    const QPointF c = panel->center();
    screen = builder->_viewport_mouse_pos(vec2(float(c.x()), float(c.y())));
  }
  engine::PhysicsWorld* space = engine::PhysicsWorld::find(world);
  if (!space) return vec3(0.0f);
  const vec3 from = cam->project_ray_origin(screen);
  const vec3 dir = cam->project_ray_normal(screen);
  engine::RayQuery q;
  q.from = from;
  q.to = from + dir * PASTE_RAY_LENGTH;
  q.collision_mask = BlockKeys::BLOCK_LAYER;
  const std::optional<engine::RayHit> hit = space->intersect_ray(q);
  if (!hit) {
    const vec3 eye = cam->global_position();
    // Only the horizontal part of the ray counts and the height is set to 0. With the eye at (0,
    // 10, 0) and a direction of (0.6, -0.8, 0) the paste lands at (7.2, 0, 0); a steeper look
    // brings it nearer to the camera.
    return vec3(eye.x + SKY_PASTE_DISTANCE * dir.x, 0.0f, eye.z + SKY_PASTE_DISTANCE * dir.z);
  }
  float top = 0.0f;
  if (engine::MeshNode* block = builder->_find_block_in_parent_chain(hit->collider)) {
    // Takes the position as the block's centre and adds half its scaled height: a centre at height
    // 3, a size of 2 and a scale of 2 give 3 + 2 * 0.5 * 2 = 5. If the hit belongs to no block,
    // the height stays 0.
    top = block->global_position().y + block->get_aabb().size.y * 0.5f * block->scale().y;
  }
  return vec3(hit->position.x, top, hit->position.z);
}

void EditorClipboardOps::on_block_duplicate(const QString& block_id, bool at_original) {
  if (!edits || !builder) return;
  edits->duplicate_block(block_id, at_original);
  // The selection is read after the duplicate call, so the explorer goes to what is primary by
  // then, not before.
  if (CommandExplorer* explorer = builder->my_explorer()) explorer->focus_object(edits->selection().primary);
}

void EditorClipboardOps::on_block_remove(const QString& block_id) {
  if (!edits || !builder) return;
  edits->remove_block(block_id);
}

// ---------------------------------------------------------------- grouping

void EditorClipboardOps::on_group_pressed() {
  GameMain* gm = _gm();
  if (!gm || !builder) return;
  const QStringList ids = builder->_selected_group_block_ids();
  if (ids.isEmpty()) {
    print(QStringLiteral("No blocks to group — select blocks first"));
    return;
  }
  const QString model = edits ? edits->group_blocks(ids) : QString();
  // An empty id means no group was made, and the selection is then left as it was.
  if (!model.isEmpty()) builder->_on_entity_selected(model);
}

void EditorClipboardOps::on_group_menu_pressed(int id) {
  if (id == 1) on_group_to_folder();
}

void EditorClipboardOps::on_group_to_folder() {
  GameMain* gm = _gm();
  if (!gm || !builder) return;
  const QString target = selected_entity_id();
  const QString folder = edits ? edits->group_to_folder(target) : QString();
  if (!folder.isEmpty()) builder->_on_entity_selected(folder);
}

void EditorClipboardOps::on_ungroup_pressed() {
  const QString id = selected_entity_id();
  if (id.isEmpty()) {
    print(QStringLiteral("No model selected to ungroup"));
    return;
  }
  if (edits) edits->ungroup(id);
}

// ---------------------------------------------------------------- picks

void EditorClipboardOps::start_parent_pick(const QString& target_id) {
  // Clearing the other picks first keeps one pick running at a time. A pick that was already
  // running is replaced without a cancel message.
  picking_primary_for.clear();
  picking_weld_for.clear();
  picking_weld_field.clear();
  picking_parent_for = target_id;
  _mirror();
  print(QStringLiteral("👆 Click the object to become the parent (Esc — cancel)"));
}

void EditorClipboardOps::start_primary_pick(const QString& model_id) {
  picking_parent_for.clear();
  picking_weld_for.clear();
  picking_weld_field.clear();
  picking_primary_for = model_id;
  _mirror();
  print(QStringLiteral("👆 Click a block of THIS model to make it the PrimaryPart (Esc - cancel)"));
}

void EditorClipboardOps::start_weld_pick(const QString& weld_id, const QString& field) {
  picking_parent_for.clear();
  picking_primary_for.clear();
  picking_weld_for = weld_id;
  picking_weld_field = field;
  _mirror();
  print(QStringLiteral("👆 Click a block to set Weld %1 (Esc — cancel)").arg(field));
}

// Ends a running parent pick and does nothing when there is none. The top-most entity above the
// clicked object becomes the parent, so clicking a block inside a model picks the model; a loose
// block stands for itself.
void EditorClipboardOps::finish_parent_pick(const QString& picked_id) {
  if (picking_parent_for.isEmpty()) return;
  const QString target = picking_parent_for;
  GameMain* gm = _gm();
  if (gm && edits) {
    const QString root = gm->get_root_entity_id(picked_id);
    const QString parent = root.isEmpty() ? picked_id : root;
    bool ok = false;
    // A click that leads back to the target itself is ignored, since an object cannot be its own
    // parent.
    if (parent != target) {
      // No undo step, as before; the door still tells whose parent changed.
      const Edits::Below below(*edits);
      ok = gm->set_parent(target, parent);
    }
    // The guard above has ended by now, so the change is announced outside it, and only when the
    // model accepted the new parent.
    if (ok) {
      print(QStringLiteral("🔗 Parent assigned: %1 -> %2").arg(target, parent));
      EditChange change;
      change.changed = {target};
      change.add_field(BlockRecord::ParentId);
      change.parts = gm->get_block_by_id(target) ? EditChange::Blocks : EditChange::Entities;
      edits->announce(change);
    }
  }
  // The pick ends even when the parent was refused, so another try needs a new start.
  picking_parent_for.clear();
  _mirror();
}

void EditorClipboardOps::finish_primary_pick(const QString& picked_id) {
  if (picking_primary_for.isEmpty()) return;
  // A copy is needed by the messages and the call only until the field is cleared; the pick ends
  // whether or not the model accepts the part.
  const QString model = picking_primary_for;
  if (GameMain* gm = _gm()) {
    if (gm->set_primary_part(model, picked_id)) print(QStringLiteral("🎯 PrimaryPart: %1 -> %2").arg(model, picked_id));
  }
  picking_primary_for.clear();
  _mirror();
  // The refresh may run after this object is gone. The weak pointer turns null in that case, and
  // builder is tested again when the call runs.
  QPointer<EditorClipboardOps> self(this);
  _later([self] {
    if (!self || !self->builder) return;
    if (CommandPropertiesPanel* panel = self->builder->properties_panel()) panel->refresh_current();
  });
}

void EditorClipboardOps::finish_weld_pick(const QString& picked_id) {
  if (picking_weld_for.isEmpty()) return;
  GameMain* gm = _gm();
  // An entity without member blocks cannot be welded. Returning before the fields are cleared
  // keeps the pick running, so the user can click something else.
  if (gm && gm->_is_entity_id(picked_id) && gm->get_entity_member_ids(picked_id).isEmpty()) {
    print(QStringLiteral("⚠️ Weld: choose a block or a model that contains blocks"));
    return;
  }
  // Both values are used further down, so they are copied before the fields are cleared.
  const QString weld = picking_weld_for, field = picking_weld_field;
  picking_weld_for.clear();
  picking_weld_field.clear();
  _mirror();
  if (!builder) return;
  // The undo opened here is closed by _finish_undo below; a return added between the two would
  // leave it open.
  builder->_push_undo(QStringLiteral("weld"));
  CommandPropertiesPanel* panel = builder->properties_panel();
  // The panel gets the first try, and the model is written directly only when there is no panel or
  // it declines. This way one pick is not written twice.
  if (!(panel && panel->apply_weld_pick(field, picked_id)) && gm) gm->update_weld_property(weld, field, picked_id);
  builder->_finish_undo();
}

void EditorClipboardOps::cancel_picks() {
  // The messages depend on which strings are filled, so they come before the clearing.
  if (!picking_parent_for.isEmpty()) print(QStringLiteral("🚫 Parent pick cancelled"));
  if (!picking_primary_for.isEmpty()) print(QStringLiteral("🚫 PrimaryPart pick cancelled"));
  if (!picking_weld_for.isEmpty()) print(QStringLiteral("🚫 Weld pick cancelled"));
  picking_parent_for.clear();
  picking_primary_for.clear();
  picking_weld_for.clear();
  picking_weld_field.clear();
  _mirror();
}

// ---------------------------------------------------------------- forwards

QString EditorClipboardOps::selected_entity_id() {
  EditorModelOps* ops = _ops();
  return ops ? ops->selected_entity_id() : QString();
}

void EditorClipboardOps::copy_model(const QString& id) {
  if (EditorModelOps* ops = _ops()) ops->copy_model(id);
}

void EditorClipboardOps::paste_model() {
  if (EditorModelOps* ops = _ops()) ops->paste_model();
}

void EditorClipboardOps::cut_model(const QString& id) {
  if (EditorModelOps* ops = _ops()) ops->cut_model(id);
}

void EditorClipboardOps::delete_model(const QString& id) {
  if (EditorModelOps* ops = _ops()) ops->delete_model(id);
}

bool EditorClipboardOps::has_model_in_clipboard() {
  EditorModelOps* ops = _ops();
  return ops && ops->has_model_in_clipboard();
}

bool EditorClipboardOps::has_block_in_clipboard() {
  EditorModelOps* ops = _ops();
  return ops && ops->has_block_in_clipboard();
}

QStringList EditorClipboardOps::selection_ids(const QString& primary_id) {
  EditorModelOps* ops = _ops();
  // Without the model commands the given id alone stands for the selection.
  return ops ? ops->selection_ids(primary_id) : QStringList{primary_id};
}

void EditorClipboardOps::copy_selection(const QString& primary_id) {
  if (EditorModelOps* ops = _ops()) ops->copy_selection(primary_id);
}

void EditorClipboardOps::cut_selection(const QString& primary_id) {
  if (EditorModelOps* ops = _ops()) ops->cut_selection(primary_id);
}

void EditorClipboardOps::duplicate_selection(const QString& primary_id) {
  if (EditorModelOps* ops = _ops()) ops->duplicate_selection(primary_id);
}

vec3 EditorClipboardOps::duplicate_offset(const QStringList& ids) {
  EditorModelOps* ops = _ops();
  // The fallback is the same step that EditorModelOps uses when it finds no blocks to measure.
  return ops ? ops->duplicate_offset(ids) : vec3(1.0f, 0.0f, 1.0f);
}

void EditorClipboardOps::remove_selection(const QString& primary_id) {
  if (EditorModelOps* ops = _ops()) ops->remove_selection(primary_id);
}
