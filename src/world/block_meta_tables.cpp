/*
 * Turns a combination of block fields into one shared metadata table, built at its first request
 * and found by key afterwards. The key must cover whatever can change the table's contents, or
 * blocks that differ would share one.
 */
#include "world/block_meta_tables.h"

#include "world/block_keys.h"

#include <cstring>

engine::NodeMeta::TablePtr BlockMetaTables::table(const Common& c) {
  Key key{c.type, c.material, c.color, c.parent_id, c.sculpt_role};
  // Comparing the bits makes equality exact and lets a NaN match itself.
  std::memcpy(&key.transparency, &c.transparency, sizeof key.transparency);
  int bit = 0;
  for (bool b : {c.anchored, c.locked, c.can_collide, c.sculpt_negate, c.single_color, c.type.isNull(),
                 c.material.isNull(), c.color.isNull(), c.parent_id.isNull(), c.sculpt_role.isNull(), c.runtime}) {
    // Anchored is bit 0, can_collide bit 2 and runtime bit 10, so those three alone give 1 + 4 +
    // 1024 = 1029. The null flags are needed because QString compares null and empty as equal.
    key.bits |= quint32(b) << bit++;
  }
  auto it = _tables.constFind(key);
  if (it != _tables.constEnd()) return *it;

  QVariantMap values{{BlockKeys::TYPE, c.type},
                     {BlockKeys::MATERIAL, c.material},
                     {BlockKeys::COLOR, c.color},
                     {BlockKeys::TRANSPARENCY, c.transparency},
                     {BlockKeys::PARENT_ID, c.parent_id},
                     {BlockKeys::ANCHORED, c.anchored},
                     {BlockKeys::LOCKED, c.locked},
                     {BlockKeys::CAN_COLLIDE, c.can_collide},
                     {BlockKeys::SCULPT_NEGATE, c.sculpt_negate},
                     {BlockKeys::SCULPT_ROLE, c.sculpt_role}};
  if (c.runtime) {
    values.insert(BlockKeys::SCULPTURE_USE_SINGLE_COLOR, c.single_color);
    values.insert(BlockKeys::RUNTIME_PHYSICS, true);
  } else if (c.type == QLatin1String("Sculpture")) {
    values.insert(BlockKeys::SCULPTURE_USE_SINGLE_COLOR, c.single_color);
  }
  if (_max_tables > 0 && _tables.size() >= _max_tables) _tables.clear();
  return *_tables.insert(key, engine::NodeMeta::make_table(values));
}
