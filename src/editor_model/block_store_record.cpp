// Undo records of the block store: what a step did, noted as it happens, and
// its playback either way. Only the blocks the step touched are read or
// written, so a step costs what it changed, not the world.

#include "editor_model/block_store.h"

#include "engine/scene/mesh_node.h"
#include "world/block_keys.h"
#include "world/block_node_factory.h"

#include <QSet>

using engine::MeshNode;
using Field = BlockRecord::Field;

namespace {

constexpr Field POSE[] = {Field::X,     Field::Y,    Field::Z,    Field::SizeX, Field::SizeY,
                          Field::SizeZ, Field::RotX, Field::RotY, Field::RotZ};

bool holds_pose(const BlockRecord& r) {
  for (Field f : POSE) {
    if (!r.holds(f)) return false;
  }
  return true;
}

bool node_follows(const engine::Node3D& node, const BlockRecord& r) {
  return node.position() == r.position() && node.scale() == r.size() && node.rotation() == r.rotation();
}

void take_pose(BlockRecord& out, const BlockRecord& from) {
  out.x = from.x;
  out.y = from.y;
  out.z = from.z;
  out.size_x = from.size_x;
  out.size_y = from.size_y;
  out.size_z = from.size_z;
  out.rot_x = from.rot_x;
  out.rot_y = from.rot_y;
  out.rot_z = from.rot_z;
}

}  // namespace

BlockRecord BlockStore::_state(const Node& node, const BlockRecord& stored, bool before) const {
  BlockRecord out = state_of(node, stored);
  // A tool moves the node first and hands its pose to the record at the end,
  // so before the first change the record still holds where the block stood.
  // Afterwards a node that follows its record gives the record's own numbers.
  if (holds_pose(stored) && (before || node_follows(node, stored))) take_pose(out, stored);
  return out;
}

void BlockStore::open_record() {
  _record = std::make_unique<OpenRecord>();
  _record->edit.count_before = count();
}

BlockEdit BlockStore::close_record() {
  if (!_record) return {};
  BlockEdit out = std::move(_record->edit);
  _record.reset();
  for (BlockEdit::Change& c : out.changes) {
    MeshNode* n = _by_key(c.key);
    auto r = n ? _records.constFind(n) : _records.constEnd();
    if (r != _records.constEnd()) c.after = _state(*n, **r, false);
  }
  out.count_after = count();
  return out;
}

void BlockStore::touch(MeshNode* block) {
  if (!_record || !block) return;
  auto r = _records.constFind(block);
  if (r == _records.constEnd()) return;
  const quint64 key = _keys.value(block);
  if (key == 0 || _record->touched.contains(key)) return;
  _record->touched.insert(key, int(_record->edit.changes.size()));
  _record->edit.changes.push_back({key, _state(*block, **r, true), std::nullopt});
}

void BlockStore::_note_added(MeshNode* node) {
  if (!_record) return;
  const quint64 key = _keys.value(node);
  // A block new to the step has no state before it.
  if (!_record->touched.contains(key)) {
    _record->touched.insert(key, int(_record->edit.changes.size()));
    _record->edit.changes.push_back({key, std::nullopt, std::nullopt});
  }
  _record->edit.places.push_back({key, int(_order.size()) - 1, true});
}

void BlockStore::_note_removed(MeshNode* node, int index) {
  if (!_record) return;
  touch(node);
  _record->edit.places.push_back({_keys.value(node), index, false});
}

// ---------------------------------------------------------------- playback

void BlockStore::_place(int i, MeshNode* node) {
  i = qBound(0, i, int(_order.size()));
  _order.insert(i, node);
  if (node) _seen_at.insert(node, i);
}

MeshNode* BlockStore::_build_at(int i, const BlockRecord& r, quint64 key) {
  auto made = std::make_shared<BlockRecord>(r);
  MeshNode* node = _build(*made, made->name, !made->id.isEmpty());
  _records.insert(node, made);
  _place(i, node);
  _index(node);
  _keys.insert(node, key);
  _key_nodes.insert(key, node);
  _queue_sculpture(node, *made);
  return node;
}

void BlockStore::play(const BlockEdit& edit, bool backwards) {
  QHash<quint64, const BlockEdit::Change*> changes;
  changes.reserve(qsizetype(edit.changes.size()));
  for (const BlockEdit::Change& c : edit.changes) changes.insert(c.key, &c);
  auto target = [&](quint64 key) -> const std::optional<BlockRecord>* {
    const BlockEdit::Change* c = changes.value(key);
    if (!c) return nullptr;
    return backwards ? &c->before : &c->after;
  };

  // Nodes out of the list for now, by key; null stands for a block that is
  // neither before nor after the step (made and removed inside it).
  QHash<quint64, MeshNode*> out;
  QSet<quint64> built;
  int placeholders = 0;
  auto take = [&](const BlockEdit::Place& p) {
    MeshNode* expected = _by_key(p.key);
    int i = p.index;
    if (i < 0 || i >= _order.size() || _order[i].data() != expected) i = expected ? _place_of(expected) : -1;
    if (i < 0) return;
    _order.removeAt(i);
    if (!expected) --placeholders;
    out.insert(p.key, expected);
  };
  auto put = [&](const BlockEdit::Place& p) {
    auto held = out.find(p.key);
    if (held != out.end()) {
      _place(p.index, *held);
      out.erase(held);
      return;
    }
    const std::optional<BlockRecord>* state = target(p.key);
    if (state && *state && !_by_key(p.key)) {
      _build_at(p.index, **state, p.key);
      built.insert(p.key);
    } else {
      _place(p.index, nullptr);
      ++placeholders;
    }
  };
  if (backwards) {
    for (auto p = edit.places.rbegin(); p != edit.places.rend(); ++p) p->added ? take(*p) : put(*p);
  } else {
    for (const BlockEdit::Place& p : edit.places) p.added ? put(p) : take(p);
  }
  // The blocks that are not in the world played to.
  for (auto it = out.constBegin(); it != out.constEnd(); ++it) {
    MeshNode* node = it.value();
    if (!node) continue;
    _unindex(node);
    _records.remove(node);
    _key_nodes.remove(_keys.take(node));
    _seen_at.remove(node);
    node->queue_free();
  }
  if (placeholders > 0) _order.removeAll(QPointer<MeshNode>());

  for (const BlockEdit::Change& c : edit.changes) {
    const std::optional<BlockRecord>& state = backwards ? c.before : c.after;
    MeshNode* node = _by_key(c.key);
    if (!state || !node || built.contains(c.key)) continue;
    const std::shared_ptr<BlockRecord> r = _records.value(node);
    if (!r) continue;
    if (r->type != state->type) {
      // Another shape needs another node; the key and the place stay.
      const int i = _place_of(node);
      _unindex(node);
      _records.remove(node);
      _keys.remove(node);
      _key_nodes.remove(c.key);
      _seen_at.remove(node);
      if (i >= 0) _order.removeAt(i);
      node->queue_free();
      _build_at(i < 0 ? int(_order.size()) : i, *state, c.key);
      continue;
    }
    // The same record object: a script holding it sees the block played back.
    if (r->id != state->id) {
      _unindex(node);
      *r = *state;
      _index(node);
    } else {
      *r = *state;
    }
    if (!r->id.isEmpty()) node->set_meta(BlockKeys::ID, r->id);
    node->set_meta(BlockKeys::NAME, r->name);
    BlockNodeFactory::apply(node, *r, _looks);
    _queue_sculpture(node, *r);
  }
}
