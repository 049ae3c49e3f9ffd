#include "game/block_state_stream.h"

#include "engine/physics/rigid_body.h"
#include "engine/scene/mesh_node.h"
#include "game/net_transform.h"
#include "world/block_physics.h"

#include <QSet>

namespace {
bool live(const engine::Node* n) { return n && !n->is_queued_for_deletion(); }

QString object_number(const void* p) { return QString::number(quintptr(p), 16); }
}  // namespace

engine::RigidBody* BlockMotion::body_of(engine::MeshNode* block) {
  engine::RigidBody* body = block ? BlockPhysics::driving_body(block) : nullptr;
  return live(body) ? body : nullptr;
}

BlockMotion BlockMotion::of(engine::MeshNode* block) {
  BlockMotion m;
  if (engine::RigidBody* body = body_of(block)) {
    m.key = QStringLiteral("b") + object_number(body);
    m.body = true;
    m.transform = body->global_transform();
    m.velocity = body->linear_velocity();
  } else {
    m.key = QStringLiteral("k") + object_number(block);
    m.transform = block->global_transform();
  }
  return m;
}

QList<QVariantList> BlockStateStream::step(const BlockIndexList& index, qint64 now) {
  QList<QVariantList> messages;
  if (index.isEmpty()) return messages;
  if (_cache.isEmpty()) {
    for (const BlockIndexEntry& e : index) {
      if (!live(e.node)) continue;
      const BlockMotion m = BlockMotion::of(e.node);
      if (!_cache.contains(m.key)) _cache.insert(m.key, Entry{m.transform, m.velocity, 0, 0});
    }
    return messages;
  }
  QSet<QString> seen;
  QVariantList items;
  for (const BlockIndexEntry& e : index) {
    if (!live(e.node)) continue;
    const BlockMotion m = BlockMotion::of(e.node);
    if (seen.contains(m.key)) continue;
    seen.insert(m.key);
    auto it = _cache.find(m.key);
    const bool changed = it == _cache.end() || !it->t.is_equal_approx(m.transform, TOLERANCE);
    if (!changed) {
      const bool settling = m.body && it->changed > 0 && now - it->changed <= SETTLE_MS && now - it->sent >= RESEND_GAP_MS;
      if (!settling) continue;
    }
    const qint64 last_change = changed ? now : it->changed;
    _cache.insert(m.key, Entry{m.transform, m.velocity, now, last_change});
    items << QVariantMap{{QStringLiteral("id"), e.id},
                         {QStringLiteral("k"), m.body ? QStringLiteral("body") : QStringLiteral("block")},
                         {QStringLiteral("t"), NetTransform::pack(m.transform)},
                         {QStringLiteral("v"), NetTransform::pack_vec(m.velocity)}};
    // Every changed thing goes out in this pass, in as many messages as it takes.
    if (items.size() == MAX_ITEMS) messages << std::exchange(items, QVariantList());
  }
  if (!items.isEmpty()) messages << items;
  return messages;
}
