#pragma once

#include "engine/core/node_meta.h"

#include <QHash>
#include <QString>

// The metadata blocks hold alike: every key of a block but its id, name and
// sculpture operations depends on a handful of fields that most of a world's
// blocks repeat, so blocks of one combination share one table.
class BlockMetaTables {
public:
  struct Common {
    QString type, material, color, parent_id, sculpt_role;
    double transparency = 0.0;
    bool anchored = true, locked = false, can_collide = true, sculpt_negate = false, single_color = false;
    // A game block: runtime_physics on. A Studio block has neither that key
    // nor, unless it is a sculpture, the single colour one.
    bool runtime = true;
  };

  // max_tables > 0 empties the cache when it would hold more (the blocks keep
  // theirs); 0 keeps every table.
  explicit BlockMetaTables(int max_tables = 0) : _max_tables(max_tables) {}

  // The table of these fields under their block keys, runtime_physics on.
  engine::NodeMeta::TablePtr table(const Common& c);
  int size() const { return int(_tables.size()); }

private:
  // The fields as compared: texts (null apart from empty), the transparency's
  // bits, the flags as bits.
  struct Key {
    QString type, material, color, parent_id, sculpt_role;
    quint64 transparency = 0;
    quint32 bits = 0;
    bool operator==(const Key& o) const {
      return transparency == o.transparency && bits == o.bits && type == o.type && material == o.material &&
             color == o.color && parent_id == o.parent_id && sculpt_role == o.sculpt_role;
    }
    friend size_t qHash(const Key& k, size_t seed = 0) {
      return qHashMulti(seed, k.type, k.material, k.color, k.parent_id, k.sculpt_role, k.transparency, k.bits);
    }
  };
  QHash<Key, engine::NodeMeta::TablePtr> _tables;
  int _max_tables = 0;
};
