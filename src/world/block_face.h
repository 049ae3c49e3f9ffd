#pragma once

#include "engine/math/math.h"

#include <QString>
#include <optional>

// The six faces of a block that decals and text labels sit on: where a visual
// goes off each face, how it is turned to face outward (its +z out of the
// face, +y towards the face's "up"), and the face's size in world units.
namespace BlockFace {

enum class Face { Top, Bottom, Front, Back, Left, Right };

// Exact case only; anything else is no face.
std::optional<Face> from_name(const QString& name);
QString name(Face face);

// In the block's space, `offset` off the face, for the block's half extents.
engine::vec3 position(Face face, const engine::vec3& half, float offset);
// Euler angles (radians, Y·X·Z) that turn a visual's x-y plane onto the face.
engine::vec3 turn(Face face);
// Width and height of the face for the block's world size, each at least MIN_EXTENT.
engine::vec2 area(Face face, const engine::vec3& block_size);

constexpr float MIN_EXTENT = 0.001f;

}  // namespace BlockFace
