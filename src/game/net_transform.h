#pragma once

// Transforms and vectors as they travel in state messages: a transform as 12
// reals (the basis's x, y and z axes, then the origin), a vector as 3. Lists
// that are too short, or not lists, read as the identity and the zero vector.

#include "engine/math/math.h"

#include <QVariant>
#include <QVariantList>

namespace NetTransform {

QVariantList pack(const engine::Transform3D& t);
engine::Transform3D unpack(const QVariant& v);
QVariantList pack_vec(const engine::vec3& v);
engine::vec3 unpack_vec(const QVariant& v);

}  // namespace NetTransform
