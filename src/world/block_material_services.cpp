/*
 * Routes the materials that scripts set through the same `Materials::apply` step that completes
 * cached block looks.
 */
#include "world/block_material_services.h"

#include "world/materials.h"

engine::StandardMaterialPtr BlockMaterialServices::apply_material(const engine::StandardMaterialPtr& material,
                                                                  const QString& name, const engine::vec3& block_size) {
  return Materials::apply(material, name, block_size);
}
