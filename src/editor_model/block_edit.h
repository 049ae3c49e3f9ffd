#pragma once

#include "world/block_record.h"

#include <QtGlobal>
#include <optional>
#include <vector>

// What one undo step did to the blocks. Each block is known by the key the
// block store gives it for its whole life (an undone removal brings the key
// back): the state of every block the step touched before it and after it
// (none: not there), and where blocks came into and left the list, in the
// order it happened.
struct BlockEdit {
  struct Change {
    quint64 key = 0;
    std::optional<BlockRecord> before;
    std::optional<BlockRecord> after;
  };
  struct Place {
    quint64 key = 0;
    int index = 0;
    bool added = false;  // false: removed
  };

  std::vector<Change> changes;
  std::vector<Place> places;
  int count_before = 0;
  int count_after = 0;

  bool empty() const { return changes.empty() && places.empty(); }
};
