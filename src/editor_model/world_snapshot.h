#pragma once

#include "world/block_record.h"

#include <QVariantList>
#include <vector>

// The whole world at one moment, held as values: the blocks as their typed
// records (each block's state with what its node holds ahead of the record),
// entities and scripts as their stores copy them. Later edits never reach it.
struct WorldSnapshot {
  std::vector<BlockRecord> blocks;
  QVariantList entities;
  QVariantList scripts;
};
