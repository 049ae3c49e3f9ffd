#pragma once

// Where the next rotated copy of a group of blocks goes: a pivot and a signed
// step about one world axis, with a pivot distance that can be chosen so that
// neighbouring copies just meet. Pure functions over block boxes, so the
// panel, its tests and the benchmark share one computation.

#include "engine/math/aabb.h"
#include "engine/math/math.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace curve {

enum Axis { TURN = 0, PITCH = 1, ROLL = 2 };
enum Alignment { OUTSIDE = 0, INSIDE = 1, CENTER = 2 };
enum Direction { OBJECT = 0, FRONT = 1, BACK = 2, LEFT = 3, RIGHT = 4, CUSTOM = 5 };

inline constexpr int MAX_COPIES = 64;
inline constexpr double ANGLE_FALLBACK = 15.0;
inline constexpr double DISTANCE_FALLBACK = 2.0;
inline constexpr double RISE_LIMIT = 1000.0;
inline constexpr double MIN_RISE = 0.0001;

// One block as the computation sees it: its world transform (size carried as
// scale) and its mesh's box in its own frame.
struct BlockBox {
  engine::Transform3D xf;
  engine::AABB box;
};

struct CurveSettings {
  double angle_deg = ANGLE_FALLBACK;
  double distance = DISTANCE_FALLBACK;
  bool auto_distance = true;
  int direction = FRONT;
  int axis = TURN;
  int alignment = OUTSIDE;
  bool flip_axis = false;
  bool swap_sides = false;
  engine::vec3 custom_pivot{0.0f};
};

struct CurveSolution {
  engine::vec3 pivot{0.0f};
  double angle = 0.0;  // signed step, radians
  double distance = 0.0;
  bool automatic = false;
};

// A field's text as a number: blanks trimmed, the longest leading decimal
// (sign, digits with one point, exponent); 0 when it does not start with one,
// the fallback when it is not finite.
double read_number(const QString& text, double fallback);

engine::vec3 axis_vector(int axis);
// The direction mode when it names a world side (1..4), else 0.
int face_mode(int direction);
// Copies that close a full circle at this step: 1..64.
int full_circle_count(double angle_deg);

// The eight corners of the block's box in the world.
void world_corners(const BlockBox& b, QList<engine::vec3>& out);
// Absolute volume of the box under the transform's scale.
double world_volume(const BlockBox& b);

// The flattened front of the representative block (or the camera's when
// there is none or it points straight up), normalised; (0, 0, -1) at worst.
engine::vec3 forward_from(const std::optional<engine::mat3>& representative,
                          const std::optional<engine::mat3>& camera);

// The curve for the blocks; empty when they have no corners.
std::optional<CurveSolution> compute_curve(const QList<BlockBox>& blocks, const engine::vec3& forward,
                                           const CurveSettings& s);

// The transform turned by angle about the axis through the pivot.
engine::Transform3D turned(const engine::Transform3D& xf, const engine::vec3& pivot, const engine::vec3& axis,
                           double angle);

// "e:<id>" for an entity, "b:" and the sorted block ids joined by "," else.
QString selection_key(const QString& entity_id, const QStringList& block_ids);

}  // namespace curve
