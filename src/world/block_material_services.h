#pragma once

#include "zollua/zol_block_services.h"

// Gives script block objects the block materials: a material a script sets
// gets its textures, projection and surface values. Block physics stays with
// the defaults.
class BlockMaterialServices : public ZolBlockServices {
public:
  engine::StandardMaterialPtr apply_material(const engine::StandardMaterialPtr& material, const QString& name,
                                             const engine::vec3& block_size) override;
};
