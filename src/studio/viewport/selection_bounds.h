#pragma once

#include "engine/math/math.h"
#include "studio/viewport/outline_drawer.h"

#include <QList>

namespace engine {
class MeshNode;
}  // namespace engine

// The world-axis box around the mesh corners of a list of blocks, as centre
// and half extents (metres). With nothing measurable it is the unit box at
// the origin: centre (0, 0, 0), half (1, 1, 1).
struct GroupBounds {
  engine::vec3 center{0.0f};
  engine::vec3 half{1.0f};
  bool measured = false;

  // Grows the box by the eight corners of the block's mesh box; false (and
  // nothing grows) for a block that is gone or has no mesh.
  bool add(const engine::MeshNode* block);
  // An unrotated frame at the centre, twice the half extents in size.
  OutlineFrame frame() const;

  static GroupBounds of(const QList<engine::MeshNode*>& blocks);

private:
  engine::vec3 _min{0.0f};
  engine::vec3 _max{0.0f};
};
