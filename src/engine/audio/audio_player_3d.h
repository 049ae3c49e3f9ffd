#pragma once

#include "engine/audio/audio_stream.h"
#include "engine/audio/audio_voice.h"
#include "engine/scene/node3d.h"

namespace engine {

// Plays a stream from its node's global position: full level up to unit_size,
// then falling with the inverse of the distance, silent beyond max_distance
// (0: no limit). The listener is the current camera of the player's scene
// (else whatever AudioServer::set_listener_transform set).
class AudioPlayer3D : public Node3D {
  Q_OBJECT
public:
  enum class Attenuation { InverseDistance, Disabled };

  explicit AudioPlayer3D(const QString& name = QStringLiteral("AudioPlayer3D"));
  ~AudioPlayer3D() override;

  void set_stream(const AudioStreamRef& s) { _voice.set_stream(s); }
  const AudioStreamRef& stream() const { return _voice.stream(); }
  void set_volume_db(float db);
  float volume_db() const { return _volume_db; }
  void set_unit_size(float u) { _unit_size = u; }
  float unit_size() const { return _unit_size; }
  void set_max_distance(float d) { _max_distance = d; }
  float max_distance() const { return _max_distance; }
  void set_attenuation(Attenuation a) { _attenuation = a; }
  Attenuation attenuation() const { return _attenuation; }
  void set_pitch_scale(float p) { _voice.set_pitch(p); }

  void play(double from_seconds = 0.0);
  void stop();
  bool is_playing() const { return _voice.is_playing(); }
  double playback_position() const { return _voice.position(); }
  // The level the listener hears now from distance alone (0..1), for tests and meters.
  float distance_gain() const;

Q_SIGNALS:
  void finished();

protected:
  void process(double delta) override;
  void exit_tree() override;

private:
  void _update_spatial();
  void _follow_camera() const;

  AudioVoice _voice;
  float _volume_db = 0.0f;
  float _unit_size = 10.0f;
  float _max_distance = 0.0f;
  Attenuation _attenuation = Attenuation::InverseDistance;
};

}  // namespace engine
