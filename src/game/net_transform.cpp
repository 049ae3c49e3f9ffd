/*
 * Flattens transforms and vectors into lists of reals and reads them back. Both readers go through
 * one check that takes the whole list or nothing, so a bad entry never yields a half-filled
 * result.
 */
#include "game/net_transform.h"

#include "engine/core/variant_util.h"

#include <cmath>

namespace {
// The first n entries as reals, or false when the list is shorter or one is not a number.
bool reals(const QVariant& v, int n, float* out) {
  // Entries past n are ignored. Infinities and NaN fail like non-numbers; out may then be partly
  // written, so callers must not use it after false.
  if (!engine::is_list(v)) return false;
  const QVariantList list = v.toList();
  if (list.size() < n) return false;
  for (int i = 0; i < n; ++i) {
    bool ok = false;
    const double d = engine::to_double(list[i], 0.0, &ok);
    if (!ok || !std::isfinite(d)) return false;
    out[i] = float(d);
  }
  return true;
}
}  // namespace

namespace NetTransform {

QVariantList pack(const engine::Transform3D& t) {
  QVariantList out;
  out.reserve(12);
  for (int axis = 0; axis < 3; ++axis) {
    for (int c = 0; c < 3; ++c) out << double(t.basis[axis][c]);
  }
  for (int c = 0; c < 3; ++c) out << double(t.origin[c]);
  return out;
}

engine::Transform3D unpack(const QVariant& v) {
  float r[12];
  if (!reals(v, 12, r)) return engine::Transform3D();
  engine::Transform3D t;
  // Mirrors the order of pack: r[3] to r[5] are the y axis, and axis 2, component 1 sits at 2 * 3
  // + 1 = 7.
  for (int axis = 0; axis < 3; ++axis) {
    for (int c = 0; c < 3; ++c) t.basis[axis][c] = r[axis * 3 + c];
  }
  t.origin = engine::vec3(r[9], r[10], r[11]);
  return t;
}

QVariantList pack_vec(const engine::vec3& v) { return {double(v.x), double(v.y), double(v.z)}; }

engine::vec3 unpack_vec(const QVariant& v) {
  float r[3];
  if (!reals(v, 3, r)) return engine::vec3(0.0f);
  return engine::vec3(r[0], r[1], r[2]);
}

}  // namespace NetTransform
