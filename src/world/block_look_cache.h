#pragma once

#include "engine/math/color.h"
#include "engine/math/math.h"
#include "engine/scene/standard_material.h"

#include <QHash>
#include <QString>

// Block materials shared by look: blocks with the same material, colour,
// opacity and size reuse one finished material, each block getting its own
// copy of it so that a later change on one block never reaches another.
class BlockLookCache {
public:
  // max_looks > 0 empties the cache when it would hold more; 0 keeps every look.
  explicit BlockLookCache(int max_looks = 0) : _max_looks(max_looks) {}

  // The block's own material: the colour at the opacity (alpha blended below
  // 1, clamped to 0..1), back faces culled, completed by the named block
  // material for the block's size.
  engine::StandardMaterialPtr material(const QString& material_name, const engine::Color& color, double opacity,
                                       const engine::vec3& size);
  int size() const { return int(_looks.size()); }

  // The see-through red that marks a subtracting sculpture operand, drawn
  // from both sides; a new material on every call.
  static engine::StandardMaterialPtr negated_look();

private:
  QHash<QString, engine::StandardMaterialPtr> _looks;
  int _max_looks = 0;
};
