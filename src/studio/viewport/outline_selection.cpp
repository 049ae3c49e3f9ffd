/*
 * Draws box outlines as child nodes of the hub and keeps them in step with the blocks they frame.
 * A selection call throws away the old entries, builds new ones and measures them at once. After
 * that, signals from the hub's edits door only set dirty flags, and the per-frame refresh measures
 * the flagged entries and resizes bars whose screen thickness has drifted. The hub and camera must
 * be handed over through init before outlines are asked for, since the nodes hang under the hub
 * and the thickness depends on the camera.
 */
#include "studio/viewport/outline_selection.h"

#include "editor_model/file_interactions.h"
#include "editor_model/game_main.h"
#include "engine/core/console.h"
#include "engine/geometry/primitives.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/standard_material.h"
#include "studio/edit/edits.h"
#include "studio/viewport/block_lookup.h"

#include <QSet>
#include <algorithm>
#include <utility>

using engine::print;

namespace {

QString vec_text(const engine::vec3& v) {
  return QStringLiteral("(%1, %2, %3)").arg(double(v.x)).arg(double(v.y)).arg(double(v.z));
}

// Without the depth test the bars show through geometry in front of them, and the render priority
// sets their place among other transparent surfaces.
engine::MaterialPtr bar_material() {
  auto m = engine::StandardMaterial::create();
  m->set_shading_mode(engine::StandardMaterial::ShadingMode::Unshaded);
  m->set_albedo_color(Selection::OUTLINE_COLOR);
  m->set_transparency(engine::StandardMaterial::Transparency::Alpha);
  m->set_no_depth_test(true);
  m->set_render_priority(Selection::RENDER_PRIORITY);
  return m;
}

// Shared by all bars: they differ only in their transforms, so a resize never has to build
// geometry.
const engine::MeshPtr& unit_box() {
  static const engine::MeshPtr mesh = engine::Primitives::box(engine::vec3(1.0f));
  return mesh;
}

// A QPointer turns null only when its object is destroyed, so a node still waiting for deletion
// has to be ruled out by the second test.
bool alive(const engine::Node* node) { return node && !node->is_queued_for_deletion(); }

}  // namespace

Selection::Selection() : OutlineDrawer() { set_name(QStringLiteral("Selection")); }

void Selection::init(Connector* hub, engine::Camera3D* view_camera, const QString& h_path,
                     FileInteractions* file_io_instance) {
  parent_hub = hub;
  camera = view_camera;
  highlight_path = h_path;
  file_io = file_io_instance;
  set_process(true);
  // Needs parent_hub, so it comes after the assignments above.
  _listen();
  _update_blocks();
}

void Selection::_update_blocks() { blocks = parent_hub ? parent_hub->get_blocks() : Connector::BlockList{}; }

void Selection::on_selection_changed(const QString& id) {
  if (id.isEmpty() || id == QLatin1String("CLEAR")) {
    clear_selection();
    return;
  }
  // Read again first, so the fallback walk below does not search an outdated list.
  _update_blocks();
  // The world model's index finds the block without reading every block's
  // metadata; the walk stays for a block whose metadata id is not the index's.
  GameMain* gm = parent_hub ? parent_hub->get_game_main() : nullptr;
  engine::MeshNode* found = gm ? gm->get_block_by_id(id) : nullptr;
  // An index hit counts only when the node is alive and its own metadata carries the same id;
  // otherwise found is reset so the walk below gets its turn.
  if (!alive(found) || block_lookup::block_id(found) != id) found = nullptr;
  // Read through a const view: a non-const walk would copy the model's whole list.
  for (const auto& ref : std::as_const(blocks)) {
    if (found) break;
    if (alive(ref.data()) && block_lookup::block_id(ref.data()) == id) found = ref.data();
  }
  if (engine::MeshNode* block = found) {
    const engine::AABB box = block->mesh() ? block->mesh()->aabb() : engine::AABB{};
    print(QStringLiteral("🟦 Selection: block found -> ") + id + QStringLiteral(" pos=") +
          vec_text(block->global_position()) + QStringLiteral(" scale=") + vec_text(block->scale()) +
          QStringLiteral(" aabb=") + vec_text(box.position) + QStringLiteral(" ") + vec_text(box.size));
    select_blocks({block});
    return;
  }
  print(QStringLiteral("🟥 Selection: block NOT found -> ") + id + QStringLiteral(" (blocks=") +
        QString::number(blocks.size()) + QStringLiteral(")"));
}

// An empty list only clears. A dead block is logged and skipped without stopping the others, and a
// block listed twice gets two outlines.
void Selection::select_blocks(const NodeList& list) {
  _remove_outlines();
  for (engine::MeshNode* block : list) {
    if (!alive(block)) {
      print(QStringLiteral("🟥 Selection._create_outline: block invalid!"));
      continue;
    }
    // This reference points into the outlines vector and may dangle after the next push_back, so
    // it must not be kept beyond this pass of the loop.
    Entry& e = _add_entry(Kind::PerBlock);
    e.block = block;
    // Forced, so the box is measured and shown now instead of on the next frame.
    _refresh_entry(e, true);
    _entry_added(e);
  }
}

void Selection::select_blocks_unified(const NodeList& list, engine::MeshNode* ref_block,
                                      const std::optional<OutlineFrame>& precomputed_frame) {
  _remove_outlines();
  QList<QPointer<engine::MeshNode>> members;
  for (engine::MeshNode* block : list) {
    if (alive(block)) members.append(block);
  }
  // The old outlines are already gone here, so a group without live members ends with nothing
  // shown.
  if (members.isEmpty()) return;
  Entry& e = _add_entry(Kind::Unified);
  e.members = members;
  // These raw pointers serve only as lookup keys and are not dereferenced; whether a member is
  // still alive is asked of the QPointer list.
  for (const auto& m : std::as_const(members)) e.member_nodes.insert(m.data());
  e.reference = alive(ref_block) ? ref_block : nullptr;
  if (precomputed_frame) {
    // A frame given by the caller counts as a measurement. With dirty left true the next refresh
    // would measure the group again and replace it.
    e.dirty = false;
    _place(e, *precomputed_frame);
    _size_bars(e, e.frame.size, true);
  } else {
    _refresh_entry(e, true);
  }
  _entry_added(e);
}

void Selection::select_entity_box(const engine::Transform3D& xf, const engine::vec3& size, engine::Node3D* ref_node) {
  _remove_outlines();
  Entry& e = _add_entry(Kind::Static);
  e.box_xf = xf;
  e.box_size = size;
  e.ref_node = ref_node;
  // No force is needed: applied_size is still empty in a new entry, so the bars are sized anyway.
  _refresh_entry(e, false);
  _entry_added(e);
}

std::optional<OutlineFrame> Selection::frame_from_blocks(const NodeList& list, engine::MeshNode* ref_block) {
  return outline_box::frame_from_blocks(list, ref_block);
}

void Selection::clear_selection() {
  _remove_outlines();
  // An unwritable or unknown highlight file is no reason to keep the outlines.
  if (file_io) file_io->write_highlight(QStringLiteral("CLEAR"));
}

void Selection::process(double) { refresh(false); }

void Selection::refresh(bool force) {
  // Asked every frame because the hub may change its door at any time; when it has not, this costs
  // one pointer comparison.
  _listen();
  for (Entry& e : outlines) _refresh_entry(e, force);
}

void Selection::_listen() {
  Edits* door = parent_hub ? &parent_hub->edits() : nullptr;
  if (door == _heard.data()) return;
  if (_heard) {
    // Drops every connection from the old door to this object, including the lambda below, which
    // is tied to this as its context.
    disconnect(_heard.data(), nullptr, this, nullptr);
    // What changed before the new door was heard is not known.
    for (Entry& e : outlines) e.dirty = true;
  }
  _heard = door;
  if (!door) return;
  connect(door, &Edits::changed, this, &Selection::_on_edit);
  // A drag names the blocks it moves, so only the boxes of those are marked.
  connect(door, &Edits::moving, this, [this](const EditChange& change) { _mark(change, false); });
}

void Selection::_on_edit(const EditChange& change) {
  if (change.touches(EditChange::Blocks)) _mark(change, change.all_of(EditChange::Blocks));
}

void Selection::_mark(const EditChange& change, bool all) {
  // The named blocks as nodes, found through the model's index: a group's
  // members are then looked up by node, not read one by one.
  QSet<const engine::MeshNode*> nodes;
  if (!all) {
    GameMain* gm = parent_hub ? parent_hub->get_game_main() : nullptr;
    for (const QStringList* list : {&change.changed, &change.added})
      for (const QString& id : *list)
        if (engine::MeshNode* node = gm && !id.isEmpty() ? gm->get_block_by_id(id) : nullptr) nodes.insert(node);
  }
  // A removed block's node is gone or going.
  const bool removed = !change.removed.isEmpty();
  for (Entry& e : outlines) {
    // A static box does not come from blocks, and an entry already marked needs no second look.
    if (e.kind == Kind::Static || e.dirty) continue;
    if (all) {
      e.dirty = true;
    } else if (e.kind == Kind::PerBlock) {
      e.dirty = !alive(e.block.data()) || nodes.contains(e.block.data());
    } else {
      // Walks the named nodes and asks the set, so the cost follows the size of the edit and not
      // the size of the group.
      for (const engine::MeshNode* node : std::as_const(nodes)) {
        if (e.member_nodes.contains(node)) {
          e.dirty = true;
          break;
        }
      }
      // Only a removal can leave a dead member that no lookup by id finds, so this walk over the
      // whole group is limited to that case.
      if (removed && !e.dirty) {
        e.dirty = std::any_of(e.members.cbegin(), e.members.cend(), [](const auto& m) { return !alive(m.data()); });
      }
    }
  }
}

// Builds the node with its 12 bars, hangs it under the hub and returns a reference that holds only
// until outlines next grows or is cleared.
Selection::Entry& Selection::_add_entry(Kind kind) {
  Entry e;
  e.kind = kind;
  auto* node = new engine::Node3D(OUTLINE_NODE_NAME);
  // Hidden until its box is first known, so no unsized bars show.
  node->set_visible(false);
  for (size_t i = 0; i < e.bars.size(); ++i) {
    BarRecord& bar = e.bars[i];
    bar.a = outline_box::EDGES[i][0];
    bar.b = outline_box::EDGES[i][1];
    bar.axis = outline_box::edge_axis(outline_box::CORNERS[size_t(bar.a)], outline_box::CORNERS[size_t(bar.b)]);
    auto* mesh = new engine::MeshNode(QStringLiteral("Bar%1").arg(i));
    mesh->set_mesh(unit_box());
    mesh->set_material_override(bar_material());
    mesh->set_cast_shadow(false);
    node->add_child(mesh);
    bar.node = mesh;
  }
  if (Connector* hub = parent_hub.data()) {
    // Read before add_child, which moves the revision on. If the hub was swept at 41 and now
    // stands at 42, the new value is adopted; at 43 something else changed too, and the next
    // removal searches the children again.
    const bool swept = _swept_hub == hub && hub->child_names_revision() == _swept_revision;
    hub->add_child(node);
    // Only this drawer's own node came: the hub stays swept.
    if (swept && hub->child_names_revision() == _swept_revision + 1) _swept_revision = hub->child_names_revision();
  }
  e.node = node;
  outlines.push_back(std::move(e));
  return outlines.back();
}

void Selection::_entry_added(Entry& entry) {
  // The hub is told of one outline node only, the first, even when several blocks are framed.
  if (outlines.size() == 1 && parent_hub) parent_hub->set_outline_mesh(entry.node.data());
}

void Selection::_remove_outlines() {
  for (Entry& e : outlines) {
    engine::Node3D* node = e.node.data();
    if (!node) continue;
    // Detached before the delete, which happens at once rather than at the end of the frame; the
    // entry's QPointers then read null.
    if (engine::Node* p = node->parent_node()) p->remove_child(node);
    delete node;
  }
  outlines.clear();
  if (!parent_hub) return;
  parent_hub->set_outline_mesh(nullptr);
  // Leftovers of earlier outlines (made by an earlier drawer, or not freed).
  Connector* hub = parent_hub.data();
  if (_swept_hub == hub && hub->child_names_revision() == _swept_revision) return;
  // Collected first and removed afterwards, because removing a child while walking the hub's
  // children would change the list under the loop.
  QList<engine::Node*> stale;
  for (engine::Node* child : hub->children()) {
    if (child->name().startsWith(QLatin1String("Outline"))) stale.append(child);
  }
  for (engine::Node* child : stale) {
    hub->remove_child(child);
    delete child;
  }
  _swept_hub = hub;
  // Taken after the removals, so that they do not count as a later change.
  _swept_revision = hub->child_names_revision();
}

void Selection::_place(Entry& entry, const OutlineFrame& frame) {
  entry.frame = frame;
  if (!entry.node) return;
  entry.node->set_global_transform(frame.xf);
  entry.node->set_visible(true);
}

// Brings one entry up to date according to its kind. With force set, blocks are measured even when
// not dirty and the bars are set even when nothing seems to have changed.
void Selection::_refresh_entry(Entry& e, bool force) {
  if (!e.node) return;
  switch (e.kind) {
    case Kind::Static: {
      engine::Node3D* ref = e.ref_node.data();
      // Without the callback, a live node or a reported box, the last known box stays in use.
      if (alive(ref) && editor_box_of) {
        if (const std::optional<OutlineFrame> box = editor_box_of(ref)) {
          e.box_xf = box->xf;
          e.box_size = box->size;
        }
      }
      if (!outline_box::is_finite(e.box_xf.basis) || !outline_box::is_finite(e.box_xf.origin) ||
          !outline_box::is_finite(e.box_size)) {
        return;
      }
      // The basis is reduced to pure rotation because the size alone carries the dimensions, and a
      // mirrored size such as (-2, 1, 1) becomes (2, 1, 1).
      _place(e, OutlineFrame{engine::Transform3D(engine::orthonormalized(e.box_xf.basis), e.box_xf.origin),
                             glm::abs(e.box_size)});
      _size_bars(e, e.frame.size, force);
      return;
    }
    case Kind::Unified: {
      // A clean entry keeps its box; only the bar thickness follows the camera.
      if (!force && !e.dirty) {
        _size_bars(e, e.frame.size, false);
        return;
      }
      NodeList members;
      members.reserve(e.members.size());
      for (const auto& m : e.members) {
        if (alive(m.data())) members.append(m.data());
      }
      ++measurements;
      const std::optional<OutlineFrame> frame = outline_box::frame_from_blocks(members, e.reference.data());
      // A failed measurement leaves dirty set, so the next frame tries again while the last box
      // stays in place.
      if (!frame) return;
      e.dirty = false;
      _place(e, *frame);
      _size_bars(e, frame->size, force);
      return;
    }
    case Kind::PerBlock: {
      engine::MeshNode* block = e.block.data();
      if (!alive(block)) return;
      if (!force && !e.dirty) {
        _size_bars(e, e.frame.size, false);
        return;
      }
      ++measurements;
      // The block is its own reference, so the box turns with it.
      const std::optional<OutlineFrame> frame = outline_box::frame_from_blocks({block}, block);
      if (!frame) return;
      e.dirty = false;
      _place(e, *frame);
      _size_bars(e, frame->size, force);
      return;
    }
  }
}

// The node must be placed before this runs, since the thickness is worked out for its global
// position.
void Selection::_size_bars(Entry& e, const engine::vec3& size, bool force) {
  if (!e.node) return;
  const float m = std::min({size.x, size.y, size.z});
  const float thickness = outline_box::bar_thickness(m, camera.data(), e.node->global_position());
  // Compared with the values last applied, not with those of the last frame, so tiny changes add
  // up until they pass the tolerance and slow camera moves are not lost.
  if (!force && e.applied_size && engine::is_equal_approx(size, *e.applied_size) &&
      std::abs(thickness - e.applied_thickness) < 0.00001f) {
    return;
  }
  e.applied_size = size;
  e.applied_thickness = thickness;
  for (size_t i = 0; i < e.bars.size(); ++i) {
    engine::MeshNode* bar = e.bars[i].node.data();
    if (!bar) continue;
    const outline_box::Bar b = outline_box::bar_for_edge(int(i), size, thickness);
    // Set relative to the outline node, which already carries the rotation and position of the
    // box; the bar adds only its offset and its size.
    bar->set_transform(engine::Transform3D(engine::basis_scaled(engine::mat3(1.0f), b.size), b.position));
  }
}
