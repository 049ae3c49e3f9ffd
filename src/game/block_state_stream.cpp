/*
 * Collects the blocks that moved since they were last sent into messages of at most MAX_ITEMS
 * items. Blocks driven by the same rigid body share one entry, kept under the body's id, so a body
 * goes out once per pass under the first of its blocks in the index. The first pass with a live
 * block only records where things are. After that a thing is sent when it has left its last sent
 * transform, and a body is repeated for a short time afterwards.
 */
#include "game/block_state_stream.h"

#include "engine/physics/rigid_body.h"
#include "engine/scene/mesh_node.h"
#include "game/net_transform.h"
#include "world/block_physics.h"

namespace {
bool live(const engine::Node* n) { return n && !n->is_queued_for_deletion(); }
}  // namespace

// Null for a missing block and for a body already queued for deletion; step() then treats the
// block as moving on its own.
engine::RigidBody* BlockMotion::body_of(engine::MeshNode* block) {
  engine::RigidBody* body = block ? BlockPhysics::driving_body(block) : nullptr;
  return live(body) ? body : nullptr;
}

// The next step() primes again: it records the positions it finds and sends nothing.
void BlockStateStream::clear() {
  _slots.clear();
  _bodies.clear();
  _primed = false;
}

BlockStateStream::Slot& BlockStateStream::_slot(int i, engine::MeshNode* block) {
  Slot& s = _slots[i];
  // Another node at this place of the index starts with nothing known.
  if (s.node_id != block->instance_id()) s = Slot{block->instance_id()};
  // The body is looked up again only when the block's metadata revision moves, so a new driving
  // body goes unnoticed until the metadata changes too.
  if (!s.looked_up || s.meta_revision != block->meta_revision()) {
    s.body = BlockMotion::body_of(block);
    s.meta_revision = block->meta_revision();
    s.looked_up = true;
  }
  return s;
}

QList<QVariantList> BlockStateStream::step(const BlockIndexList& index, qint64 now) {
  QList<QVariantList> messages;
  if (index.isEmpty()) return messages;
  if (_slots.size() != index.size()) _slots.resize(index.size());
  const bool priming = !_primed;
  const quint64 pass = ++_pass;
  QVariantList items;
  for (int i = 0; i < int(index.size()); ++i) {
    const BlockIndexEntry& e = index[i];
    engine::MeshNode* block = e.node.data();
    if (!live(block)) continue;
    Slot& s = _slot(i, block);
    engine::RigidBody* body = s.body.data();
    // The body may have been queued for deletion since it was looked up, with no change to the
    // metadata. The block's own entry and transform are used then.
    if (body && !live(body)) body = nullptr;
    Entry* entry = &s.own;
    if (body) entry = &_bodies[body->instance_id()];
    // The pass number marks entries already handled, so the second and later blocks of one body
    // are skipped.
    if (entry->pass == pass) continue;
    entry->pass = pass;
    const engine::Transform3D& t = body ? body->global_transform() : block->global_transform();
    if (priming) {
      if (!entry->known) *entry = Entry{t, body ? body->linear_velocity() : engine::vec3(0.0f), 0, 0, pass, true};
      _primed = true;
      continue;
    }
    // The comparison is with the transform last sent, not that of the last pass, so a slow drift
    // adds up until it exceeds TOLERANCE and is sent.
    const bool changed = !entry->known || !entry->t.is_equal_approx(t, TOLERANCE);
    if (!changed) {
      // Only bodies are repeated, at least RESEND_GAP_MS apart and until SETTLE_MS after the last
      // change; a plain block is sent once per change.
      const bool settling = body && entry->changed > 0 && now - entry->changed <= SETTLE_MS && now - entry->sent >= RESEND_GAP_MS;
      if (!settling) continue;
    }
    // A repeat renews the sent time but keeps the time of the change; otherwise each repeat would
    // prolong the settling and it would not end.
    const engine::vec3 v = body ? body->linear_velocity() : engine::vec3(0.0f);
    *entry = Entry{t, v, now, changed ? now : entry->changed, pass, true};
    items << QVariantMap{{QStringLiteral("id"), e.id},
                         {QStringLiteral("k"), body ? QStringLiteral("body") : QStringLiteral("block")},
                         {QStringLiteral("t"), NetTransform::pack(t)},
                         {QStringLiteral("v"), NetTransform::pack_vec(v)}};
    // Every changed thing goes out in this pass, in as many messages as it takes.
    if (items.size() == MAX_ITEMS) messages << std::exchange(items, QVariantList());
  }
  if (!items.isEmpty()) messages << items;
  return messages;
}
