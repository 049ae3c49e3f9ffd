/*
 * Writes go to the record's matching field, or to extra when none matches.
 */
#include "world/live_block_record.h"

void LiveBlockRecord::insert(const QString& key, const QVariant& value) {
  if (const std::optional<BlockRecord::Field> f = BlockRecord::field_of(key)) _record->set(*f, value);
  else _record->extra.insert(key, value);
}
