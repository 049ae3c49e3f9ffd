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
#include <QVector>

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
  static engine::RigidBody* body_of(engine::MeshNode* block);
};

class BlockStateStream {
public:
  static constexpr int MAX_ITEMS = 100;
  static constexpr qint64 SETTLE_MS = 1500;
  static constexpr qint64 RESEND_GAP_MS = 250;
  // Per component, for "did it move".
  static constexpr float TOLERANCE = 1e-4f;

  void clear();
  bool primed() const { return _primed; }
  // One pass at `now` (ms): the item lists of the messages to send, each of
  // at most MAX_ITEMS; nothing in the pass that primes an empty cache.
  QList<QVariantList> step(const BlockIndexList& index, qint64 now);

private:
  struct Entry {
    engine::Transform3D t;
    engine::vec3 v{0.0f};
    qint64 sent = 0;
    qint64 changed = 0;
    quint64 pass = 0;  // the pass that last looked at it: welded blocks share one
    bool known = false;
  };
  // One per index position. A pass over a big world of standing blocks must
  // stay cheap: the body a block follows is looked up again only when its
  // metadata changed, and a block's own entry sits beside it.
  struct Slot {
    quint64 node_id = 0;
    quint32 meta_revision = 0;
    bool looked_up = false;
    QPointer<engine::RigidBody> body;
    Entry own;
  };
  Slot& _slot(int i, engine::MeshNode* block);

  QVector<Slot> _slots;
  QHash<quint64, Entry> _bodies;  // by the body's instance id
  quint64 _pass = 0;
  bool _primed = false;
};
