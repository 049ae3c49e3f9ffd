/*
 * Joins selected blocks into one sculpture baked from a list of union and subtract operands, marks
 * blocks as negated, and splits a sculpture back into its parts. Commands change the block's
 * record and mirror the values into node meta, and _rebuild_sculpture_geometry then turns the
 * operand list into a mesh. Bakes are awaited, so a block can vanish or be edited meanwhile, and
 * the code checks again after resuming. Deferred rebuilds pass one by one through
 * _sculpt_rebuild_queue and carry a serial, while the union awaits its own bake with serial -1.
 * The record, the node's transform and the stored origin must agree after a bake, since the next
 * rebuild measures movement from them.
 */
#include "editor_model/game_main.h"
#include "editor_model/sculpture_geometry.h"
#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/core/variant_util.h"
#include "engine/scene/mesh_node.h"
#include "world/block_keys.h"
#include "world/block_node_factory.h"
#include "world/sculpture_bake.h"
#include "world/sculpture_mesh_cache.h"
#include "world/sculpture_operand.h"

#include <QElapsedTimer>
#include <QSet>
#include <cmath>

using engine::MeshNode;
using engine::MeshPtr;
using engine::print;
using Field = BlockRecord::Field;

namespace {

// Number of the latest queued rebuild of the block, raised by one for each run.
const QString K_SERIAL = QStringLiteral("_sculpt_rebuild_serial");
// Cache key of the mesh last applied. It stays empty until a first bake succeeds, which is what
// lets the preview through.
const QString K_HASH = QStringLiteral("_sculpt_mesh_hash");
const QString SCULPTURE = QStringLiteral("Sculpture");

glm::dvec3 position_of(const BlockRecord& r) { return glm::dvec3(r.x, r.y, r.z); }

glm::dmat3 rotation_of(const BlockRecord& r) {
  return SculptureOperand::rotation_yxz(glm::dvec3(engine::to_double(r.rot_x), engine::to_double(r.rot_y),
                                                   engine::to_double(r.rot_z)));
}

// The tolerance keeps rounding noise from angle-to-matrix conversion from counting as a turn.
bool bases_differ(const glm::dmat3& a, const glm::dmat3& b) {
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r)
      if (std::abs(a[c][r] - b[c][r]) >= 0.00001) return true;
  return false;
}

// A sculpture's operands moved from its last bake's placement to where it stands now.
QVariantList ops_in_place(const MeshNode& node, const BlockRecord& r) {
  glm::dvec3 origin;
  // Without a stored origin there is no earlier placement to move from, so the operands are copied
  // as they are.
  if (!SculptureGeometry::origin_of(r, origin)) return engine::deep_copy(QVariant(r.sculpture_ops)).toList();
  glm::dmat3 origin_basis;
  // An origin without a basis is taken as baked in the record's present rotation, so a node
  // standing at that rotation is only moved, not turned.
  if (!SculptureGeometry::origin_basis_of(r, origin_basis)) origin_basis = rotation_of(r);
  const engine::Transform3D g = node.global_transform();
  return SculptureGeometry::rebase_ops(r.sculpture_ops, origin, glm::dvec3(g.origin), origin_basis,
                                       SculptureOperand::orthonormalized(glm::dmat3(g.basis)));
}

// Tells whether a union may rename the block. The prefix test is case-sensitive and ignores what
// follows: "Cube12" and "CubeTower" are replaced, while "MyCube" and "Block2" are kept.
bool takes_sculpture_name(const QString& name) {
  if (name.isEmpty() || name == QLatin1String("Block")) return true;
  for (const char* p : {"Cube", "Sphere", "Cylinder", "Wedge", "Torus", "SpawnBlock", "SeatBlock"}) {
    if (name.startsWith(QLatin1String(p))) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------- helpers

QVariantMap GameMain::_sculpture_snapshot_block(MeshNode* block) const {
  const BlockRecord* r = _blocks.record(block);
  if (!r) return {};
  return SculptureGeometry::snapshot_block(*block, *r);
}

QVariantMap GameMain::_sculpture_operand_from_snapshot(const QVariantMap& snapshot, const QString& op) {
  return SculptureGeometry::operand_from_snapshot(snapshot, op);
}

QVariantList GameMain::_sculpture_rebase_ops(const QVariantList& ops, const glm::dvec3& from, const glm::dvec3& to,
                                             const glm::dmat3& from_basis, const glm::dmat3& to_basis) {
  return SculptureGeometry::rebase_ops(ops, from, to, from_basis, to_basis);
}

QString GameMain::_sculpture_mesh_key(const QVariantList& ops, bool single_color, const glm::dvec3& pivot) {
  return SculptureMeshCache::key(ops, single_color, pivot);
}

MeshPtr GameMain::_mesh_to_local(const MeshPtr& mesh, const glm::dvec3& pivot) {
  return SculptureGeometry::mesh_to_local(mesh, pivot);
}

void GameMain::_apply_sculpture_mesh(MeshNode* block, const MeshPtr& mesh, bool per_surface) {
  SculptureGeometry::apply_mesh(block, mesh, per_surface);
}

glm::dvec3 GameMain::_sculpture_center(const QVariantList& ops) { return SculptureGeometry::center(ops); }

// ---------------------------------------------------------------- bake

engine::Task<MeshPtr> GameMain::_bake_sculpture_mesh(QVariantList ops, bool single_color, glm::dvec3 pivot,
                                                   const void* owner) {
  // The pivot is part of the cache path, so the same operands baked around another point are a
  // separate entry.
  const QString path = SculptureMeshCache::path(ops, single_color, pivot);
  if (MeshPtr hit = SculptureMeshCache::load(path)) co_return hit;
  if (ops.isEmpty()) co_return nullptr;
  engine::SceneTree* t = tree() ? tree() : engine::SceneTree::instance();
  const SculptureBake::Result r = co_await SculptureBake::bake(ops, single_color, pivot, SculptureBake::Face::Studio,
                                                               t, QPointer<engine::Node>(hub()), this, owner);
  if (r.kind != SculptureBake::Kind::None) {
    print(QStringLiteral("[PERF] _bake_sculpture_mesh %1: ops=%2 bake_ms=%3 total_ms=%4")
              .arg(QString::fromLatin1(SculptureBake::kind_name(r.kind)))
              .arg(r.ops)
              .arg(qint64(std::lround(r.bake_ms)))
              .arg(qint64(std::lround(r.total_ms))));
  }
  co_return r.mesh;
}

// Returns true when the node shows the mesh for its operands, whether just baked or already in
// place. A serial of 0 or more ties the run to the queue's latest request for the block; a
// negative one skips that check. The record's operands are written before the bake, so a caller
// that needs the earlier record back must keep its own copy, as the union does.
engine::Task<bool> GameMain::_rebuild_sculpture_geometry(MeshNode* node, int serial) {
  // The QPointer turns null if the node is destroyed during the bake, and the shared pointer below
  // keeps the record valid over the same wait.
  QPointer<MeshNode> block(node);
  std::shared_ptr<BlockRecord> rec = _blocks.live_record(node);
  if (!rec || rec->sculpture_ops.isEmpty()) co_return false;
  _blocks.touch(node);
  QVariantList ops = rec->sculpture_ops;

  glm::dvec3 target = position_of(*rec);
  const engine::vec3 at = node->position();
  // A coordinate the record does not hold is taken from the node. The subtraction makes an index
  // from 0 to 2, so X, Y and Z must stay consecutive in the Field enum.
  for (Field f : {Field::X, Field::Y, Field::Z}) {
    if (!rec->holds(f)) target[int(f) - int(Field::X)] = at[int(f) - int(Field::X)];
  }
  const glm::dmat3 turn = rotation_of(*rec);
  glm::dvec3 origin;
  const bool has_origin = SculptureGeometry::origin_of(*rec, origin);
  glm::dmat3 origin_basis(1.0);
  // With an origin but no basis the block counts as unturned, so only a move can trigger the
  // rebase.
  if (!SculptureGeometry::origin_basis_of(*rec, origin_basis) && has_origin) origin_basis = turn;
  // The operands are carried along when the block has moved or turned since its origin was stored.
  // With origin (0,0,0) and target (5,0,0) the distance is 5, above 0.0001, so they are rebased. A
  // block left in place keeps its numbers, and with them its cache key.
  if (has_origin && (glm::length(origin - target) > 0.0001 || bases_differ(origin_basis, turn))) {
    ops = SculptureGeometry::rebase_ops(ops, origin, target, origin_basis, turn);
  }
  // has_origin keeps its earlier value after this call, and it decides further down whether the
  // mesh is recentred.
  if (!has_origin) SculptureGeometry::set_origin(*rec, target, glm::dmat3(1.0));
  rec->sculpture_ops = engine::deep_copy(QVariant(ops)).toList();
  rec->mark(Field::SculptureOps);
  node->set_meta(BlockKeys::SCULPTURE_OPS, engine::deep_copy(QVariant(ops)));

  const bool single = rec->sculpture_use_single_color;
  const QString key = SculptureMeshCache::key(ops, single, target);
  // An equal key means the same operands, colour mode and pivot, so no bake is needed. The surface
  // count catches a node that has the meta but no mesh.
  if (node->get_meta(K_HASH).toString() == key && node->surface_count() > 0) co_return true;

  // A block not yet shown baked shows its operands while a long bake runs.
  if (node->get_meta(K_HASH).toString().isEmpty() && node->rotation() == engine::vec3(0.0f) &&
      node->scale() == engine::vec3(1.0f)) {
    // The preview goes on without touching the node's transform, hence the test for no rotation
    // and unit scale: either would distort it. A mesh already in the cache needs no preview,
    // because the bake step returns it directly.
    const std::vector<SculptureOperand> parsed = SculptureOperand::read_list(ops);
    if (SculptureBake::runs_apart(parsed, SculptureBake::Face::Studio) &&
        !SculptureMeshCache::load(SculptureMeshCache::path(ops, single, target))) {
      _apply_sculpture_mesh(node, SculptureBake::preview(parsed, single, target, SculptureBake::Face::Studio), !single);
      if (single) {
        const engine::MaterialPtr look =
            SculptureBake::single_color_material(rec->color_text(), rec->transparency_value(), rec->material_name());
        for (int i = 0; i < node->surface_count(); ++i) node->set_surface_override_material(i, look);
      }
    }
  }
  // A queued rebuild supersedes the one still baking for the block (whose
  // serial it overtook anyway); a command's own bake is never cut short.
  MeshPtr mesh = co_await _bake_sculpture_mesh(ops, single, target, serial >= 0 ? node : nullptr);
  if (!block || !is_alive(block)) co_return false;
  // A run started with serial 3 that finds 4 in the meta has been overtaken, so its mesh is
  // dropped in favour of the newer run's.
  if (serial >= 0 && engine::to_int(block->get_meta(K_SERIAL), 0) != serial) co_return false;
  // A bake can leave nothing, for instance when the subtractions remove every solid. That counts
  // as failure, and the node's transform and hash stay as they are.
  if (!mesh || mesh->surface_count() == 0) co_return false;

  glm::dvec3 final_pivot = target;
  if (!has_origin) {
    // A sculpture without an earlier origin gets its pivot moved to the middle of its mesh. With
    // target (10,0,0) and mesh centre (2,0,0) the pivot becomes (12,0,0) and the mesh shifts by -2
    // on x, so the shape stays put in the world.
    const glm::dvec3 c(mesh->aabb().center());
    if (glm::length(c) > 0.001) {
      final_pivot = target + c;
      mesh = mesh->translated(-engine::vec3(c));
    }
  }
  _apply_sculpture_mesh(block, mesh, !single);
  // In single-colour mode one material made from the record covers every surface, in place of
  // per-surface looks.
  if (single) {
    const engine::MaterialPtr look =
        SculptureBake::single_color_material(rec->color_text(), rec->transparency_value(), rec->material_name());
    for (int i = 0; i < block->surface_count(); ++i) block->set_surface_override_material(i, look);
  }
  // Once rebased, the operands carry the block's turn, so the node must be reset; keeping its
  // rotation would turn the shape twice.
  block->set_position(engine::vec3(final_pivot));
  block->set_scale(engine::vec3(1.0f));
  block->set_rotation(engine::vec3(0.0f));
  rec->x = final_pivot.x;
  rec->y = final_pivot.y;
  rec->z = final_pivot.z;
  rec->size_x = rec->size_y = rec->size_z = 1.0;
  rec->rot_x = rec->rot_y = rec->rot_z = 0.0;
  for (Field f : {Field::X, Field::Y, Field::Z, Field::SizeX, Field::SizeY, Field::SizeZ, Field::RotX, Field::RotY,
                  Field::RotZ})
    rec->mark(f);
  // Later moves are measured from here. The identity basis matches the zeroed rotation, so a
  // rebuild with no edit in between does not rebase.
  SculptureGeometry::set_origin(*rec, final_pivot, glm::dmat3(1.0));
  block->set_meta(K_HASH, key);
  co_return true;
}

// ---------------------------------------------------------------- rebuild queue

void GameMain::_deferred_rebuild_sculpture(const QString& id) {
  if (id.isEmpty()) return;
  _sculpt_rebuild_queue.append(id);
  // One running loop serves the whole queue, so an id that arrives meanwhile only needs appending.
  if (_sculpt_rebuild_running) return;
  _sculpt_rebuild_running = true;
  _process_sculpt_rebuild_queue();
}

engine::Task<> GameMain::_process_sculpt_rebuild_queue() {
  while (!_sculpt_rebuild_queue.isEmpty()) {
    const QString id = _sculpt_rebuild_queue.takeFirst();
    engine::SceneTree* t = tree() ? tree() : engine::SceneTree::instance();
    if (t) co_await t->next_frame(this);
    co_await _rebuild_sculpture_one(id);
  }
  // Nothing is awaited between the last empty check and this reset, so an id cannot slip in
  // between and be left without a loop to serve it.
  _sculpt_rebuild_running = false;
}

engine::Task<> GameMain::_rebuild_sculpture_one(QString id) {
  QElapsedTimer t;
  t.start();
  // The id is looked up only now, after the wait in the queue, because the block may have been
  // removed or changed type since it was queued.
  QPointer<MeshNode> block(get_block_by_id(id));
  const BlockRecord* r = _blocks.record(block);
  if (!r || r->type != SCULPTURE) co_return;
  const QString old_hash = block->get_meta(K_HASH, QString()).toString();
  const int serial = int(engine::to_int(block->get_meta(K_SERIAL), 0)) + 1;
  block->set_meta(K_SERIAL, serial);
  co_await _rebuild_sculpture_geometry(block, serial);
  if (!block || !_blocks.record(block) || engine::to_int(block->get_meta(K_SERIAL), 0) != serial) co_return;
  // An unchanged hash covers both a failed bake and a mesh that was already right; neither needs a
  // project sync.
  if (block->get_meta(K_HASH, QString()).toString() == old_hash) co_return;
  _sync_blocks_to_project();
  print(QStringLiteral("[PERF] _deferred_rebuild_sculpture: id=%1 ops=%2 ms=%3")
            .arg(id)
            .arg(_blocks.record(block)->sculpture_ops.size())
            .arg(t.elapsed()));
}

// ---------------------------------------------------------------- commands

engine::Task<QVariantMap> GameMain::sculpt_union_selected(QStringList ids) {
  // Repeats are dropped so that a block cannot become an operand of itself: ids a, a leave one
  // usable block, fewer than the two required.
  QStringList unique;
  for (const QString& id : ids) {
    if (!id.isEmpty() && !unique.contains(id)) unique.append(id);
  }
  QList<MeshNode*> sculptures, negated, solids;
  int usable = 0;
  for (const QString& id : unique) {
    MeshNode* b = get_block_by_id(id);
    const BlockRecord* r = _blocks.record(b);
    if (!r) continue;
    ++usable;
    if (r->type == SCULPTURE) sculptures.append(b);
    else if (_is_negated_block(b)) negated.append(b);
    else solids.append(b);
  }
  if (usable < 2) co_return QVariantMap();

  MeshNode* base = nullptr;
  QVariantList ops;
  QList<QPointer<MeshNode>> consumed;
  // The first sculpture in selection order becomes the base and keeps its id; without one, the
  // first solid does. A selection of negated blocks alone is refused, as there is nothing to cut
  // from.
  if (!sculptures.isEmpty()) {
    base = sculptures.takeFirst();
    ops = ops_in_place(*base, *_blocks.record(base));
    for (MeshNode* s : sculptures) {
      ops.append(ops_in_place(*s, *_blocks.record(s)));
      consumed.append(s);
    }
  } else if (!solids.isEmpty()) {
    base = solids.takeFirst();
    ops.append(_sculpture_operand_from_snapshot(_sculpture_snapshot_block(base), QStringLiteral("union")));
  } else {
    co_return QVariantMap();
  }
  for (MeshNode* s : solids) {
    ops.append(_sculpture_operand_from_snapshot(_sculpture_snapshot_block(s), QStringLiteral("union")));
    consumed.append(s);
  }
  // Negated blocks follow the solids whatever the selection order: n, a, b with n negated gives
  // union a, union b, subtract n.
  for (MeshNode* n : negated) {
    ops.append(_sculpture_operand_from_snapshot(_sculpture_snapshot_block(n), QStringLiteral("subtract")));
    consumed.append(n);
  }
  if (ops.isEmpty()) co_return QVariantMap();

  std::shared_ptr<BlockRecord> rec = _blocks.live_record(base);
  // Full copy for putting the record back if the bake yields nothing.
  const BlockRecord before = *rec;

  BlockRecord made = rec->type == SCULPTURE ? *rec : BlockRecord::from_metadata(_sculpture_snapshot_block(base));
  made.type = SCULPTURE;
  made.mark(Field::Type);
  if (takes_sculpture_name(made.name)) made.name = SCULPTURE;
  made.mark(Field::Name);
  made.sculpture_ops = engine::deep_copy(QVariant(ops)).toList();
  made.mark(Field::SculptureOps);
  made.sculpt_role.clear();
  made.mark(Field::SculptRole);
  made.sculpt_negate = false;
  made.mark(Field::SculptNegate);
  if (!made.holds(Field::SculptureUseSingleColor)) {
    made.sculpture_use_single_color = false;
    made.mark(Field::SculptureUseSingleColor);
  }
  // The operands describe the blocks as they stand now, so the origin is the node's current
  // placement. While the record agrees with it, the rebuild finds no difference and does not move
  // them again.
  const engine::Transform3D g = base->global_transform();
  SculptureGeometry::set_origin(made, glm::dvec3(g.origin), SculptureOperand::orthonormalized(glm::dmat3(g.basis)));

  _blocks.touch(base);
  base->set_meta(BlockKeys::TYPE, made.type);
  base->set_meta(BlockKeys::NAME, made.name);
  base->set_meta(BlockKeys::SCULPTURE_OPS, engine::deep_copy(QVariant(made.sculpture_ops)));
  *rec = made;
  const QString base_id = rec->id;
  QPointer<MeshNode> guard(base);
  const bool baked = co_await _rebuild_sculpture_geometry(base, -1);
  if (!guard || !is_alive(guard)) co_return QVariantMap();
  if (!baked) {
    // Nothing came out: the blocks stay as they were, and so does the node
    // (the apply step leaves its name and a solid's operations alone).
    *rec = before;
    guard->set_meta(BlockKeys::NAME, before.name);
    // A plain block held no operand list, so its meta is removed instead of being left behind as a
    // sign of a sculpture.
    if (before.holds(Field::SculptureOps))
      guard->set_meta(BlockKeys::SCULPTURE_OPS, engine::deep_copy(QVariant(before.sculpture_ops)));
    else
      guard->remove_meta(BlockKeys::SCULPTURE_OPS);
    _blocks.reapply(guard);
    co_return QVariantMap();
  }
  _blocks.reapply(guard);
  // The other blocks are removed only after a successful bake. Some may have been deleted during
  // the wait, which leaves their pointers null.
  for (const QPointer<MeshNode>& c : consumed) {
    if (c) remove_block(c);
  }
  _sync_blocks_to_project();
  co_return QVariantMap{{BlockKeys::ID, base_id}};
}

// Returns how many blocks were newly negated; unknown ids, sculptures and blocks already negated
// are passed over.
int GameMain::sculpt_negate_selected(const QStringList& ids) {
  int n = 0;
  for (const QString& id : ids) {
    MeshNode* b = get_block_by_id(id);
    const BlockRecord* r = _blocks.record(b);
    if (!r || r->type == SCULPTURE || _is_negated_block(b)) continue;
    _set_block_negated(b, true);
    ++n;
  }
  return n;
}

// The state is held as a flag and as a role text, each in both the record and the node meta, and
// all four have to change together.
void GameMain::_set_block_negated(MeshNode* block, bool negated) {
  std::shared_ptr<BlockRecord> r = _blocks.live_record(block);
  if (!r) return;
  _blocks.touch(block);
  const QString role = negated ? QStringLiteral("negate") : QString();
  r->sculpt_negate = negated;
  r->sculpt_role = role;
  r->mark(Field::SculptNegate);
  r->mark(Field::SculptRole);
  block->set_meta(BlockKeys::SCULPT_NEGATE, negated);
  block->set_meta(BlockKeys::SCULPT_ROLE, role);
  _blocks.reapply(block);
  _sync_blocks_to_project();
}

// Works on the first selected sculpture that has operands and leaves other selected ones alone. An
// empty map means none was found.
QVariantMap GameMain::sculpt_separate_selected(const QStringList& ids) {
  MeshNode* sculpture = nullptr;
  for (const QString& id : ids) {
    MeshNode* b = get_block_by_id(id);
    const BlockRecord* r = _blocks.record(b);
    if (r && r->type == SCULPTURE && !r->sculpture_ops.isEmpty()) {
      sculpture = b;
      break;
    }
  }
  if (!sculpture) return {};
  const BlockRecord* r = _blocks.record(sculpture);
  // The id and operands are copied out first, because adding and removing blocks below may
  // invalidate r.
  const QString removed = r->id;
  const QVariantList ops = r->sculpture_ops;
  QVariantList restored;
  for (const QVariant& v : ops) {
    if (!engine::is_map(v)) continue;
    const QVariantMap element = v.toMap();
    // Each operand keeps the data of the block it came from under "block"; without it there is
    // nothing to restore.
    QVariantMap b = engine::deep_copy(element.value(QStringLiteral("block")).toMap());
    if (b.isEmpty()) continue;
    for (const char* k : {"world_pos", "world_basis", "world_scale"}) b.remove(QString::fromLatin1(k));
    const bool negate = element.value(QStringLiteral("op")).toString() == QLatin1String("subtract");
    // A new id replaces the stored one, so separating two copies of a sculpture does not produce
    // two blocks with the same id.
    b.insert(BlockKeys::ID, _generate_unique_id());
    b.insert(BlockKeys::SCULPT_NEGATE, negate);
    b.insert(BlockKeys::SCULPT_ROLE, negate ? QStringLiteral("negate") : QString());
    if (MeshNode* made = add_block_from_metadata(b)) restored.append(_blocks.record(made)->id);
  }
  remove_block(sculpture);
  _sync_blocks_to_project();
  return {{QStringLiteral("removed"), removed}, {QStringLiteral("restored"), restored}};
}
