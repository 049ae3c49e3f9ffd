#pragma once

#include "engine/audio/audio_stream.h"
#include "engine/audio/audio_voice.h"
#include "engine/core/node.h"

namespace engine {

// Plays a stream without position (music, interface sounds, previews).
class AudioPlayer : public Node {
  Q_OBJECT
public:
  explicit AudioPlayer(const QString& name = QStringLiteral("AudioPlayer"));
  ~AudioPlayer() override;

  void set_stream(const AudioStreamRef& s) { _voice.set_stream(s); }
  const AudioStreamRef& stream() const { return _voice.stream(); }
  void set_volume_db(float db);
  float volume_db() const { return _volume_db; }
  void set_pitch_scale(float p) { _voice.set_pitch(p); }

  // From the start (or from a given second); nothing without a stream.
  void play(double from_seconds = 0.0);
  void stop();
  bool is_playing() const { return _voice.is_playing(); }
  double playback_position() const { return _voice.position(); }

Q_SIGNALS:
  // The stream reached its end (never for a looping stream, nor after stop()).
  void finished();

protected:
  void process(double delta) override;
  void exit_tree() override;

private:
  AudioVoice _voice;
  float _volume_db = 0.0f;
};

}  // namespace engine
