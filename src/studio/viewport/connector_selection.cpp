// The hub's selection: the primary id, the multi-selection and the
// whole-model switch; every way of selecting ends here, which draws the
// outline, mirrors the rows of the explorer and places the handles of the
// tool that is on.

#include "engine/core/console.h"
#include "engine/core/variant_util.h"
#include "engine/scene/mesh.h"
#include "engine/scene/mesh_node.h"
#include "studio/viewport/block_lookup.h"
#include "studio/viewport/connector.h"
#include "studio/viewport/explorer_ids.h"
#include "studio/viewport/selection_bounds.h"
#include "world/block_face_component.h"
#include "world/block_keys.h"

#include <QElapsedTimer>
#include <QSet>

using engine::print;

namespace {

// Turns ids from clicks, edits and the explorer into a selection state held by the edits object,
// then passes it on to the outline, the explorer and the active gizmo tools. Group selections
// first resolve their ids to live block nodes, and clear everything when none is left. A whole
// model is handled as the list of its member blocks, with its primary part as the reference for
// the outline. Components take a separate path that empties the state and outlines a box of their
// own or their parent block.
double ms_since(QElapsedTimer& t) {
  const double ms = double(t.nsecsElapsed()) / 1.0e6;
  // Restarting makes each call measure one stage instead of the time since the first.
  t.restart();
  return ms;
}

// Half extents of one block: its mesh box scaled by the node.
engine::vec3 block_half(const engine::MeshNode* block) {
  const engine::vec3 scale = block->scale();
  // Without a mesh a unit box is assumed: scale (4, 1, 2) gives halves (2, 0.5, 1).
  if (!block->mesh()) return scale * 0.5f;
  return block->mesh()->aabb().size * scale * 0.5f;
}

}  // namespace

// Keeps the order of the ids but drops those without a live node, so the result can be shorter
// than the input and must not be paired with it by index. A repeated id yields its node twice.
QList<engine::MeshNode*> Connector::_block_nodes(const QStringList& ids) const {
  QList<engine::MeshNode*> out;
  if (!game_main) return out;
  out.reserve(ids.size());
  for (const QString& id : ids) {
    if (id.isEmpty()) continue;
    engine::MeshNode* block = game_main->get_block_by_id(id);
    if (block && !block->is_queued_for_deletion()) out.append(block);
  }
  return out;
}

// Only the first id decides the frame; the others are not checked for belonging to the same model.
// Null means there is no model or no live primary part to align with.
engine::MeshNode* Connector::_frame_reference(const QStringList& ids) const {
  if (ids.isEmpty() || !game_main) return nullptr;
  const QString first = ids.first();
  QString root = game_main->get_root_entity_id(first);
  // An entity with no root above it counts as its own root.
  if (root.isEmpty() && game_main->_is_entity_id(first)) root = first;
  if (root.isEmpty()) return nullptr;
  const QString part = game_main->get_primary_part(root);
  if (part.isEmpty()) return nullptr;
  engine::MeshNode* block = game_main->get_block_by_id(part);
  return block && !block->is_queued_for_deletion() ? block : nullptr;
}

// Whether no id can stand under a model: none is an entity and none is a
// block with a parent. The model's indexes answer that per id, so a marquee
// over loose blocks need not read every block's record.
bool Connector::_ids_without_parents(const QStringList& ids, const QVariantList& entities) const {
  QSet<QString> entity_ids;
  for (const QVariant& v : entities) entity_ids.insert(v.toMap().value(QStringLiteral("Id")).toString());
  for (const QString& id : ids) {
    if (id.startsWith(QLatin1String("E:"))) continue;
    if (entity_ids.contains(id)) return false;
    const int carriers = game_main->block_id_count(id);
    if (carriers == 0) continue;
    // A lookup by id returns a single block, so a parent on another carrier could be missed;
    // answering false sends the caller to the full scan.
    if (carriers > 1) return false;
    engine::MeshNode* block = game_main->get_block_by_id(id);
    if (!block || block->is_queued_for_deletion()) continue;
    const BlockRecord* r = game_main->block_record(block);
    if (r && !r->parent().isEmpty()) return false;
  }
  return true;
}

// Outside whole-model mode the ids pass through unchanged. Otherwise the cheap check runs first,
// and the records of all live blocks are read only when some id may stand under a model.
QStringList Connector::_explorer_ids_for(const QStringList& ids) const {
  if (!edits().selection().whole_model || !game_main) return ids;
  const QVariantList entities = game_main->get_entities();
  if (_ids_without_parents(ids, entities)) return explorer_ids_for(ids, {}, entities);
  QList<BlockParent> parents;
  for (const auto& block : get_blocks()) {
    if (!block || block->is_queued_for_deletion()) continue;
    const BlockRecord* r = game_main->block_record(block);
    if (!r) continue;
    QString parent = r->parent();
    if (!parent.isEmpty()) parents.append(BlockParent{r->id, std::move(parent)});
  }
  return explorer_ids_for(ids, parents, entities);
}

void Connector::_place_handles(const engine::vec3& center, const engine::vec3& half, engine::MeshNode* anchor,
                               bool single_block) {
  // Inactive tools are skipped, so selecting never makes handles for a tool that is off.
  for (GizmoTool* tool : {move_tool.data(), resize_tool.data(), rotate_tool.data()}) {
    if (tool && tool->is_active()) tool->create_handles_for_center(center, half, anchor, single_block);
  }
}

// Moves the hub onto a shared edits object, carrying over the mode, the selection and the
// clipboard. A null pointer or the object already in use changes nothing.
void Connector::use_edits(Edits* shared) {
  if (!shared || shared == _shared_edits) return;
  Edits& held = edits();
  shared->selection().whole_model = held.selection().whole_model;
  shared->selection().set(held.selection().primary, held.selection().ids);
  // An empty clipboard is not carried over, so it cannot wipe what the shared one already holds.
  if (!held.clipboard().empty()) shared->clipboard() = held.clipboard();
  disconnect(&held, nullptr, this, nullptr);
  _shared_edits = shared;
  // Connected after the state is copied, so the copying does not call back into this hub's
  // handlers.
  connect(shared, &Edits::select_requested, this, &Connector::_on_select_requested);
  connect(shared, &Edits::changed, this, &Connector::_on_edit);
}

void Connector::_on_select_requested(const QStringList& ids, bool as_group) {
  if (ids.isEmpty()) {
    clear_selection();
    return;
  }
  if (!as_group && ids.size() == 1) {
    select_block(ids.first(), false);
    return;
  }
  set_multi_selection(ids);
  // Runs after the group placement, so active resize and rotate tools end up on the first block
  // while the move tool stays at the centre of the group.
  refresh_tool_handles();
}

void Connector::_on_edit(const EditChange& change) {
  // A hub without the Studio's door has no one else to refresh its explorer;
  // the Studio's root puts the named rows right itself.
  if (_shared_edits) return;
  // A block change that neither adds nor removes anything causes no rebuild here.
  if (change.touches(EditChange::Blocks) && (!change.added.isEmpty() || !change.removed.isEmpty())) _update_explorer();
}

// An empty id stands for the current primary. A whole model counts as selected when the explorer's
// selected entity is its root, or when the selected ids match its members.
bool Connector::is_whole_model_selection(const QString& id) {
  const QString sel = id.isEmpty() ? edits().selection().primary : id;
  if (sel.isEmpty() || !game_main) return false;
  const QString root = game_main->_is_entity_id(sel) ? sel : game_main->get_root_entity_id(sel);
  if (root.isEmpty()) return false;
  if (ExplorerView* ex = explorer(); ex && ex->selected_entity_id() == root) return true;
  const QStringList members = game_main->get_entity_member_ids(root);
  const QStringList& selected = edits().selection().ids;
  // Equal counts plus the containment check below stand in for set equality, which relies on the
  // ids being distinct. With members a, b, c and only a, b selected, 3 against 2 fails here. A
  // model of one block also fails, so only the explorer check above can report it as whole.
  if (members.size() <= 1 || selected.size() <= 1 || members.size() != selected.size()) {
    return false;
  }
  const QSet<QString> member_set(members.begin(), members.end());
  for (const QString& m : edits().selection().ids) {
    if (!member_set.contains(m)) return false;
  }
  return true;
}

void Connector::select_block(const QString& block_id, bool keep_multi) {
  print(QStringLiteral("🔍 Connector.select_block() CALLED with id: ") + block_id);
  ExplorerView* ex = explorer();
  if (ex && ex->offers("focus_object") && !ex->came_from_explorer_click()) ex->focus_object(block_id);
  // With a, b and c selected, picking b only makes it the primary; the return skips the outline,
  // the tree row and the handles, so the group survives.
  if (keep_multi && edits().selection().ids.contains(block_id)) {
    edits().selection().set_primary(block_id);
    return;
  }
  // Written before any lookup, so the id stays in the state when the block list is empty.
  edits().selection().set(block_id);
  if (get_blocks().isEmpty()) {
    print(QStringLiteral("🔍 Blocks is EMPTY!"));
    return;
  }
  engine::MeshNode* block = game_main ? game_main->get_block_by_id(block_id) : nullptr;
  if (block && block->is_queued_for_deletion()) block = nullptr;
  if (selection) selection->on_selection_changed(block_id);
  if (ex) ex->select_block(block_id);
  if (block) {
    for (GizmoTool* tool : {move_tool.data(), resize_tool.data(), rotate_tool.data()}) {
      if (tool && tool->is_active()) tool->create_handles_for_block(block);
    }
    return;
  }
  print(QStringLiteral("🔍 ❌ Block NOT found for id: ") + block_id);
  // The outline step has already run with the raw id and may have drawn something although no
  // block matched; the state is dropped only if nothing is outlined.
  if (!selection || selection->get_outline_count() == 0) clear_selection();
}

void Connector::select_block_ids(const QStringList& ids, bool sync_explorer) {
  QElapsedTimer stage;
  stage.start();
  QElapsedTimer total;
  total.start();
  const QList<engine::MeshNode*> nodes = _block_nodes(ids);
  if (nodes.isEmpty()) {
    clear_selection();
    return;
  }
  // Stores the ids as given, including those without a live node; the outline and the handles use
  // the resolved nodes only.
  edits().selection().set(ids.first(), ids);

  const GroupBounds bounds = GroupBounds::of(nodes);
  const double bounds_ms = ms_since(stage);

  // The bounds already computed serve as the outline's frame here and as the handle box below.
  if (selection) selection->select_blocks_unified(nodes, _frame_reference(ids), bounds.frame());
  const double selection_ms = ms_since(stage);

  _place_handles(bounds.center, bounds.half, nodes.first(), false);
  const double tools_ms = ms_since(stage);

  ExplorerView* ex = explorer();
  // A caller that points the explorer at a row itself passes false, as the collider click does
  // with the model's root.
  if (sync_explorer && ex) {
    if (ex->offers("select_ids")) {
      ex->select_ids(_explorer_ids_for(ids));
    } else if (game_main && game_main->_is_entity_id(ids.first()) && ex->offers("select_entity")) {
      ex->select_entity(ids.first());
    } else {
      ex->select_block(ids.first());
    }
  }
  const double explorer_ms = ms_since(stage);
  print(QStringLiteral("[PERF] Connector.select_block_ids: bounds_ms=%1 selection_ms=%2 tools_ms=%3 explorer_ms=%4 "
                       "ids=%5 total_ms=%6")
            .arg(bounds_ms, 0, 'f', 3)
            .arg(selection_ms, 0, 'f', 3)
            .arg(tools_ms, 0, 'f', 3)
            .arg(explorer_ms, 0, 'f', 3)
            .arg(ids.size())
            .arg(double(total.nsecsElapsed()) / 1.0e6, 0, 'f', 3));
}

void Connector::set_multi_selection(const QStringList& ids) {
  if (ids.isEmpty()) {
    clear_selection();
    return;
  }
  const QList<engine::MeshNode*> nodes = _block_nodes(ids);
  if (nodes.isEmpty()) {
    clear_selection();
    return;
  }
  edits().selection().set(ids.first(), ids);
  if (selection) {
    // The count of live nodes decides, not the count of ids: three ids with one surviving block
    // get the plain outline.
    if (nodes.size() > 1) selection->select_blocks_unified(nodes, _frame_reference(ids), std::nullopt);
    else selection->select_blocks(nodes);
  }
  const GroupBounds bounds = GroupBounds::of(nodes);
  _place_handles(bounds.center, bounds.half, nodes.first(), false);
  ExplorerView* ex = explorer();
  // There is no fallback here: a view without select_ids gets no call.
  if (ex && ex->offers("select_ids")) ex->select_ids(_explorer_ids_for(ids));
}

void Connector::highlight_blocks(const QStringList& ids) {
  const QString want = ids.value(0);
  const SelectionState& now = edits().selection();
  // Drops a late request that no longer fits the selection. With a and b selected and a as
  // primary, a request for c is ignored while one for b goes on.
  if (!want.isEmpty() && !now.primary.isEmpty() && want != now.primary && !now.ids.contains(want)) {
    print(QStringLiteral("🔍 highlight_blocks: stale, skip (want=%1, selected=%2)").arg(want, now.primary));
    return;
  }
  const QList<engine::MeshNode*> nodes = _block_nodes(ids);
  if (!nodes.isEmpty() && selection) {
    edits().selection().set_primary(want);
    if (nodes.size() > 1) selection->select_blocks_unified(nodes, _frame_reference(ids), std::nullopt);
    else selection->select_blocks(nodes);
    print(QStringLiteral("🔍 highlight_blocks: %1 outline(s)").arg(nodes.size()));
    return;
  }
  print(QStringLiteral("🔍 highlight_blocks: no blocks found"));
  // A request that finds no outline target clears the selection only if it was empty, named the
  // current primary, or nothing was selected; one for another member of the group leaves it alone.
  if (edits().selection().primary.isEmpty() || edits().selection().primary == want || ids.isEmpty()) clear_selection();
}

void Connector::clear_selection() {
  // Emptied first, so whatever the outline, explorer or tools read back is already clear.
  edits().selection().clear();
  if (selection) selection->clear_selection();
  if (ExplorerView* ex = explorer()) ex->select_block(QString());
  remove_tool_handles();
}

// Walks the block list, so the cost grows with the scene. Null also when the primary's node is
// waiting to be deleted.
engine::MeshNode* Connector::get_selected_block() const {
  if (edits().selection().primary.isEmpty()) return nullptr;
  for (const auto& block : get_blocks()) {
    if (block && !block->is_queued_for_deletion() && block_lookup::block_id(block) == edits().selection().primary) return block;
  }
  return nullptr;
}

namespace {

// The world model's node of a component, when the model offers it.
template <class Model> engine::Node3D* entity_node_of(Model* model, const QString& id, bool& offered) {
  // Decided at compile time, so the hub still builds against a model type without get_entity_node.
  if constexpr (requires(Model& m) { m.get_entity_node(id); }) {
    offered = model != nullptr;
    return model ? qobject_cast<engine::Node3D*>(model->get_entity_node(id)) : nullptr;
  } else {
    offered = false;
    return nullptr;
  }
}

}  // namespace

bool Connector::select_entity_outline(const QString& entity_id) {
  bool offered = false;
  engine::Node3D* node = entity_node_of(game_main.data(), entity_id, offered);
  // Tells a model that cannot answer from a component without a node: the first leaves the
  // selection untouched, the second still goes on to the parent lookup.
  if (!offered) return false;
  // Labels and decals outline their visual; other components their block.
  std::optional<OutlineFrame> box;
  if (auto* face = qobject_cast<BlockFaceComponent*>(node)) {
    if (const std::optional<EditorBox> b = face->get_editor_box()) box = OutlineFrame{b->transform, b->size};
  }
  return _outline_component(entity_id, node, box);
}

// Returns whether a box or a live parent block was found, even when there is no outline object to
// draw it.
bool Connector::_outline_component(const QString& entity_id, engine::Node3D* node,
                                   const std::optional<OutlineFrame>& box) {
  edits().selection().clear();
  remove_tool_handles();
  if (box) {
    if (selection) selection->select_entity_box(box->xf, box->size, node);
    return true;
  }
  engine::MeshNode* parent = nullptr;
  if (game_main) {
    const QVariantMap* entity = game_main->get_entity_by_id(entity_id);
    const QString parent_id = entity ? entity->value(QStringLiteral("ParentId")).toString() : QString();
    if (!parent_id.isEmpty()) {
      parent = game_main->get_block_by_id(parent_id);
      // The parent may be an entity instead of a block; its first live member in block list order
      // then stands in.
      if (!parent && game_main->_is_entity_id(parent_id)) {
        const QStringList members = game_main->get_entity_member_ids(parent_id);
        const QSet<QString> member_set(members.begin(), members.end());
        for (const auto& block : get_blocks()) {
          if (block && !block->is_queued_for_deletion() && member_set.contains(block_lookup::block_id(block))) {
            parent = block;
            break;
          }
        }
      }
    }
  }
  if (parent && parent->is_queued_for_deletion()) parent = nullptr;
  if (!parent) {
    if (selection) selection->clear_selection();
    return false;
  }
  std::optional<OutlineFrame> frame = selection ? selection->frame_from_blocks({parent}, parent) : std::nullopt;
  if (!frame) {
    // The block's rotation without its scale, sized by mesh box times scale.
    const engine::Transform3D t = parent->global_transform();
    engine::mat3 rot = t.basis;
    for (int c = 0; c < 3; ++c) {
      // Dividing a basis column by its length removes the scale: (0, 0, 4) becomes (0, 0, 1). A
      // zero column is left as it is, which avoids a division by zero.
      const float len = glm::length(rot[c]);
      if (len > 0.0f) rot[c] /= len;
    }
    frame = OutlineFrame{engine::Transform3D(rot, t.origin), block_half(parent) * 2.0f};
  }
  if (selection) selection->select_entity_box(frame->xf, frame->size, parent);
  return true;
}

void Connector::refresh_tool_handles() {
  const SelectionState& now = edits().selection();
  // With no primary either, the list holds one empty id, which the lookup drops, and the method
  // returns without touching the handles.
  const QStringList ids = now.ids.isEmpty() ? QStringList{now.primary} : now.ids;
  const QList<engine::MeshNode*> nodes = _block_nodes(ids);
  if (nodes.isEmpty()) return;
  if (move_tool && move_tool->is_active()) {
    const GroupBounds bounds = GroupBounds::of(nodes);
    move_tool->create_handles_for_center(bounds.center, bounds.half, nodes.first(), false);
  }
  // These tools work on one block's own frame, so a group gets their handles on its first live
  // block.
  for (GizmoTool* tool : {resize_tool.data(), rotate_tool.data()}) {
    if (tool && tool->is_active()) tool->create_handles_for_block(nodes.first());
  }
}

// Takes a block or an entity id. The anchor is the block itself or else the first live member, but
// a wholly selected model gets handles around all its members instead.
void Connector::_refresh_tool_handles(const QString& id) {
  if (id.isEmpty() || !game_main) return;
  engine::MeshNode* anchor = game_main->get_block_by_id(id);
  if (anchor && anchor->is_queued_for_deletion()) anchor = nullptr;
  if (!anchor) {
    const QStringList members = game_main->get_entity_member_ids(id);
    const QSet<QString> member_set(members.begin(), members.end());
    for (const auto& block : get_blocks()) {
      if (block && !block->is_queued_for_deletion() && member_set.contains(block_lookup::block_id(block))) {
        anchor = block;
        break;
      }
    }
  }
  QString root = game_main->get_root_entity_id(id);
  if (root.isEmpty() && game_main->_is_entity_id(id)) root = id;
  if (!root.isEmpty() && is_whole_model_selection(id)) {
    const QList<engine::MeshNode*> members = _block_nodes(game_main->get_entity_member_ids(root));
    if (!members.isEmpty()) {
      const GroupBounds bounds = GroupBounds::of(members);
      _place_handles(bounds.center, bounds.half, members.first(), false);
      return;
    }
  }
  if (!anchor) return;
  _place_handles(anchor->global_position(), block_half(anchor), anchor, true);
}

void Connector::select_block_by_collider(engine::Node* collider) {
  // A hit on a gizmo handle keeps the selection; otherwise it could reach the clear below when no
  // block is found up the chain.
  if (collider && engine::to_bool(collider->get_meta(QStringLiteral("is_handle")), false)) return;
  engine::MeshNode* block = block_lookup::block_in_chain(collider, block_lookup::BLOCK_SEARCH_LEVELS);
  if (!block) {
    clear_selection();
    return;
  }
  const QString id = block_lookup::block_id(block);
  const QString root = edits().selection().whole_model && game_main ? game_main->get_root_entity_id(id) : QString();
  // A non-empty root implies that game_main is set, so the member lookup needs no check of its
  // own.
  const QStringList members = root.isEmpty() ? QStringList() : game_main->get_entity_member_ids(root);
  if (members.isEmpty()) {
    select_block(id);
    return;
  }
  select_block_ids(members, false);
  if (ExplorerView* ex = explorer(); ex && ex->offers("focus_object")) ex->focus_object(root);
}
