/*
 * Holds the editor's blocks as scene nodes in list order, each with a stored record, a lifelong
 * key and an entry in the id lookup. New blocks pass through _build, which makes the node, and
 * _adopt, which enters it in all the tables. Changes to a block call touch first, while the old
 * state still stands, then alter the record or the node. Loading either replaces everything or
 * reconciles, which reuses nodes by id. The tables refer to each other, so the order in which they
 * are filled and emptied matters.
 */
#include "editor_model/block_store.h"

#include "editor_model/same_block_state.h"
#include "editor_model/world_ids.h"
#include "engine/core/console.h"
#include "engine/core/perf_timer.h"
#include "engine/core/variant_util.h"
#include "engine/scene/mesh_node.h"
#include "world/block_keys.h"
#include "world/block_node_factory.h"
#include "world/seat_block.h"
#include "world/spawn_block.h"

#include <QElapsedTimer>
#include <algorithm>
#include <QSet>
#include <cmath>
#include <optional>

using engine::MeshNode;
using engine::print;
using engine::vec3;
using Field = BlockRecord::Field;
using Face = BlockNodeFactory::Face;

BlockStore::BlockStore(WorldIds& ids) : _ids(ids) {}

BlockStore::~BlockStore() = default;

// ---------------------------------------------------------------- index

void BlockStore::_index(MeshNode* node) {
  // The node's record must already be in _records, since the id is read through it. Blocks without
  // an id are not indexed at all.
  const QString& id = _records.value(node)->id;
  if (id.isEmpty()) return;
  // Ids may repeat, so they are counted. With two blocks of id "7" the count is 2 and the lookup
  // stays with the first; a later one takes the place only if that node is gone.
  int& n = _id_count[id];
  ++n;
  if (n == 1 || !_by_id.value(id)) _by_id.insert(id, node);
}

// Reads the id from the record, so it must run before the record is dropped or its id changed;
// set_field and _forget depend on this.
void BlockStore::_unindex(MeshNode* node) {
  const QString id = _records.value(node)->id;
  if (id.isEmpty()) return;
  auto c = _id_count.find(id);
  if (c == _id_count.end()) return;
  if (--*c <= 0) {
    _id_count.erase(c);
    _by_id.remove(id);
    return;
  }
  // A block that was not the one looked up changes only the count.
  if (_by_id.value(id) != node) return;
  // Another block carries the same id: the first of them in list order takes over.
  _by_id.remove(id);
  for (const QPointer<MeshNode>& b : _order) {
    if (b && b != node && _records.contains(b) && _records.value(b)->id == id) {
      _by_id.insert(id, b);
      break;
    }
  }
}

MeshNode* BlockStore::by_id(const QString& id) const {
  if (id.isEmpty()) return nullptr;
  MeshNode* n = _by_id.value(id);
  // A node that has left _records is not handed out, even if the lookup still names it.
  return n && _records.contains(n) ? n : nullptr;
}

// ---------------------------------------------------------------- reading

QList<MeshNode*> BlockStore::nodes() const {
  QList<MeshNode*> out;
  out.reserve(_order.size());
  for (const QPointer<MeshNode>& b : _order) {
    // Nodes destroyed elsewhere leave a null pointer in _order and are passed over, so the result
    // can be shorter than the list.
    if (b) out.append(b);
  }
  return out;
}

const BlockRecord* BlockStore::record(MeshNode* block) const {
  auto it = _records.constFind(block);
  return it == _records.constEnd() ? nullptr : it->get();
}

BlockRecord BlockStore::state_of(const MeshNode& block, const BlockRecord& stored) const {
  return BlockNodeFactory::record_of(block, stored);
}

QVariantMap BlockStore::entry(MeshNode* block) const {
  const BlockRecord* r = record(block);
  if (!r || !block) return {};
  // The stored record alone may lag behind the node; state_of combines the two into the block's
  // present state.
  return state_of(*block, *r).to_entry();
}

std::vector<BlockRecord> BlockStore::records() const {
  std::vector<BlockRecord> out;
  out.reserve(size_t(_order.size()));
  _each_state([&](BlockRecord&& r) { out.push_back(std::move(r)); });
  return out;
}

QVariantList BlockStore::entries() const {
  // One entry at a time: never every record at once beside the entries.
  QVariantList out;
  out.reserve(_order.size());
  _each_state([&](BlockRecord&& r) { out.append(r.to_entry()); });
  return out;
}

QVariantList BlockStore::document_entries() const {
  QVariantList out = entries();
  return BlockRecord::clean_numbers(out);
}

// ---------------------------------------------------------------- making

MeshNode* BlockStore::_build(const BlockRecord& r, const QString& name_tag, bool id_tag) {
  // The counter gives each built node its own name, whatever the block is called. `id_tag` is
  // false for an entry without an id, which then gets no id metadata.
  MeshNode* node = BlockNodeFactory::create(r, Face::Studio, _looks, QStringLiteral("Block%1").arg(++_node_counter));
  if (_hub) _hub->add_child(node);
  if (id_tag) node->set_meta(BlockKeys::ID, r.id);
  node->set_meta(BlockKeys::NAME, name_tag);
  return node;
}

// Enters a built or reused node in every table. The record goes in before _index, which reads the
// id from it, and the place is taken after the append.
MeshNode* BlockStore::_adopt(MeshNode* node, std::shared_ptr<BlockRecord> r) {
  _records.insert(node, std::move(r));
  _order.append(node);
  _seen_at.insert(node, int(_order.size()) - 1);
  _index(node);
  // A node reused by _reconcile still has its key and keeps it, so undo steps that know the block
  // by key go on finding it.
  if (!_keys.contains(node)) {
    const quint64 key = ++_key_counter;
    _keys.insert(node, key);
    _key_nodes.insert(key, node);
  }
  _note_added(node);
  return node;
}

void BlockStore::_queue_sculpture(MeshNode* node, const BlockRecord& r) {
  // Only a sculpture whose record holds operations needs its mesh rebuilt, and the rebuild is
  // asked for by id. Callers come here after _adopt, when the id can already be looked up.
  if (r.type != QLatin1String("Sculpture") || !r.holds(Field::SculptureOps)) return;
  if (_sculpture_rebuild) _sculpture_rebuild(r.id);
}

MeshNode* BlockStore::create_from_entry(const QVariantMap& entry) {
  return _create(std::make_shared<BlockRecord>(BlockRecord::read(entry)));
}

MeshNode* BlockStore::_create(std::shared_ptr<BlockRecord> r) {
  MeshNode* node = _build(*r, r->name, !r->id.isEmpty());
  _adopt(node, r);
  _queue_sculpture(node, *r);
  return node;
}

MeshNode* BlockStore::add_new(const QString& shape_name, const vec3& position) {
  auto r = std::make_shared<BlockRecord>();
  const bool seat = shape_name == QLatin1String("SeatBlock");
  double size_y = 1.0;
  if (shape_name == QLatin1String("SpawnBlock")) size_y = SpawnBlock::THICKNESS;
  if (seat) size_y = SeatBlock::SEAT_THICKNESS;
  r->id = _ids.next();
  r->type = shape_name;
  r->name = shape_name;
  r->material = QStringLiteral("Plastic");
  r->color = seat ? QStringLiteral("#111111") : QStringLiteral("#FF8C00");
  r->transparency = 0.0;
  r->parent_id = QString();
  r->size_y = size_y;
  r->anchored = true;
  r->can_collide = true;
  r->locked = false;
  r->set_transform(position, vec3(1.0f, float(size_y), 1.0f), vec3(0.0f));
  // set_transform was given the height as a float, where 0.2 reads as 0.200000003; setting it
  // again keeps the exact double.
  r->size_y = size_y;
  for (Field f : {Field::Id, Field::Type, Field::Name, Field::Material, Field::Color, Field::Transparency,
                  Field::ParentId, Field::Anchored, Field::CanCollide, Field::Locked})
    r->mark(f);
  MeshNode* node = _build(*r, shape_name, true);
  return _adopt(node, r);
}

MeshNode* BlockStore::add_from_metadata(const QVariantMap& metadata) {
  auto r = std::make_shared<BlockRecord>(BlockRecord::from_metadata(metadata));
  QString id = r->id;
  // A copy of a block still in the store would share its id, so it gets a fresh one; a block whose
  // id is free keeps it.
  if (id.isEmpty() || id_in_use(id)) id = _ids.next();
  r->id = id;
  r->mark(Field::Id);
  MeshNode* node = _build(*r, engine::vget_string(metadata, BlockKeys::NAME, QStringLiteral("Block")), true);
  _adopt(node, r);
  _queue_sculpture(node, *r);
  return node;
}

MeshNode* BlockStore::add_gap_fill(const QList<vec3>& points, const QString& color, const QString& material) {
  // Takes exactly six corner points; any other number makes no block and uses up no id.
  if (points.size() != 6) return nullptr;
  vec3 centre(0.0f);
  for (const vec3& p : points) centre += p;
  centre /= 6.0f;
  QVariantList gap;
  gap.reserve(18);
  // Corners are stored relative to their mean, where the node is placed, as 18 numbers in x, y, z
  // order. With x values 0, 0, 0, 3, 3, 3 the centre is 1.5 and the offsets are -1.5 and 1.5.
  for (const vec3& p : points) {
    const vec3 d = p - centre;
    gap << double(d.x) << double(d.y) << double(d.z);
  }
  auto r = std::make_shared<BlockRecord>();
  r->id = _ids.next();
  r->type = QStringLiteral("GapFill");
  r->name = QStringLiteral("GapFill");
  r->material = material;
  r->color = color;
  r->transparency = 0.0;
  r->parent_id = QString();
  r->set_transform(centre, vec3(1.0f), vec3(0.0f));
  r->anchored = true;
  r->can_collide = true;
  r->locked = false;
  for (Field f : {Field::Id, Field::Type, Field::Name, Field::Material, Field::Color, Field::Transparency,
                  Field::ParentId, Field::Anchored, Field::CanCollide, Field::Locked})
    r->mark(f);
  r->extra.insert(BlockKeys::GAP_POINTS, gap);
  MeshNode* node = _build(*r, r->name, true);
  return _adopt(node, r);
}

MeshNode* BlockStore::upsert(const QVariant& value) {
  if (!engine::is_map(value)) return nullptr;
  const QVariantMap entry = value.toMap();
  QString id = engine::vget_string(entry, BlockRecord::record_key(Field::Id));
  // The lower-case key counts only when the capitalised one is absent. A present but empty Id
  // finds no block, so a new one is created.
  if (!entry.contains(BlockRecord::record_key(Field::Id))) id = engine::vget_string(entry, BlockKeys::ID);
  if (MeshNode* node = by_id(id)) {
    touch(node);
    // The record is overwritten in place, not swapped for a new object, so whoever shares it sees
    // the new values. Node, key and place in the list stay.
    BlockRecord& r = *_records.value(node);
    r = BlockRecord::read(entry);
    node->set_meta(BlockKeys::NAME, r.name);
    BlockNodeFactory::apply(node, r, _looks);
    _queue_sculpture(node, r);
    return node;
  }
  return create_from_entry(entry);
}

void BlockStore::clear() {
  // Back to front, so that each noted index is the block's true place at that moment: of three
  // blocks, 2, 1 and 0 are noted. This must come before the tables are emptied.
  for (int i = int(_order.size()) - 1; i >= 0; --i) {
    MeshNode* b = _order[i];
    if (b && _records.contains(b)) _note_removed(b, i);
  }
  for (const QPointer<MeshNode>& b : _order) {
    if (b) b->queue_free();
  }
  _keys.clear();
  _key_nodes.clear();
  _seen_at.clear();
  _order.clear();
  _records.clear();
  _by_id.clear();
  _id_count.clear();
}

void BlockStore::replace_all(const QVariantList& entries) {
  clear();
  _order.reserve(entries.size());
  _records.reserve(entries.size());
  for (const QVariant& v : entries) {
    if (!engine::is_map(v)) {
      print(QStringLiteral("WARNING: Skipping non-dictionary item"));
      continue;
    }
    create_from_entry(v.toMap());
  }
}

void BlockStore::replace_all(const std::vector<BlockRecord>& records) {
  clear();
  _order.reserve(qsizetype(records.size()));
  _records.reserve(qsizetype(records.size()));
  // One copy at a time: never a second list of every record.
  for (const BlockRecord& r : records) _create(std::make_shared<BlockRecord>(r));
}

void BlockStore::reconcile(const QVariantList& entries) {
  // Each entry is read as its turn comes: never every record beside the entries.
  _reconcile(entries.size(), [&](qsizetype i) -> std::optional<BlockRecord> {
    const QVariant& v = entries.at(i);
    if (!engine::is_map(v)) return std::nullopt;
    return BlockRecord::read(v.toMap());
  });
}

void BlockStore::reconcile(std::vector<BlockRecord> records) {
  _reconcile(qsizetype(records.size()),
             [&](qsizetype i) -> std::optional<BlockRecord> { return std::move(records[size_t(i)]); });
}

// Brings the store to a new list while keeping the nodes it can. `next(i)` gives the i-th record,
// or nothing for an element to skip. A record whose id matches an old block keeps that node if the
// state is the same, or updates it if the type is the same; otherwise a new node is built. Old
// nodes that were not reused go at the end. The new list's order decides the final order.
template <class Next> void BlockStore::_reconcile(qsizetype n, Next next) {
  QElapsedTimer t;
  t.start();
  const QList<QPointer<MeshNode>> old_order = _order;
  // This copy shares the record objects and keeps them alive once _records is cleared, so they can
  // be compared and adopted again below.
  const QHash<MeshNode*, std::shared_ptr<BlockRecord>> old_records = _records;
  QHash<QString, MeshNode*> by_id;
  by_id.reserve(old_order.size());
  for (const QPointer<MeshNode>& b : old_order) {
    if (!b) continue;
    auto r = old_records.constFind(b.data());
    if (r == old_records.constEnd()) continue;
    if (!(*r)->id.isEmpty()) by_id.insert((*r)->id, b);  // a later duplicate wins
  }

  // Inside an undo record the old list leaves as a whole and the new one
  // comes in block by block (reused nodes keep their keys).
  for (int i = int(old_order.size()) - 1; i >= 0; --i) {
    MeshNode* b = old_order[i];
    if (b && _records.contains(b)) _note_removed(b, i);
  }

  // _keys and _seen_at are left alone here: _adopt must still find the keys of reused nodes.
  _order.clear();
  _records.clear();
  _by_id.clear();
  _id_count.clear();
  _order.reserve(n);
  _records.reserve(n);
  QSet<MeshNode*> reused;
  reused.reserve(n);

  for (qsizetype i = 0; i < n; ++i) {
    std::optional<BlockRecord> read = next(i);
    if (!read) continue;
    BlockRecord& r = *read;
    MeshNode* node = r.id.isEmpty() ? nullptr : by_id.value(r.id);
    // A node serves one entry only. If two entries have the same id, the first takes the node and
    // the second gets a newly built one.
    if (node && !reused.contains(node)) {
      const std::shared_ptr<BlockRecord>& old = old_records.value(node);
      // A block the restored world holds exactly as it stands (as a snapshot
      // took it, nothing changed since) keeps node and record untouched.
      if (same_block_state(r, state_of(*node, *old))) {
        reused.insert(node);
        _adopt(node, old);
        continue;
      }
      // A changed type is not applied to the old node: a new one is built below and the old one is
      // freed after the loop.
      if (old->type == r.type) {
        reused.insert(node);
        // The same record object: a script holding it sees the restored block.
        *old = std::move(r);
        node->set_meta(BlockKeys::ID, old->id);
        node->set_meta(BlockKeys::NAME, old->name);
        BlockNodeFactory::apply(node, *old, _looks);
        _adopt(node, old);
        _queue_sculpture(node, *old);
        continue;
      }
    }
    auto made = std::make_shared<BlockRecord>(std::move(r));
    MeshNode* built = _build(*made, made->name, !made->id.isEmpty());
    _adopt(built, made);
    _queue_sculpture(built, *made);
  }

  for (const QPointer<MeshNode>& b : old_order) {
    if (b && !reused.contains(b)) {
      // take() removes the node's key and returns it, so both directions of the key table are
      // cleared together.
      _key_nodes.remove(_keys.take(b));
      _seen_at.remove(b);
      b->queue_free();
    }
  }
  print(QStringLiteral("[PERF] _restore_blocks_reconcile: blocks=%1 ms=%2").arg(_order.size()).arg(t.elapsed()));
}

// ---------------------------------------------------------------- changing

bool BlockStore::set_field(MeshNode* block, const QString& metadata_key, const QVariant& value) {
  if (!is_alive(block)) return false;
  // NaN and infinity are refused before touch, so a refused value leaves no trace.
  if (engine::is_number(value) && !std::isfinite(value.toDouble())) return false;
  touch(block);
  BlockRecord& r = *_records.value(block);
  const QString old_id = r.id;
  r.set(metadata_key, value);
  if (r.id != old_id) {
    // The lookup follows the record's id.
    const QString new_id = r.id;
    // _unindex reads the id from the record, so the old one is put back for that call. Going from
    // "4" to "9", the block leaves the count of "4" first and then joins "9".
    r.id = old_id;
    _unindex(block);
    r.id = new_id;
    _index(block);
    block->set_meta(BlockKeys::ID, new_id);
  }
  BlockNodeFactory::apply(block, r, _looks);
  return true;
}

bool BlockStore::keep_transform(MeshNode* block) {
  if (!is_alive(block)) return false;
  touch(block);
  BlockRecord& r = *_records.value(block);
  if (r.id.isEmpty()) return false;
  const vec3 pos = block->position();
  const vec3 scale = block->scale();
  const vec3 rot = block->rotation();
  // Decides only whether a line is logged; the pose is stored either way. A shift of 0.0005 in x
  // is kept silently.
  const bool moved = std::abs(double(scale.x) - engine::to_double(r.size_x, 1.0)) > 0.001 ||
                     std::abs(double(pos.x) - r.x) > 0.001 || std::abs(double(pos.z) - r.z) > 0.001;
  if (moved) {
    print(QStringLiteral("💾 save_block_to_json: id=%1 scale=(%2, %3, %4) pos=(%5, %6, %7)")
              .arg(r.id)
              .arg(double(scale.x)).arg(double(scale.y)).arg(double(scale.z))
              .arg(double(pos.x)).arg(double(pos.y)).arg(double(pos.z)));
  }
  r.set_transform(pos, scale, rot);
  return true;
}

bool BlockStore::rename(MeshNode* block, const QString& name) {
  if (!is_alive(block)) return false;
  touch(block);
  BlockRecord& r = *_records.value(block);
  r.name = name;
  r.mark(Field::Name);
  block->set_meta(BlockKeys::NAME, name);
  return true;
}

bool BlockStore::set_parent(MeshNode* block, const QString& parent_id) {
  if (!is_alive(block)) return false;
  touch(block);
  BlockRecord& r = *_records.value(block);
  r.parent_id = parent_id;
  r.mark(Field::ParentId);
  block->set_meta(BlockKeys::PARENT_ID, parent_id);
  return true;
}

// The order matters: the removal is noted while place and record are still there, and _unindex
// needs the record for its id. The key goes last.
void BlockStore::_forget(MeshNode* node) {
  const int i = _place_of(node);
  if (i >= 0) _note_removed(node, i);
  _unindex(node);
  _records.remove(node);
  if (i >= 0) _order.removeAt(i);
  _seen_at.remove(node);
  _key_nodes.remove(_keys.take(node));
}

// Searches outward from the place last seen, since a few insertions or removals shift a block only
// a little. With 8 blocks and a hint of 5 it tries 5, 4, 6, 3, 7, 2, 1, 0. A find refreshes the
// hint; -1 means the node is not in the list.
int BlockStore::_place_of(MeshNode* node) const {
  const int n = int(_order.size());
  const int hint = std::clamp(_seen_at.value(node, n - 1), 0, std::max(n - 1, 0));
  for (int d = 0; d < n; ++d) {
    const int lo = hint - d, hi = hint + d;
    if (lo < 0 && hi >= n) break;
    for (int i : {lo, hi}) {
      if (i < 0 || i >= n || _order[i].data() != node) continue;
      _seen_at.insert(node, i);
      return i;
    }
  }
  return -1;
}

bool BlockStore::remove(MeshNode* block) {
  if (!is_alive(block)) return false;
  // Taken out of the tables before the node is given to queue_free, so no lookup returns it in
  // between.
  _forget(block);
  block->queue_free();
  return true;
}

void BlockStore::reapply(MeshNode* block) {
  touch(block);
  // Pushes the stored record onto the node; a pose not yet saved by keep_transform is not taken
  // into the record first.
  if (const BlockRecord* r = record(block)) BlockNodeFactory::apply(block, *r, _looks);
}

void BlockStore::apply(MeshNode* block, const QVariantMap& metadata) {
  if (!block) return;
  touch(block);
  // Only the node is changed: the stored record keeps its values, so a later reapply works from
  // those and not from `metadata`.
  BlockNodeFactory::apply(block, BlockRecord::from_metadata(metadata), _looks);
}
