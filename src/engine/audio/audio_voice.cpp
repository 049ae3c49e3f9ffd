/*
 * Plays one stream through an OpenAL source or, without a device, through a clock that update
 * advances. play stops what was running, marks the voice as playing and then tries for a source
 * and a buffer; update later reports the natural end once. The level sent out is the caller's gain
 * times, for positional sound, a falloff worked out in set_spatial. A source counts only while a
 * device is open and its generation matches, so a shutdown leaves the voice on the clock.
 */
#include "engine/audio/audio_voice.h"

#include "engine/audio/audio_server.h"

#include <AL/al.h>
#include <cmath>

namespace engine {

AudioVoice::~AudioVoice() {
  if (_source && AudioServer::is_open() && _generation == AudioServer::device_generation()) {
    alSourceStop(_source);
    // OpenAL refuses to delete a buffer that is still attached to a source, so it is detached
    // before the stream reference goes.
    alSourcei(_source, AL_BUFFER, 0);
    alDeleteSources(1, &_source);
  }
}

bool AudioVoice::_ensure_source() {
  if (!AudioServer::has_device()) return false;
  if (_source && _generation == AudioServer::device_generation()) return true;
  // A source of an earlier generation is forgotten, not deleted, because its context is gone. The
  // new one starts with default settings, which is why the stored pitch is applied again below.
  _source = 0;
  alGetError();
  ALuint s = 0;
  alGenSources(1, &s);
  if (alGetError() != AL_NO_ERROR) return false;
  _source = s;
  _generation = AudioServer::device_generation();
  alSourcef(_source, AL_PITCH, _pitch);
  alSourcef(_source, AL_MAX_GAIN, 64.0f);  // levels above 0 dB are allowed
  return true;
}

void AudioVoice::set_stream(const AudioStreamRef& s) {
  // Setting the stream already held leaves it playing. A different one stops playback first, which
  // detaches the old buffer before its stream may be released.
  if (s == _stream) return;
  stop();
  _stream = s;
}

void AudioVoice::play(bool positional, double from_seconds) {
  stop();
  if (!_stream || _stream->frames() == 0) return;
  _positional = positional;
  _silent_pos = qBound(0.0, from_seconds, _stream->length_seconds());
  _playing = true;
  if (!_ensure_source()) return;  // silent: the clock plays instead
  const ALuint buffer = _stream->al_buffer(positional);
  if (!buffer) return;
  alSourcei(_source, AL_BUFFER, ALint(buffer));
  alSourcei(_source, AL_LOOPING, _stream->loop() ? AL_TRUE : AL_FALSE);
  // At offset zero relative to the listener, a non-positional sound follows the listener wherever
  // it moves.
  alSourcei(_source, AL_SOURCE_RELATIVE, positional ? AL_FALSE : AL_TRUE);
  if (!positional) {
    alSource3f(_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(_source, AL_ROLLOFF_FACTOR, 0.0f);
  }
  _apply_gain();
  alSourcef(_source, AL_SEC_OFFSET, float(_silent_pos));
  alSourcePlay(_source);
}

void AudioVoice::stop() {
  _playing = false;
  _silent_pos = 0.0;
  if (_source && AudioServer::is_open() && _generation == AudioServer::device_generation()) {
    alSourceStop(_source);
    alSourcei(_source, AL_BUFFER, 0);
  }
}

double AudioVoice::position() const {
  if (!_playing) return 0.0;
  if (_source && AudioServer::is_open() && _generation == AudioServer::device_generation()) {
    ALfloat sec = 0.0f;
    alGetSourcef(_source, AL_SEC_OFFSET, &sec);
    return sec;
  }
  return _silent_pos;
}

void AudioVoice::set_gain(float linear) {
  _gain = std::max(0.0f, linear);
  _apply_gain();
}

void AudioVoice::set_pitch(float pitch) {
  _pitch = pitch > 0.0f ? pitch : 1.0f;
  if (_source && AudioServer::is_open() && _generation == AudioServer::device_generation()) {
    alSourcef(_source, AL_PITCH, _pitch);
  }
}

void AudioVoice::_apply_gain() {
  if (_source && AudioServer::is_open() && _generation == AudioServer::device_generation()) {
    alSourcef(_source, AL_GAIN, _gain * (_positional ? _spatial_gain : 1.0f));
  }
}

void AudioVoice::set_spatial(const vec3& position, float unit_size, float max_distance, float rolloff) {
  // The falloff is computed here rather than by OpenAL, whose clamped models
  // keep a sound audible past its largest distance.
  const vec3 listener = AudioServer::instance()->listener_transform().origin;
  const float d = glm::length(position - listener);
  // With a unit size of zero and no floor, the falloff formula would give 0 at every distance
  // above zero.
  const float ref = std::max(unit_size, 0.001f);
  if (max_distance > 0.0f && d > max_distance) {
    _spatial_gain = 0.0f;
  } else if (rolloff <= 0.0f || d <= ref) {
    _spatial_gain = 1.0f;
  } else {
    // Joins the full level smoothly at ref: with ref 1, rolloff 1 and d 4, the gain is 1 / (1 + 3)
    // = 0.25.
    _spatial_gain = ref / (ref + rolloff * (d - ref));
  }
  if (_source && AudioServer::is_open() && _generation == AudioServer::device_generation()) {
    alSource3f(_source, AL_POSITION, position.x, position.y, position.z);
    alSourcef(_source, AL_ROLLOFF_FACTOR, 0.0f);
  }
  _apply_gain();
}

bool AudioVoice::update(double delta) {
  if (!_playing || !_stream) return false;
  if (_source && AudioServer::is_open() && _generation == AudioServer::device_generation()) {
    ALint state = AL_STOPPED;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING || state == AL_PAUSED) return false;
    // AL_INITIAL only if the buffer failed to attach: treat like the stand-in.
    if (state == AL_STOPPED) {
      _playing = false;
      alSourcei(_source, AL_BUFFER, 0);
      return true;
    }
  }
  const double len = _stream->length_seconds();
  // Pitch scales the clock as it does a source: at pitch 2, a delta of 0.5 s moves 1 s through the
  // stream.
  _silent_pos += delta * _pitch;
  if (_silent_pos < len) return false;
  if (_stream->loop() && len > 0.0) {
    // The overshoot is kept: in a 2 s loop, 2.3 becomes 0.3, and a delta spanning several loops
    // still lands inside the stream.
    _silent_pos = std::fmod(_silent_pos, len);
    return false;
  }
  _playing = false;
  _silent_pos = 0.0;
  return true;
}

}  // namespace engine
