#pragma once

#include "world/block_record.h"

#include <QVariantMap>
#include <optional>
#include <vector>

// A project file's list of blocks read straight into records, as the world
// model builds them, and how many of its elements were no blocks.
struct LoadedBlocks {
  std::vector<BlockRecord> records;
  qsizetype skipped = 0;
};

// A project file read for a world model: the document holds every key but a
// list of blocks, which comes as records.
struct OpenedProject {
  QVariantMap document;
  // Set when the file's "blocks" held a list.
  std::optional<LoadedBlocks> blocks;

  bool empty() const { return document.isEmpty() && !blocks; }
};
