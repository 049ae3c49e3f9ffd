#pragma once

#include "world/block_record.h"

#include <QVariantList>
#include <vector>

// The world as a crash backup takes it on the main thread: the blocks as
// typed records (or entries already made), turned into entries by the writer
// off the main thread. Every part is a value: later edits never reach it.
struct BackupWorld {
  std::vector<BlockRecord> records;
  // Used instead of `records` where the world hands entries over.
  QVariantList entries;
  QVariantList entities;
  QVariantList scripts;

  bool has_blocks() const { return !records.empty() || !entries.isEmpty(); }
  QVariantList block_entries() const;
};
