#pragma once

#include "engine/math/color.h"
#include "engine/math/math.h"
#include "engine/scene/standard_material.h"

#include <QHash>
#include <QString>

// Block materials shared by look: blocks with the same material, colour,
// opacity and size reuse one finished material, either as a copy of their own
// (the Studio's tools change a block's material in place) or as the one
// material itself (the game changes a look only by setting a new material).
class BlockLookCache {
public:
  // max_looks > 0 empties the cache when it would hold more; 0 keeps every look.
  explicit BlockLookCache(int max_looks = 0) : _max_looks(max_looks) {}

  // The block's own material: the colour at the opacity (alpha blended below
  // 1, clamped to 0..1), back faces culled, completed by the named block
  // material for the block's size.
  engine::StandardMaterialPtr material(const QString& material_name, const engine::Color& color, double opacity,
                                       const engine::vec3& size);
  // The same look, not copied: every caller asking for it gets this one
  // material, which nobody may change.
  engine::StandardMaterialPtr shared(const QString& material_name, const engine::Color& color, double opacity,
                                     const engine::vec3& size);
  int size() const { return int(_looks.size()); }

  // The see-through red that marks a subtracting sculpture operand, drawn
  // from both sides; a new material on every call.
  static engine::StandardMaterialPtr negated_look();

private:
  // Colour channels as bytes, opacity and size in thousandths.
  struct LookKey {
    QString material;
    quint32 rgb = 0;
    qint64 alpha = 0, x = 0, y = 0, z = 0;
    bool operator==(const LookKey& o) const {
      return rgb == o.rgb && alpha == o.alpha && x == o.x && y == o.y && z == o.z && material == o.material;
    }
    friend size_t qHash(const LookKey& k, size_t seed = 0) {
      return qHashMulti(seed, k.material, k.rgb, k.alpha, k.x, k.y, k.z);
    }
  };
  QHash<LookKey, engine::StandardMaterialPtr> _looks;
  int _max_looks = 0;
};
