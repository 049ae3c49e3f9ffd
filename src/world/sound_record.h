#pragma once

#include <QString>
#include <QVariantMap>

// The keys of a Sound entity the sound node reads, with the values it takes
// for missing ones.
struct SoundRecord {
  QString path;
  QString asset_id;  // trimmed
  double volume = 1.0;
  double range = 30.0;
  bool enabled = true;
  bool looped = false;
  bool playing = false;  // carried by the record; the node ignores it

  // How the level falls with distance.
  struct Falloff {
    bool attenuated = true;
    float max_distance = 0.0f;
    float unit_size = 0.0f;  // the distance of full level
  };

  static SoundRecord from_entity(const QVariantMap& entity);
  // 20 × log10 of the volume, the volume taken at least 0.0001 (so -80 dB at 0).
  double volume_db() const;
  // A range of at most 0.01 is heard everywhere alike.
  Falloff falloff() const;
};
