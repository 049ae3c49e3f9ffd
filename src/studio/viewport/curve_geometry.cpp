/*
 * Finds the pivot and signed step that carry a group of blocks to its next copy. compute_curve
 * gathers the world corners of all boxes, measures them along a forward and a right direction,
 * derives the pivot distance, and then tries both turning senses to choose the sign. forward_from
 * supplies a forward direction for it, and turned applies a pivot, axis and angle to one
 * transform. Nothing is kept between calls; lengths share the world's unit, and angles are in
 * degrees in the settings but radians in the solution.
 */
#include "studio/viewport/curve_geometry.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace curve {

using engine::vec3;

namespace {

constexpr float MIN_LEN = 0.001f;
constexpr double MIN_SIZE = 0.0001;

vec3 flat(const vec3& v) { return vec3(v.x, 0.0f, v.z); }

engine::mat3 rotation(const vec3& axis, double angle) {
  return engine::mat3(glm::rotate(glm::mat4(1.0f), float(angle), glm::normalize(axis)));
}

}  // namespace

double read_number(const QString& text, double fallback) {
  // Only the start of the text has to be a number: "12.5cm" gives 12.5, "abc" gives 0, and "1e999"
  // gives the fallback.
  static const QRegularExpression lead(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
  const QRegularExpressionMatch m = lead.match(text.trimmed());
  if (!m.hasMatch()) return 0.0;
  // The text matched the number form, so a failed conversion means it overflowed.
  bool ok = false;
  const double v = m.captured(0).toDouble(&ok);
  return (ok && std::isfinite(v)) ? v : fallback;
}

vec3 axis_vector(int axis) {
  switch (axis) {
    case PITCH: return vec3(1.0f, 0.0f, 0.0f);
    case ROLL: return vec3(0.0f, 0.0f, 1.0f);
    default: return vec3(0.0f, 1.0f, 0.0f);
  }
}

int face_mode(int direction) { return (direction >= FRONT && direction <= RIGHT) ? direction : 0; }

int full_circle_count(double angle_deg) {
  // Written as a negated test so that NaN also ends here, as do zero and negative angles. Beyond
  // it, 50 degrees gives 7.2, rounded up to 8 copies, and 2 degrees gives 180, cut to 64.
  if (!(angle_deg > 0.0001)) return 1;
  return std::clamp(int(std::ceil(360.0 / angle_deg)), 1, MAX_COPIES);
}

void world_corners(const BlockBox& b, QList<vec3>& out) {
  const vec3 lo = b.box.position;
  const vec3 hi = b.box.end();
  // The three bits of i choose the low or high side per axis: i = 5 takes high x, low y and high
  // z.
  for (int i = 0; i < 8; ++i) {
    const vec3 c((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    out << b.xf.xform(c);
  }
}

double world_volume(const BlockBox& b) {
  const vec3 s = b.box.size;
  // The lengths of the basis columns are the scale per axis, so their product with the box size is
  // the volume as long as the axes are perpendicular.
  return std::abs(double(s.x) * glm::length(b.xf.basis[0]) * double(s.y) * glm::length(b.xf.basis[1]) *
                  double(s.z) * glm::length(b.xf.basis[2]));
}

vec3 forward_from(const std::optional<engine::mat3>& representative, const std::optional<engine::mat3>& camera) {
  vec3 f(0.0f);
  if (representative) {
    const engine::mat3& m = *representative;
    // Tries the block's -Z, then -Y, then X, taking the first that is not vertical. A block tipped
    // so that -Z points up is thus still read from its own axes before the camera is asked.
    f = flat(-m[2]);
    if (glm::length(f) < MIN_LEN) f = flat(-m[1]);
    if (glm::length(f) < MIN_LEN) f = flat(m[0]);
  }
  if (glm::length(f) < MIN_LEN && camera) f = flat(-(*camera)[2]);
  if (glm::length(f) < MIN_LEN) return vec3(0.0f, 0.0f, -1.0f);
  return glm::normalize(f);
}

std::optional<CurveSolution> compute_curve(const QList<BlockBox>& blocks, const vec3& forward_in,
                                           const CurveSettings& s) {
  QList<vec3> corners;
  corners.reserve(blocks.size() * 8);
  for (const BlockBox& b : blocks) world_corners(b, corners);
  if (corners.isEmpty()) return std::nullopt;

  vec3 lo = corners.first(), hi = corners.first();
  for (const vec3& c : corners) {
    lo = glm::min(lo, c);
    hi = glm::max(hi, c);
  }
  const vec3 centre = (lo + hi) * 0.5f;

  vec3 forward = forward_in;
  switch (face_mode(s.direction)) {
    case FRONT: forward = vec3(0.0f, 0.0f, -1.0f); break;
    case BACK: forward = vec3(0.0f, 0.0f, 1.0f); break;
    case LEFT: forward = vec3(-1.0f, 0.0f, 0.0f); break;
    case RIGHT: forward = vec3(1.0f, 0.0f, 0.0f); break;
    default: break;
  }
  if (s.swap_sides) forward = -forward;
  // Forward -Z gives right +X. A vertical forward has no cross product with up, so +X is used.
  vec3 right = glm::cross(forward, vec3(0.0f, 1.0f, 0.0f));
  right = glm::length(right) < MIN_LEN ? vec3(1.0f, 0.0f, 0.0f) : glm::normalize(right);
  // swap_sides has already turned forward, and right with it; flip_axis reverses only the side the
  // copies head for.
  const vec3 side = s.flip_axis ? -right : right;

  constexpr double INF = std::numeric_limits<double>::infinity();
  double fmin = INF, fmax = -INF, rmin = INF, rmax = -INF, ymin = INF, ymax = -INF;
  for (const vec3& c : corners) {
    const double f = glm::dot(c, forward), r = glm::dot(c, right);
    fmin = std::min(fmin, f);
    fmax = std::max(fmax, f);
    rmin = std::min(rmin, r);
    rmax = std::max(rmax, r);
    ymin = std::min(ymin, double(c.y));
    ymax = std::max(ymax, double(c.y));
  }
  const double cf = glm::dot(centre, forward);
  // Front and back are measured apart, because along a slanted forward the box centre need not lie
  // midway between the extremes.
  const double front = fmax - cf;
  const double back = cf - fmin;
  // The group's size along the direction of travel: width for TURN, depth for PITCH, height for
  // ROLL.
  double tangent = rmax - rmin;
  if (s.axis == PITCH) tangent = front + back;
  if (s.axis == ROLL) tangent = ymax - ymin;

  const double a = s.angle_deg * M_PI / 180.0;
  CurveSolution out;
  out.distance = s.distance;
  const double h = std::sin(a / 2.0);
  // The far edge of the group spans a chord of 2 * outer * sin(a / 2), which should equal its size
  // less a small overlap. For size 2 and 60 degrees the overlap is 0.06 and outer is 1.94; with
  // front and back of 0.5 each, the distance is 0.94. Tiny sizes or angles keep the distance from
  // the settings, since the division would blow up.
  if (s.auto_distance && tangent > MIN_SIZE && h > MIN_SIZE) {
    const double overlap = std::clamp(tangent * 0.03, 0.01, 0.08);
    const double outer = (tangent - overlap) / (2.0 * h);
    out.distance = std::max(0.0, outer - front - back);
    out.automatic = true;
  }

  vec3 pivot = centre;
  if (s.alignment == OUTSIDE) pivot = centre + forward * float(front + out.distance);
  if (s.alignment == INSIDE) pivot = centre - forward * float(back + out.distance);
  pivot.y = centre.y;
  const bool edge = s.alignment == OUTSIDE || s.alignment == INSIDE;
  // ROLL turns about world Z, so its pivot is moved sideways, past the group's edge on that side,
  // instead of along forward.
  if (s.axis == ROLL && edge) {
    const vec3 d = s.alignment == OUTSIDE ? side : -side;
    const double cr = glm::dot(centre, right);
    const double extent = glm::dot(d, right) >= 0.0f ? rmax - cr : cr - rmin;
    pivot = centre + d * float(extent + out.distance);
    pivot.y = centre.y;
  }
  // PITCH and ROLL hinge at the bottom of the group, so this replaces the centre height set above.
  if (s.axis != TURN && edge) pivot.y = lo.y;
  // Comes last so that a custom pivot overrides whatever the alignment chose.
  if (s.direction == CUSTOM) pivot = s.custom_pivot;

  const vec3 axis = axis_vector(s.axis);
  const vec3 offset = centre - pivot;
  // The centre is turned both ways and the results compared: TURN takes the sense that leads
  // towards side, the others the one that rises, or with flip_axis the opposite. A centre lying on
  // the axis gives a tie, which counts as positive before the flip.
  const vec3 plus = pivot + rotation(axis, a) * offset;
  const vec3 minus = pivot + rotation(axis, -a) * offset;
  bool positive;
  if (s.axis == TURN) {
    positive = glm::dot(plus, side) >= glm::dot(minus, side);
  } else {
    positive = (plus.y >= minus.y) == !s.flip_axis;
  }
  out.pivot = pivot;
  out.angle = positive ? a : -a;
  return out;
}

// The rotation multiplies from the left, so it acts about the world axis and leaves the scale held
// in the basis intact.
engine::Transform3D turned(const engine::Transform3D& xf, const vec3& pivot, const vec3& axis, double angle) {
  const engine::mat3 r = rotation(axis, angle);
  return {r * xf.basis, pivot + r * (xf.origin - pivot)};
}

QString selection_key(const QString& entity_id, const QStringList& block_ids) {
  if (!entity_id.isEmpty()) return QStringLiteral("e:") + entity_id;
  QStringList ids = block_ids;
  // Sorting makes the key independent of the order of selection: b then a gives "b:a,b", as a then
  // b does.
  std::sort(ids.begin(), ids.end());
  return QStringLiteral("b:") + ids.join(QLatin1Char(','));
}

}  // namespace curve
