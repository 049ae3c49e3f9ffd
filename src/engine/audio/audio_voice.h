#pragma once

#include "engine/audio/audio_stream.h"
#include "engine/math/math.h"

namespace engine {

// One playing sound: the sound-card source of a player, or a clock standing in
// for it when there is no device, so that playing and finishing behave the same.
class AudioVoice {
public:
  AudioVoice() = default;
  ~AudioVoice();
  AudioVoice(const AudioVoice&) = delete;
  AudioVoice& operator=(const AudioVoice&) = delete;

  void set_stream(const AudioStreamRef& s);
  const AudioStreamRef& stream() const { return _stream; }

  // Positional: mono buffer, world position, falloff; otherwise relative to the listener.
  void play(bool positional, double from_seconds = 0.0);
  void stop();
  bool is_playing() const { return _playing; }
  // Seconds into the stream.
  double position() const;

  void set_gain(float linear);
  void set_pitch(float pitch);
  // Inverse-distance falloff with full level up to unit_size; silent beyond max_distance.
  // rolloff 0 means no falloff.
  void set_spatial(const vec3& position, float unit_size, float max_distance, float rolloff);

  // Advances the stand-in clock and reads the source state; true when the sound
  // ended on its own during this call.
  bool update(double delta);

private:
  bool _ensure_source();
  void _apply_gain();

  AudioStreamRef _stream;
  unsigned _source = 0;
  quint64 _generation = 0;
  bool _playing = false;
  bool _positional = false;
  double _silent_pos = 0.0;
  float _gain = 1.0f;
  float _pitch = 1.0f;
  float _spatial_gain = 1.0f;
};

}  // namespace engine
