#pragma once

#include "engine/math/math.h"
#include "engine/scene/standard_material.h"

#include <QString>

namespace engine {
class Node;
}

// What block objects need of the block world that lives above this library:
// the look of a named material and block physics. The defaults leave the
// material as given and touch no physics.
class ZolBlockServices {
public:
  virtual ~ZolBlockServices() = default;

  // Completes a material whose albedo and blending are set, for the named
  // block material and the block's size.
  virtual engine::StandardMaterialPtr apply_material(const engine::StandardMaterialPtr& material,
                                                     const QString& name, const engine::vec3& block_size) {
    return material;
  }
  // Anchors the block where its body is, or lets it fall; gives the state after.
  virtual bool set_anchored(engine::Node* block, bool anchored) { return anchored; }
  // Applies the block's "can_collide" metadata to its colliders.
  virtual void apply_can_collide(engine::Node* block) {}
};
