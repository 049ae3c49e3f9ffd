/*
 * Works out what the user has selected, from the explorer's rows and the 3D view, and runs the
 * model and block commands on it. The selection methods turn those two sources into block ids,
 * entity ids or a mix of both, with the explorer's rows mostly asked first. The commands pass the
 * ids to the edits door, which does the changes, and then select the copies or clear the
 * selection. The root, the hub and the door can each be null, and a command that needs a missing
 * one does nothing or skips that part.
 */
#include "studio/edit/editor_model_ops.h"

#include "editor_model/entity_records.h"
#include "editor_model/game_main.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_node.h"
#include "studio/edit/edits.h"
#include "world/block_keys.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <limits>

using engine::vec3;

namespace {
const QString T_BLOCK = QStringLiteral("block");
const QString T_ENTITY = QStringLiteral("entity");
const vec3 BESIDE(1.0f, 0.0f, 1.0f);

// Keeps the order of first appearance, while the set makes the test quick. The list and the set
// belong together, so pass the same pair for the whole run.
void append_once(QStringList& list, QSet<QString>& seen, const QString& id) {
  if (id.isEmpty() || seen.contains(id)) return;
  seen.insert(id);
  list.append(id);
}
// The top-most entity above an id, as the world model finds it, remembered
// for every id on the way: the blocks of one model share their chain.
class RootFinder {
public:
  // Remembered answers are not renewed, so use a finder only while parents stay the same, and make
  // a new one after a change.
  explicit RootFinder(GameMain* gm) : _gm(gm) {}
  // Climbs from parent to parent until it meets a remembered id, an object without a parent, or a
  // loop. Only an entity at the top counts as a root; a loose block or an unknown id gives an
  // empty string. For block b in model m in model t the path is b, m, t and the root t is stored
  // for all three, so the next block of m stops climbing at m.
  QString root_of(const QString& start) {
    QStringList path;
    QString cur = start, root;
    while (true) {
      auto it = _memo.constFind(cur);
      if (it != _memo.constEnd()) {
        root = *it;
        break;
      }
      // An id met twice means the parents form a loop; the climb ends there with no root.
      if (cur.isEmpty() || path.contains(cur)) break;
      path.append(cur);
      QString parent;
      bool entity = false;
      if (engine::MeshNode* b = _gm->get_block_by_id(cur)) {
        parent = _gm->block_record(b)->parent();
      } else if (const QVariantMap* e = _gm->get_entity_by_id(cur)) {
        entity = true;
        parent = e->value(QStringLiteral("ParentId")).toString();
      }
      if (parent.isEmpty()) {
        if (entity) root = cur;
        break;
      }
      cur = parent;
    }
    // An empty root is stored too, so objects without a model are not climbed again.
    for (const QString& p : std::as_const(path)) _memo.insert(p, root);
    return root;
  }

private:
  GameMain* _gm;
  QHash<QString, QString> _memo;
};

}  // namespace

CommandHub* EditorModelOps::_hub() { return ui ? ui->_ensure_connector() : nullptr; }
GameMain* EditorModelOps::_gm() { return ui ? ui->_get_game_main() : nullptr; }
CommandExplorer* EditorModelOps::_explorer() { return ui ? ui->my_explorer() : nullptr; }

QList<ExplorerTarget> EditorModelOps::_explorer_rows() {
  CommandExplorer* e = _explorer();
  QList<ExplorerTarget> rows = e ? e->selected_delete_targets() : QList<ExplorerTarget>();
  // The tree rebuilds its rows a frame or more after a change, so block rows
  // picked before a paste or duplicate can outlive the 3D view's selection:
  // the blocks the view shows selected win.
  if (rows.isEmpty()) return rows;
  QSet<QString> picked;
  for (const ExplorerTarget& r : rows) {
    // A single row of another kind means the rows are kept as they are; the view can only overrule
    // a list made up of blocks.
    if (r.type != T_BLOCK) return rows;
    picked.insert(r.id);
  }
  const QStringList view = view_selected_blocks();
  // Compared as sets, so a different order is no difference: rows a, b against a view of b, a
  // stay, while a view of c replaces them with c.
  if (view.isEmpty() || QSet<QString>(view.begin(), view.end()) == picked) return rows;
  rows.clear();
  for (const QString& id : view) rows.append({T_BLOCK, id});
  return rows;
}

QStringList EditorModelOps::view_selected_blocks() {
  CommandHub* hub = _hub();
  GameMain* gm = _gm();
  if (!hub || !gm) return {};
  const QStringList multi = hub->get_multi_selection();
  QStringList out;
  // The multi selection counts only from two ids on; otherwise the single selected id is used. Ids
  // that are not blocks are dropped.
  for (const QString& id : multi.size() > 1 ? multi : QStringList{hub->get_selected_id()}) {
    if (!id.isEmpty() && gm->get_block_by_id(id)) out.append(id);
  }
  return out;
}

// ---------------------------------------------------------------- selection

QStringList EditorModelOps::selected_block_ids() {
  const QList<ExplorerTarget> rows = _explorer_rows();
  QStringList out;
  for (const ExplorerTarget& r : rows) {
    // All or nothing: one row that is not a block empties the result, so a mixed selection is not
    // mistaken for a plain block selection.
    if (r.type != T_BLOCK || r.id.isEmpty()) return {};
    out.append(r.id);
  }
  return out;
}

// Asks the sources in a fixed order: a single entity row in the explorer, then block rows, then
// the hub's selected id. Returns an empty string when none of them points to an entity.
QString EditorModelOps::selected_entity_id() {
  CommandHub* hub = _hub();
  GameMain* gm = _gm();
  if (!hub || !gm) return QString();
  const QList<ExplorerTarget> rows = _explorer_rows();
  if (rows.size() == 1 && rows.first().type == T_ENTITY) return rows.first().id;
  const QStringList blocks = selected_block_ids();
  // Once there are block rows they decide alone. Outside whole-model mode the answer is empty, and
  // the hub's selected id is not asked.
  if (!blocks.isEmpty()) return hub->select_whole_model() ? gm->get_nearest_entity_id(blocks.first()) : QString();
  const QString selected = hub->get_selected_id();
  if (selected.isEmpty()) return QString();
  if (gm->_is_entity_id(selected)) return selected;
  if (hub->is_whole_model_selection(selected)) return gm->get_root_entity_id(selected);
  return QString();
}

QStringList EditorModelOps::selected_entity_ids() {
  const QList<ExplorerTarget> rows = _explorer_rows();
  QStringList entities;
  QSet<QString> seen;
  bool only_blocks = true;
  for (const ExplorerTarget& r : rows) {
    if (r.type == T_ENTITY) append_once(entities, seen, r.id);
    else if (r.type != T_BLOCK) only_blocks = false;
  }
  if (!entities.isEmpty()) return entities;
  CommandHub* hub = _hub();
  GameMain* gm = _gm();
  if (only_blocks && hub && gm) {
    const QString selected = hub->get_selected_id();
    if (!selected.isEmpty() && hub->is_whole_model_selection(selected)) {
      const QString root = gm->get_root_entity_id(selected);
      if (!root.isEmpty()) return {root};
    }
  }
  const QString one = selected_entity_id();
  return one.isEmpty() ? QStringList() : QStringList{one};
}

// Splits a selection into models and blocks that stand outside them. The result is filled only
// when both kinds are present, so an empty one means the selection is not mixed.
EditorModelOps::MixedTargets EditorModelOps::selected_mixed_targets() {
  GameMain* gm = _gm();
  if (!gm) return {};
  MixedTargets out;
  QSet<QString> seen_e, seen_b;
  const QList<ExplorerTarget> rows = _explorer_rows();
  if (!rows.isEmpty()) {
    for (const ExplorerTarget& r : rows) {
      if (r.type == T_ENTITY) append_once(out.entities, seen_e, r.id);
      else if (r.type == T_BLOCK) append_once(out.blocks, seen_b, r.id);
    }
    if (out.entities.isEmpty() || out.blocks.isEmpty()) return {};
    // A block whose root model is in the list goes along with that model and would otherwise be
    // handled twice.
    out.blocks.removeIf([&](const QString& b) { return seen_e.contains(gm->get_root_entity_id(b)); });
    if (out.blocks.isEmpty()) return {};
    return out;
  }
  CommandHub* hub = _hub();
  if (!hub) return {};
  const QStringList multi = hub->get_multi_selection();
  if (multi.size() < 2) return {};
  const QSet<QString> selected(multi.begin(), multi.end());
  // Every block's root model in one pass: the members of a root are exactly
  // the blocks whose root it is, and asking per model would walk the world
  // once for each.
  RootFinder roots(gm);
  QHash<QString, QStringList> members_of;
  for (engine::MeshNode* b : gm->get_blocks()) {
    const QString& id = gm->block_record(b)->id;
    const QString root = roots.root_of(id);
    if (!root.isEmpty()) members_of[root].append(id);
  }
  // Holds the ids already dealt with, including all members of a model taken whole, so later
  // members of that model are skipped.
  QSet<QString> taken;
  for (const QString& id : multi) {
    if (taken.contains(id)) continue;
    const QString root = roots.root_of(id);
    if (!root.isEmpty() && !seen_e.contains(root)) {
      const QStringList members = members_of.value(root);
      // A model counts only when every one of its blocks is selected. With b1 and b2 in model m
      // and a loose c, selecting all three gives model m and block c; selecting b1 and c gives two
      // blocks and no model, so the result is empty.
      bool whole = !members.isEmpty();
      for (const QString& m : members) whole = whole && selected.contains(m);
      if (whole) {
        append_once(out.entities, seen_e, root);
        for (const QString& m : members) taken.insert(m);
        continue;
      }
    }
    taken.insert(id);
    append_once(out.blocks, seen_b, id);
  }
  if (out.entities.isEmpty() || out.blocks.isEmpty()) return {};
  return out;
}

// A multi selection of two or more wins even over the id passed in; then comes that id, and last
// the hub's selected id.
QStringList EditorModelOps::selection_ids(const QString& primary_id) {
  CommandHub* hub = _hub();
  const QStringList multi = hub ? hub->get_multi_selection() : QStringList();
  if (multi.size() > 1) return multi;
  if (!primary_id.isEmpty()) return {primary_id};
  const QString selected = hub ? hub->get_selected_id() : QString();
  return selected.isEmpty() ? QStringList() : QStringList{selected};
}

// Ids that name no block are dropped, so the result can be shorter than the input and its
// positions need not match.
QList<engine::MeshNode*> EditorModelOps::blocks_by_ids(const QStringList& ids) {
  QList<engine::MeshNode*> out;
  GameMain* gm = _gm();
  if (!gm) return out;
  for (const QString& id : ids) {
    if (engine::MeshNode* b = gm->get_block_by_id(id)) out.append(b);
  }
  return out;
}

engine::AABB EditorModelOps::blocks_aabb(const QStringList& ids) {
  bool any = false;
  engine::AABB box;
  for (engine::MeshNode* b : blocks_by_ids(ids)) {
    const engine::AABB local = b->get_aabb();
    const vec3 s = b->scale();
    // Scales the local box and moves it to the block's position; rotation does not enter. A local
    // box from -0.5 with size 1, scaled by 4 at x = 10, reaches from 8 to 12.
    const engine::AABB world(b->global_position() + local.position * s, local.size * s);
    // The first box replaces the default one instead of merging with it, so the default does not
    // stretch the result.
    box = any ? box.merge(world) : world;
    any = true;
  }
  return box;
}

// Puts copies ahead of the camera on the ground plane, by half the wider horizontal side plus half
// a unit. A box 4 wide and 2 deep moves by 4 * 0.5 + 0.5 = 2.5.
vec3 EditorModelOps::duplicate_offset(const QStringList& ids) {
  if (blocks_by_ids(ids).isEmpty()) return BESIDE;
  const engine::AABB box = blocks_aabb(ids);
  vec3 dir(0.0f, 0.0f, 1.0f);
  if (engine::Camera3D* cam = ui ? ui->camera_ref() : nullptr) {
    vec3 forward = -cam->global_transform().basis[2];
    forward.y = 0.0f;
    // Looking straight up or down leaves almost no horizontal part, and normalizing that would
    // divide by about zero, so the default direction along Z stays.
    if (glm::length(forward) >= 0.001f) dir = glm::normalize(forward);
  }
  return dir * (std::max(box.size.x, box.size.z) * 0.5f + 0.5f);
}

bool EditorModelOps::has_model_in_clipboard() {
  GameMain* gm = _gm();
  return gm && gm->has_entity_clipboard();
}

// There are two clipboards: blocks are kept by the edits door, models and components by the world
// model.
bool EditorModelOps::has_block_in_clipboard() { return edits && !edits->clipboard().empty(); }

// ---------------------------------------------------------------- models

void EditorModelOps::duplicate_models(const QStringList& ids) {
  GameMain* gm = _gm();
  // Joining the ids shows whether there is any text in them, so a list holding only empty ids
  // stops here as well.
  if (!gm || ids.join(QString()).isEmpty()) return;
  const QStringList copies = edits ? edits->duplicate_objects(ids, {}).models : QStringList();
  if (copies.isEmpty()) return;
  QStringList blocks;
  QSet<QString> seen;
  for (const QString& c : copies) {
    for (const QString& b : gm->get_entity_member_ids(c)) append_once(blocks, seen, b);
  }
  CommandHub* hub = _hub();
  // The copies are selected through their blocks. When they have none, or the hub does not take
  // the selection, the first copy is selected as an entity in a deferred call instead.
  if (hub && !blocks.isEmpty() && hub->set_multi_selection(blocks)) {
    hub->refresh_tool_handles();
    return;
  }
  if (engine::SceneTree* tree = engine::SceneTree::instance()) {
    // The deferred call may outlive this object and surely outlives the local list, hence the weak
    // pointer and the copied id.
    QPointer<EditorModelOps> self(this);
    const QString first = copies.first();
    tree->call_deferred([self, first] {
      if (self && self->ui) self->ui->_on_entity_selected(first);
    }, this);
  }
}

void EditorModelOps::_select_copies(const QStringList& ids) {
  CommandHub* hub = _hub();
  if (ids.isEmpty() || !hub) return;
  hub->set_multi_selection(ids);
  hub->refresh_tool_handles();
  if (CommandPropertiesPanel* panel = ui ? ui->properties_panel() : nullptr) panel->_set_multi_mode(ids);
}

void EditorModelOps::duplicate_mixed(const QStringList& entity_ids, const QStringList& block_ids) {
  GameMain* gm = _gm();
  if (!gm || !_hub()) return;
  // Models and loose blocks go to the door in one call. The new selection then holds the blocks of
  // the copied models first and the copied blocks after them, each once.
  const Edits::Copies made = edits ? edits->duplicate_objects(entity_ids, block_ids) : Edits::Copies();
  const QStringList& copies = made.models;
  const QStringList& block_copies = made.blocks;
  QStringList selection;
  QSet<QString> seen;
  for (const QString& c : copies) {
    for (const QString& b : gm->get_entity_member_ids(c)) append_once(selection, seen, b);
  }
  for (const QString& b : block_copies) append_once(selection, seen, b);
  _select_copies(selection);
}

void EditorModelOps::copy_model(const QString& id) {
  if (edits) edits->copy_model(id);
}

// Finds the block a pasted component should sit on. An explorer row comes first, then the block
// selected in the 3D view; an empty string means there is none.
QString EditorModelOps::_paste_target_block() {
  GameMain* gm = _gm();
  if (!gm) return QString();
  const QList<ExplorerTarget> rows = _explorer_rows();
  if (rows.size() == 1 && rows.first().type == T_BLOCK) return rows.first().id;
  if (rows.size() == 1 && rows.first().type == T_ENTITY) {
    const QString id = rows.first().id;
    const QVariantMap e = gm->get_entity(id);
    QString block;
    // An entity that needs a block already sits on one, so its parent is taken. For other entities
    // it is the primary part or, without one, the first direct member.
    if (EntityRecords::needs_block(e.value(QStringLiteral("Type")).toString())) {
      block = e.value(QStringLiteral("ParentId")).toString();
    } else {
      block = gm->get_primary_part(id);
      if (block.isEmpty()) {
        const QStringList direct = gm->get_direct_entity_member_ids(id);
        if (!direct.isEmpty()) block = direct.first();
      }
    }
    // The id found may be empty or name something else; the search then goes on with the 3D view.
    if (gm->get_block_by_id(block)) return block;
  }
  CommandHub* hub = _hub();
  const QString selected = hub ? hub->get_selected_id() : QString();
  if (gm->get_block_by_id(selected)) return selected;
  return QString();
}

void EditorModelOps::paste_model() {
  GameMain* gm = _gm();
  if (!gm || !gm->has_entity_clipboard()) return;
  // Only a component needs a block to land on; for a model the target stays empty.
  const QString target = gm->is_component_clipboard() ? _paste_target_block() : QString();
  const QString made = edits ? edits->paste_model(target) : QString();
  if (made.isEmpty()) return;
  if (ui) ui->_on_entity_selected(made);
}

void EditorModelOps::cut_model(const QString& id) {
  if (edits) edits->cut_model(id);
  // The selection is cleared after the cut, so that no removed object stays selected.
  _after_model_removal();
}

void EditorModelOps::delete_model(const QString& id) {
  if (edits) edits->delete_model(id);
  _after_model_removal();
}

void EditorModelOps::_after_model_removal() {
  if (CommandHub* hub = _hub()) hub->clear_selection();
}

// ---------------------------------------------------------------- block selections

void EditorModelOps::copy_selection(const QString& primary_id, const QStringList& ids) {
  // Ids passed in win; the current selection is asked only when the list is empty.
  if (edits) edits->copy_blocks(ids.isEmpty() ? selection_ids(primary_id) : ids);
}

void EditorModelOps::cut_selection(const QString& primary_id, const QStringList& ids) {
  if (!edits) return;
  const QStringList blocks = ids.isEmpty() ? selection_ids(primary_id) : ids;
  if (blocks.isEmpty()) return;
  edits->cut_blocks(blocks);
}

void EditorModelOps::duplicate_selection(const QString& primary_id, const QStringList& ids) {
  if (!edits || !_hub()) return;
  const QStringList blocks = ids.isEmpty() ? selection_ids(primary_id) : ids;
  if (blocks.isEmpty()) return;
  const QStringList copies = edits->duplicate_blocks(blocks);
  // When nothing was copied, the old selection stays.
  if (copies.isEmpty()) return;
  _select_copies(copies);
}

void EditorModelOps::remove_selection(const QString& primary_id) {
  CommandHub* hub = _hub();
  if (!hub) return;
  // The ids are read before the removal and the selection is cleared after it, because clearing
  // first would leave nothing to remove when no id was passed in.
  const QStringList blocks = selection_ids(primary_id);
  if (!blocks.isEmpty() && edits) edits->remove_blocks(blocks);
  hub->clear_selection();
}
