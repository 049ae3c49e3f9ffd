/*
 * Builds finished block materials and keeps one per look in a hash. `shared` finds or builds the
 * entry, and `material` hands out a duplicate of it, so changes to that copy never reach the
 * cached one. The negated look bypasses the cache.
 */
#include "world/block_look_cache.h"

#include "world/materials.h"

#include <algorithm>

using engine::StandardMaterial;

#include <cmath>

namespace {
// A size of 2.5 becomes 2500, and sizes that round to the same thousandth share a look. Infinities
// and NaN become 0 because `llround` has no defined result for them.
qint64 thousandths(double v) { return std::isfinite(v) ? std::llround(v * 1000.0) : 0; }
}  // namespace

engine::StandardMaterialPtr BlockLookCache::material(const QString& material_name, const engine::Color& color,
                                                     double opacity, const engine::vec3& size) {
  return shared(material_name, color, opacity, size)->duplicate();
}

engine::StandardMaterialPtr BlockLookCache::shared(const QString& material_name, const engine::Color& color,
                                                   double opacity, const engine::vec3& size) {
  const double alpha = std::clamp(opacity, 0.0, 1.0);
  const LookKey key{material_name,
                    quint32(engine::Color::to_byte(color.r)) << 16 | quint32(engine::Color::to_byte(color.g)) << 8 |
                        quint32(engine::Color::to_byte(color.b)),
                    thousandths(alpha),
                    thousandths(size.x),
                    thousandths(size.y),
                    thousandths(size.z)};
  auto it = _looks.constFind(key);
  if (it != _looks.constEnd()) return *it;

  auto m = StandardMaterial::create();
  if (alpha < 1.0) {
    m->set_albedo_color(color.with_alpha(float(alpha)));
    m->set_transparency(StandardMaterial::Transparency::Alpha);
  } else {
    m->set_albedo_color(color.with_alpha(1.0f));
    m->set_transparency(StandardMaterial::Transparency::Disabled);
  }
  m->set_cull_mode(StandardMaterial::CullMode::Back);
  Materials::apply(m, material_name, size);
  // Emptying drops only the cache's own references, so materials already on blocks live on; the
  // next request for such a look builds a second one.
  if (_max_looks > 0 && _looks.size() >= _max_looks) _looks.clear();
  _looks.insert(key, m);
  return m;
}

engine::StandardMaterialPtr BlockLookCache::negated_look() {
  auto m = StandardMaterial::create();
  m->set_albedo_color(engine::Color(0.9f, 0.2f, 0.2f, 0.45f));
  m->set_transparency(StandardMaterial::Transparency::Alpha);
  m->set_cull_mode(StandardMaterial::CullMode::Disabled);
  return m;
}
