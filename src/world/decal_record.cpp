/*
 * Turns a Decal entity's dictionary into a DecalRecord, taking most defaults from the struct's own
 * initialisers.
 */
#include "world/decal_record.h"

#include "engine/core/variant_util.h"

#include <algorithm>

DecalRecord DecalRecord::from_entity(const QVariantMap& e) {
  DecalRecord r;
  r.id = engine::vget_string(e, QStringLiteral("Id"));
  r.asset_id = engine::vget_string(e, QStringLiteral("AssetId")).trimmed();
  // Two fallbacks: a missing key reads as "Front", and an unknown name yields no value and becomes
  // the front face.
  r.face = BlockFace::from_name(engine::vget_string(e, QStringLiteral("Face"), QStringLiteral("Front")))
               .value_or(BlockFace::Face::Front);
  // A stored 0 becomes 0.05 and a 3 becomes 1.
  r.size = std::clamp(engine::vget_double(e, QStringLiteral("Size"), r.size), MIN_SIZE, 1.0);
  r.stretch = engine::vget_bool(e, QStringLiteral("Stretch"), r.stretch);
  r.transparency = std::clamp(engine::vget_double(e, QStringLiteral("Transparency"), r.transparency), 0.0, 1.0);
  r.offset = engine::vget_double(e, QStringLiteral("Offset"), r.offset);
  r.visible = engine::vget_bool(e, QStringLiteral("Visible"), r.visible);
  return r;
}
