#pragma once

#include <QByteArray>
#include <QString>
#include <vector>
#include <memory>

namespace engine {

// A decoded sound (WAV, Ogg Vorbis or MP3) held as 16-bit PCM, shared by the
// players that play it. The loop flag belongs to the stream.
class AudioStream {
public:
  enum class Format { Wav, OggVorbis, Mp3, Other };

  ~AudioStream();
  AudioStream(const AudioStream&) = delete;
  AudioStream& operator=(const AudioStream&) = delete;

  // A file path or a Qt resource (":/..."); null with one console line on failure.
  static std::shared_ptr<AudioStream> load(const QString& path);
  // Encoded bytes; name is only used in messages.
  static std::shared_ptr<AudioStream> from_bytes(const QByteArray& bytes, const QString& name = QString());

  Format format() const { return _format; }
  // "wav", "ogg" or "mp3" ("other" for any other container sndfile reads).
  QString kind() const;
  int channels() const { return _channels; }
  int sample_rate() const { return _rate; }
  qint64 frames() const { return _frames; }
  double length_seconds() const { return _rate > 0 ? double(_frames) / _rate : 0.0; }
  const std::vector<qint16>& samples() const { return _pcm; }  // interleaved

  bool loop() const { return _loop; }
  void set_loop(bool on) { _loop = on; }

  // The sound-card buffer (mono for positional playback); 0 without a device.
  unsigned al_buffer(bool mono);

private:
  AudioStream() = default;
  std::vector<qint16> _pcm;
  int _channels = 0;
  int _rate = 0;
  qint64 _frames = 0;
  Format _format = Format::Other;
  bool _loop = false;
  unsigned _buffer = 0;
  unsigned _mono_buffer = 0;
  quint64 _device_generation = 0;
};

using AudioStreamRef = std::shared_ptr<AudioStream>;

}  // namespace engine
