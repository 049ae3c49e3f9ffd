#pragma once

#include "engine/math/math.h"

// Where a component's visual sits and how big it is in world units, for the
// Studio's selection outline. The transform's basis carries no scale.
struct EditorBox {
  engine::Transform3D transform;
  engine::vec3 size{0.0f};
};
