/*
 * Turns an entity's loose key map into a typed record and derives from it the level in decibels
 * and the distance falloff.
 */
#include "world/sound_record.h"

#include "engine/core/variant_util.h"

#include <algorithm>
#include <cmath>

SoundRecord SoundRecord::from_entity(const QVariantMap& e) {
  SoundRecord r;
  r.path = engine::vget_string(e, QStringLiteral("Path"));
  r.asset_id = engine::vget_string(e, QStringLiteral("AssetId")).trimmed();
  r.volume = engine::vget_double(e, QStringLiteral("Volume"), r.volume);
  r.range = engine::vget_double(e, QStringLiteral("Range"), r.range);
  r.enabled = engine::vget_bool(e, QStringLiteral("Enabled"), r.enabled);
  r.looped = engine::vget_bool(e, QStringLiteral("Looped"), r.looped);
  r.playing = engine::vget_bool(e, QStringLiteral("Playing"), r.playing);
  return r;
}

// The floor keeps log10 away from zero; a volume of 0.5 gives about -6 dB.
double SoundRecord::volume_db() const { return 20.0 * std::log10(std::max(volume, 0.0001)); }

// Full level reaches 15% of the range, held within 0.5 to 50: range 30 gives 4.5, range 2 gives
// 0.5.
SoundRecord::Falloff SoundRecord::falloff() const {
  if (range <= 0.01) return Falloff{false, 10000.0f, 10.0f};
  return Falloff{true, float(range), float(std::clamp(range * 0.15, 0.5, 50.0))};
}
