#pragma once

// Block looks and collision between host and guests: the host sends a
// block's transparency, collision, colour and material when they differ from
// what it last sent, and again in every pass of the next while, since the
// state channel may lose a message and nothing else would repeat it.

#include "game/block_state_stream.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QVector>

namespace engine {
class MeshNode;
}

// A block's properties as the host sends them: {tr, cc, col, mat}.
struct BlockProps {
  double tr = 0.0;
  bool cc = true;
  QString col;
  QString mat;

  static BlockProps of(engine::MeshNode* block);
  QVariantMap to_map() const;
  // Equal as sent: the same message text.
  bool same_as(const BlockProps& o) const;
};

class BlockPropsStream {
public:
  // A changed block's properties are sent in every pass this long after the change.
  static constexpr qint64 RESEND_MS = 1500;

  void clear() {
    _slots.clear();
    _primed = false;
  }
  // The items of this pass (no limit); nothing in the pass that primes an empty cache.
  QVariantList step(const BlockIndexList& index, qint64 now);

  // A guest applies one item's properties to its block; absent keys keep the block's values.
  static void apply(engine::MeshNode* block, const QVariantMap& props);

private:
  // One per index position. A block's properties are its metadata: while its
  // revision stands, nothing of them is read again.
  struct Slot {
    quint64 node_id = 0;
    quint32 meta_revision = 0;
    bool known = false;
    BlockProps props;
    qint64 changed = 0;
  };
  QVector<Slot> _slots;
  bool _primed = false;
};
