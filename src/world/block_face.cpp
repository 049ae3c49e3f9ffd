/*
 * Maps each block face to its name, its place on the block, its rotation and its size. The
 * switches must agree on what a face means: a visual placed by position, rotated by turn and sized
 * by area lies flat on that face.
 */
#include "world/block_face.h"

#include <algorithm>

namespace BlockFace {

namespace {
struct Row {
  Face face;
  const char* name;
};
// Serves both from_name and name, so a face's name reads back as the same face.
constexpr Row ROWS[] = {{Face::Top, "Top"},   {Face::Bottom, "Bottom"}, {Face::Front, "Front"},
                        {Face::Back, "Back"}, {Face::Left, "Left"},     {Face::Right, "Right"}};
}  // namespace

std::optional<Face> from_name(const QString& text) {
  for (const Row& r : ROWS)
    if (text == QLatin1String(r.name)) return r.face;
  return std::nullopt;
}

QString name(Face face) {
  for (const Row& r : ROWS)
    if (r.face == face) return QString::fromLatin1(r.name);
  return QString();
}

// For half extents (2, 1, 3) and an offset of 0.01, Left gives x = -2.01. The offset points
// outward on either side.
engine::vec3 position(Face face, const engine::vec3& h, float o) {
  switch (face) {
    case Face::Top: return {0, h.y + o, 0};
    case Face::Bottom: return {0, -h.y - o, 0};
    case Face::Front: return {0, 0, h.z + o};
    case Face::Back: return {0, 0, -h.z - o};
    case Face::Left: return {-h.x - o, 0, 0};
    case Face::Right: return {h.x + o, 0, 0};
  }
  return {};
}

// Top's quarter turn back about x sends +z up and the visual's +y towards the block's -z; Bottom's
// sends +y towards +z.
engine::vec3 turn(Face face) {
  const float q = engine::PI / 2.0f;
  switch (face) {
    case Face::Top: return {-q, 0, 0};
    case Face::Bottom: return {q, 0, 0};
    case Face::Front: return {0, 0, 0};
    case Face::Back: return {0, engine::PI, 0};
    case Face::Left: return {0, -q, 0};
    case Face::Right: return {0, q, 0};
  }
  return {};
}

engine::vec2 area(Face face, const engine::vec3& s) {
  engine::vec2 a(0.0f);
  switch (face) {
    case Face::Top:
    case Face::Bottom: a = {s.x, s.z}; break;
    case Face::Front:
    case Face::Back: a = {s.x, s.y}; break;
    case Face::Left:
    // Seen from the side, the block's depth is the width: a 4 x 1 x 2 block has a Left face 2 wide
    // and 1 high.
    case Face::Right: a = {s.z, s.y}; break;
  }
  return {std::max(a.x, MIN_EXTENT), std::max(a.y, MIN_EXTENT)};
}

}  // namespace BlockFace
