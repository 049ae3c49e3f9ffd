#pragma once

#include "world/block_record.h"

// Whether two block records are one state: the same fields held, numbers of
// the same type and bits (1 and 1.0, 0.0 and -0.0 differ), texts, lists and
// maps equal in the same way. A restore keeps the node of a block whose state
// this finds unchanged.
bool same_block_state(const BlockRecord& a, const BlockRecord& b);
