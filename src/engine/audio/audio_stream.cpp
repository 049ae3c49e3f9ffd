/*
 * Decodes a whole sound into interleaved 16-bit samples through libsndfile and uploads them to
 * OpenAL on demand. load reads a file and hands its bytes to from_bytes, which decodes from
 * memory, so both share one path. al_buffer caches up to two buffers and notes the device
 * generation they were made under. The samples stay in memory after an upload, so the buffers can
 * be filled again once the device has been reopened.
 */
#include "engine/audio/audio_stream.h"

#include "engine/audio/audio_server.h"
#include "engine/core/console.h"

#include <AL/al.h>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <sndfile.h>

namespace engine {

namespace {

// libsndfile reads from memory through these.
struct MemoryReader {
  const QByteArray* bytes;
  sf_count_t pos = 0;
};

sf_count_t mem_length(void* user) { return static_cast<MemoryReader*>(user)->bytes->size(); }
// With SEEK_SET the base stays 0. Seeking exactly to the end is allowed, while a target outside
// 0..size returns -1 and leaves the position as it was.
sf_count_t mem_seek(sf_count_t offset, int whence, void* user) {
  auto* r = static_cast<MemoryReader*>(user);
  sf_count_t base = 0;
  if (whence == SEEK_CUR) base = r->pos;
  if (whence == SEEK_END) base = r->bytes->size();
  const sf_count_t next = base + offset;
  if (next < 0 || next > r->bytes->size()) return -1;
  r->pos = next;
  return r->pos;
}
sf_count_t mem_read(void* ptr, sf_count_t count, void* user) {
  auto* r = static_cast<MemoryReader*>(user);
  // A read near the end is shortened: with 100 bytes, pos 90 and count 64, n is 10, and the next
  // call returns 0.
  const sf_count_t n = qMin(count, sf_count_t(r->bytes->size()) - r->pos);
  if (n <= 0) return 0;
  memcpy(ptr, r->bytes->constData() + r->pos, size_t(n));
  r->pos += n;
  return n;
}
sf_count_t mem_write(const void*, sf_count_t, void*) { return 0; }
sf_count_t mem_tell(void* user) { return static_cast<MemoryReader*>(user)->pos; }

// Counted in frames, so the time covered depends on the rate: 57,600,000 frames last 20 minutes at
// 48 kHz but 10 at 96 kHz.
constexpr qint64 MAX_FRAMES = qint64(48000) * 60 * 20;  // 20 minutes

}  // namespace

AudioStream::~AudioStream() {
  // Names from an earlier generation went with their context, and the same numbers may now belong
  // to another stream's buffers, so only names of the current generation are deleted.
  if (AudioServer::is_open() && _device_generation == AudioServer::device_generation()) {
    if (_buffer) alDeleteBuffers(1, &_buffer);
    if (_mono_buffer) alDeleteBuffers(1, &_mono_buffer);
  }
}

QString AudioStream::kind() const {
  switch (_format) {
    case Format::Wav: return QStringLiteral("wav");
    case Format::OggVorbis: return QStringLiteral("ogg");
    case Format::Mp3: return QStringLiteral("mp3");
    case Format::Other: break;
  }
  return QStringLiteral("other");
}

std::shared_ptr<AudioStream> AudioStream::load(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    print_warning(QStringLiteral("🔊 Audio: cannot open %1").arg(path));
    return nullptr;
  }
  return from_bytes(f.readAll(), QFileInfo(path).fileName());
}

std::shared_ptr<AudioStream> AudioStream::from_bytes(const QByteArray& bytes, const QString& name) {
  MemoryReader reader{&bytes};
  SF_VIRTUAL_IO io{mem_length, mem_seek, mem_read, mem_write, mem_tell};
  SF_INFO info;
  memset(&info, 0, sizeof(info));
  SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &reader);
  if (!sf) {
    print_warning(QStringLiteral("🔊 Audio: %1 is not a sound file this program reads (%2)")
                      .arg(name, QString::fromUtf8(sf_strerror(nullptr))));
    return nullptr;
  }
  if (info.channels < 1 || info.channels > 8 || info.samplerate < 1 || info.samplerate > 384000) {
    sf_close(sf);
    print_warning(QStringLiteral("🔊 Audio: %1 has an unusable layout").arg(name));
    return nullptr;
  }
  std::shared_ptr<AudioStream> s(new AudioStream());
  s->_channels = info.channels;
  s->_rate = info.samplerate;
  const int major = info.format & SF_FORMAT_TYPEMASK;
  const int sub = info.format & SF_FORMAT_SUBMASK;
  if (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX) {
    s->_format = Format::Wav;
  } else if (major == SF_FORMAT_OGG && sub == SF_FORMAT_VORBIS) {
    s->_format = Format::OggVorbis;
  } else if (major == SF_FORMAT_MPEG) {
    s->_format = Format::Mp3;
  }
  // Frame counts of compressed files are estimates: read in blocks until the end.
  const int block = 4096;
  std::vector<qint16> pcm;
  std::vector<qint16> chunk(size_t(block) * info.channels);
  qint64 total = 0;
  for (;;) {
    const sf_count_t n = sf_readf_short(sf, chunk.data(), block);
    if (n <= 0) break;
    pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + n * info.channels);
    total += n;
    // Tested after a block has been added, so the result can pass the limit by up to one block;
    // the rest of the sound is dropped.
    if (total > MAX_FRAMES) break;
  }
  sf_close(sf);
  s->_pcm = std::move(pcm);
  s->_frames = total;
  return s;
}

unsigned AudioStream::al_buffer(bool mono) {
  if (!AudioServer::has_device()) return 0;
  if (_device_generation != AudioServer::device_generation()) {
    _buffer = 0;
    _mono_buffer = 0;
    _device_generation = AudioServer::device_generation();
  }
  // A mono stream uses one slot for both kinds of playback. A stream with more than two channels
  // can hold the same mono mix in both slots, since its non-positional buffer is mixed down too.
  unsigned& slot = (mono || _channels == 1) ? _mono_buffer : _buffer;
  if (slot) return slot;
  // Clears an error left by earlier calls, so that the check below speaks for alGenBuffers alone.
  alGetError();
  ALuint b = 0;
  alGenBuffers(1, &b);
  if (alGetError() != AL_NO_ERROR) return 0;
  if (_channels == 1 || (!mono && _channels == 2)) {
    alBufferData(b, _channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, _pcm.data(),
                 ALsizei(_pcm.size() * sizeof(qint16)), _rate);
  } else {
    // Mix down: positional sources must be mono, and other layouts play as mono too.
    std::vector<qint16> m(size_t(_frames), 0);
    for (qint64 i = 0; i < _frames; ++i) {
      int sum = 0;
      for (int c = 0; c < _channels; ++c) sum += _pcm[size_t(i * _channels + c)];
      // The average stays within 16 bits, and int easily holds the sum of at most 8 samples: 30000
      // and -10000 give 10000.
      m[size_t(i)] = qint16(sum / _channels);
    }
    alBufferData(b, AL_FORMAT_MONO16, m.data(), ALsizei(m.size() * sizeof(qint16)), _rate);
  }
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &b);
    return 0;
  }
  // Stored only after a successful upload; a failure leaves the slot at 0, and the next call tries
  // again.
  slot = b;
  return slot;
}

}  // namespace engine
