#pragma once

// The host's stream of moving blocks: every pass compares each moving thing
// (a physical body, shared by welded blocks, or a block without one) with
// what was last sent and gives the items to broadcast. A body that has just
// come to rest is sent again for a while, so a lost last message heals.

#include "engine/math/math.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantList>

namespace engine {
class MeshNode;
class RigidBody;
}  // namespace engine

// The world root's blocks by id, in child order (the first node of an id wins).
struct BlockIndexEntry {
  QString id;
  QPointer<engine::MeshNode> node;
};
using BlockIndexList = QList<BlockIndexEntry>;

// What moves a block: its live physical body, else the block itself.
struct BlockMotion {
  QString key;
  bool body = false;
  engine::Transform3D transform;
  engine::vec3 velocity{0.0f};

  static BlockMotion of(engine::MeshNode* block);
  // The block's live physical body, or null.
  static engine::RigidBody* body_of(engine::MeshNode* block);
};

class BlockStateStream {
public:
  static constexpr int MAX_ITEMS = 100;
  static constexpr qint64 SETTLE_MS = 1500;
  static constexpr qint64 RESEND_GAP_MS = 250;
  // Per component, for "did it move".
  static constexpr float TOLERANCE = 1e-4f;

  void clear() { _cache.clear(); }
  bool primed() const { return !_cache.isEmpty(); }
  // One pass at `now` (ms): the item lists of the messages to send, each of
  // at most MAX_ITEMS; nothing in the pass that primes an empty cache.
  QList<QVariantList> step(const BlockIndexList& index, qint64 now);

private:
  struct Entry {
    engine::Transform3D t;
    engine::vec3 v{0.0f};
    qint64 sent = 0;
    qint64 changed = 0;
  };
  QHash<QString, Entry> _cache;
};
