#include "world/block_look_cache.h"

#include "world/materials.h"

#include <algorithm>

using engine::StandardMaterial;

namespace {
QString fmt3(double v) { return QString::number(v, 'f', 3); }
}  // namespace

engine::StandardMaterialPtr BlockLookCache::material(const QString& material_name, const engine::Color& color,
                                                     double opacity, const engine::vec3& size) {
  const double alpha = std::clamp(opacity, 0.0, 1.0);
  const QString key = QStringLiteral("%1|%2|%3|%4,%5,%6")
                          .arg(material_name, color.to_hex(), fmt3(alpha), fmt3(size.x), fmt3(size.y), fmt3(size.z));
  auto it = _looks.constFind(key);
  if (it != _looks.constEnd()) return (*it)->duplicate();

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
  if (_max_looks > 0 && _looks.size() >= _max_looks) _looks.clear();
  _looks.insert(key, m);
  return m->duplicate();
}

engine::StandardMaterialPtr BlockLookCache::negated_look() {
  auto m = StandardMaterial::create();
  m->set_albedo_color(engine::Color(0.9f, 0.2f, 0.2f, 0.45f));
  m->set_transparency(StandardMaterial::Transparency::Alpha);
  m->set_cull_mode(StandardMaterial::CullMode::Disabled);
  return m;
}
