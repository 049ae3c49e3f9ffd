#pragma once

// Short sound files for tests, written with libsndfile.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cmath>
#include <sndfile.h>
#include <vector>

namespace zvtest {

// A sine tone in the given libsndfile format at path; false when it cannot be written.
inline bool write_tone(const QString& path, int format, int channels = 1, double seconds = 0.5, int rate = 22050) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* sf = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
  if (!sf) return false;
  const int frames = int(seconds * rate);
  std::vector<float> buf(size_t(frames) * channels);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) buf[size_t(i * channels + c)] = 0.5f * std::sin(i * 0.1f);
  sf_writef_float(sf, buf.data(), frames);
  sf_close(sf);
  return true;
}

constexpr int WAV_FORMAT = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int OGG_FORMAT = SF_FORMAT_OGG | SF_FORMAT_VORBIS;

}  // namespace zvtest
