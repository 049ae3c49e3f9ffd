/*
 * Passes script calls on blocks through to Materials and BlockPhysics, once install() has handed
 * the one static instance to ZolLuaAPI.
 */
#include "world/block_script_services.h"

#include "engine/scene/node3d.h"
#include "world/block_physics.h"
#include "world/materials.h"
#include "zollua/objects/zollua_api.h"

void BlockScriptServices::install() {
  static BlockScriptServices services;
  ZolLuaAPI::set_block_services(&services);
}

engine::StandardMaterialPtr BlockScriptServices::apply_material(const engine::StandardMaterialPtr& material,
                                                                const QString& name, const engine::vec3& block_size) {
  return Materials::apply(material, name, block_size);
}

// A null node, or one that is not a Node3D, leaves physics alone and gets the requested value
// back, so set_anchored(nullptr, true) returns true.
bool BlockScriptServices::set_anchored(engine::Node* block, bool anchored) {
  auto* b = qobject_cast<engine::Node3D*>(block);
  return b ? BlockPhysics::set_anchored(b, anchored) : anchored;
}

void BlockScriptServices::apply_can_collide(engine::Node* block) {
  if (auto* b = qobject_cast<engine::Node3D*>(block)) BlockPhysics::apply_can_collide(b);
}
