#pragma once

#include "zollua/objects/zol_block_services.h"

// Lets block objects of world scripts reach the block materials and block
// physics, which the scripting library cannot link to itself.
class BlockScriptServices : public ZolBlockServices {
public:
  // Installs the process-wide instance (idempotent).
  static void install();

  engine::StandardMaterialPtr apply_material(const engine::StandardMaterialPtr& material, const QString& name,
                                             const engine::vec3& block_size) override;
  bool set_anchored(engine::Node* block, bool anchored) override;
  void apply_can_collide(engine::Node* block) override;
};
